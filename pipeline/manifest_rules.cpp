#include "pipeline/manifest_rules.h"

#include <algorithm>
#include <tuple>

#include "common/build_settings.h"
#include "pipeline/manifest_json.h"
#include "pipeline/transfer_rules.h"

namespace ph {

namespace {

constexpr std::string_view kKey = "\"download_url\":";

// The digest and the address bytes are both written in hex, in the case given.
constexpr wchar_t kLowerCase = L'a';
constexpr wchar_t kUpperCase = L'A';

wchar_t HexDigit(unsigned value, wchar_t letters) {
  return static_cast<wchar_t>(value < 10 ? L'0' + value : letters + (value - 10));
}

void AppendHex(std::wstring& text, std::uint8_t byte, wchar_t letters) {
  text.push_back(HexDigit(byte >> 4, letters));
  text.push_back(HexDigit(byte & 0x0F, letters));
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::wstring ManifestAddress() {
  return std::wstring(settings::kServerAddress) + L"/pixelharbour_version.json";
}

std::wstring FallbackDownloadAddress() {
  return std::wstring(settings::kServerAddress) +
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
  std::wstring wide;
  wide.reserve(bytes.size());
  for (const char c : bytes) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      wide.push_back(static_cast<wchar_t>(byte));
    } else {
      wide.push_back(L'%');
      AppendHex(wide, byte, kUpperCase);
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
  std::wstring text;
  for (const std::uint8_t byte : digest) AppendHex(text, byte, kLowerCase);
  return text;
}

}  // namespace ph
