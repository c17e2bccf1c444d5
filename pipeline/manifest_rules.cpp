#include "pipeline/manifest_rules.h"

#include <algorithm>
#include <tuple>

#include "common/build_settings.h"
#include "pipeline/manifest_json.h"
#include "pipeline/transfer_rules.h"

namespace ph {

namespace {

constexpr std::string_view kKey = "\"download_url\":";

wchar_t ToUpperAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; }

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](wchar_t x, wchar_t y) { return ToUpperAscii(x) == ToUpperAscii(y); });
}

// Windows takes a device name for the part before the first dot, blanks before the dot dropped.
bool IsDeviceName(std::wstring_view name) {
  std::wstring_view stem = name.substr(0, std::min(name.find(L'.'), name.size()));
  while (!stem.empty() && stem.back() == L' ') stem.remove_suffix(1);
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL"}) {
    if (EqualsIgnoringCase(stem, device)) return true;
  }
  if (stem.size() != 4) return false;
  const bool port = EqualsIgnoringCase(stem.substr(0, 3), L"COM") ||
                    EqualsIgnoringCase(stem.substr(0, 3), L"LPT");
  const wchar_t digit = stem[3];
  // Windows counts the superscript digits ¹ ² ³ as digits here.
  return port && ((digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' ||
                  digit == L'\u00B3');
}

bool IsReservedCharacter(wchar_t c) {
  return c < 0x20 || std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::wstring ManifestAddress() {
  return std::wstring(L"https://") + settings::kServer + L"/pixelharbour_version.json";
}

std::wstring FallbackDownloadAddress() {
  return std::wstring(L"https://") + settings::kServer +
         L"/installer/pixelharbour-1.2.0.1-official-setup.exe";
}

ManifestReading ReadDownloadUrl(std::string_view body) {
  ManifestReading reading;
  const std::size_t key = body.find(kKey);
  if (key == std::string_view::npos) return reading;

  std::size_t at = key + kKey.size();
  // Only blanks and tabs may stand between the colon and the value; a line break may not.
  while (at < body.size() && (body[at] == ' ' || body[at] == '\t')) ++at;
  if (at >= body.size() || body[at] != '"') {
    reading.outcome = ManifestOutcome::kNoOpeningQuote;
    return reading;
  }
  // Escapes are not decoded: the value ends at the very next quote.
  const std::size_t open = at;
  const std::size_t close = body.find('"', open + 1);
  if (close == std::string_view::npos) {
    reading.outcome = ManifestOutcome::kNoClosingQuote;
    return reading;
  }
  reading.outcome = ManifestOutcome::kFound;
  reading.value.assign(body.substr(open + 1, close - open - 1));
  return reading;
}

std::wstring WidenAddressBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::wstring wide;
  wide.reserve(bytes.size());
  for (const char c : bytes) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      wide.push_back(static_cast<wchar_t>(byte));
    } else {
      wide.push_back(L'%');
      wide.push_back(static_cast<wchar_t>(kHex[byte >> 4]));
      wide.push_back(static_cast<wchar_t>(kHex[byte & 0x0F]));
    }
  }
  return wide;
}

bool BoundedBody::Append(const char* data, std::size_t size) {
  if (m_tooLarge) return false;
  if (size > m_limit - m_bytes.size()) {
    m_tooLarge = true;
    return false;
  }
  m_bytes.append(data, size);
  return true;
}

std::wstring FileNameFromAddress(const std::wstring& address) {
  const std::size_t separator = address.find_last_of(L"/\\");
  if (separator == std::wstring::npos) return L"default_file.exe";
  return address.substr(separator + 1);
}

static_assert(kLaunchFolderAddedLength ==
                  sizeof kLaunchFolderPrefix / sizeof kLaunchFolderPrefix[0] - 1 + 38 + 1,
              "the launch folder's name is the prefix and a GUID in braces");

std::size_t MaxFileNameLength(std::size_t temporaryFolderLength) {
  const std::size_t folder = temporaryFolderLength + kLaunchFolderAddedLength;
  if (folder >= kMaxLaunchPathLength) return 0;
  return std::min(kMaxFileNameLength, kMaxLaunchPathLength - folder);
}

bool IsPlainFileName(std::wstring_view name, std::size_t maxLength) {
  if (name.empty() || name.size() > maxLength) return false;
  if (std::any_of(name.begin(), name.end(), IsReservedCharacter)) return false;
  if (name.back() == L'.' || name.back() == L' ') return false;
  return !IsDeviceName(name);
}

DigestReading ReadSha256Member(std::string_view body) {
  constexpr std::string_view kName = "sha256";
  DigestReading reading;
  const JsonMembers found = FindJsonMembers(body, kName);
  auto refuse = [&reading](DigestProblem problem) {
    reading.member = DigestMember::kMalformed;
    reading.problem = problem;
    return reading;
  };
  if (!found.readable) {
    // Outside JSON a key cannot be told from other text: any spelling that may name it counts.
    const bool mayName = body.find(kName) != std::string_view::npos ||
                         body.find("\\u") != std::string_view::npos;
    return mayName ? refuse(DigestProblem::kUnreadable) : reading;
  }
  if (found.nested > 0) return refuse(DigestProblem::kNested);
  if (found.topLevel == 0) return reading;
  if (found.topLevel > 1) return refuse(DigestProblem::kDuplicated);
  constexpr std::size_t kDigits = 2 * std::tuple_size<Sha256Digest>::value;
  if (found.kind != JsonKind::kString || found.text.size() != kDigits) {
    return refuse(DigestProblem::kNotHexDigits);
  }
  for (std::size_t i = 0; i < reading.digest.size(); ++i) {
    const int high = HexValue(found.text[2 * i]);
    const int low = HexValue(found.text[2 * i + 1]);
    if (high < 0 || low < 0) return refuse(DigestProblem::kNotHexDigits);
    reading.digest[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  reading.member = DigestMember::kFound;
  return reading;
}

const wchar_t* DigestProblemLine(DigestProblem problem) {
  switch (problem) {
    case DigestProblem::kUnreadable:
      return L"FetchVersionJson: sha256 named in a manifest that is not a JSON object.\n";
    case DigestProblem::kNested:
      return L"FetchVersionJson: sha256 is not a member of the top-level object.\n";
    case DigestProblem::kDuplicated:
      return L"FetchVersionJson: sha256 is given more than once.\n";
    case DigestProblem::kNotHexDigits:
    case DigestProblem::kNone:
      break;
  }
  return L"FetchVersionJson: sha256 is not 64 hex digits.\n";
}

std::wstring DigestHex(const Sha256Digest& digest) {
  static constexpr wchar_t kHex[] = L"0123456789abcdef";
  std::wstring text;
  for (const std::uint8_t byte : digest) {
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 0x0F]);
  }
  return text;
}

}  // namespace ph
