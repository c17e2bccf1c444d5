#include "pipeline/manifest_rules.h"

#include <algorithm>
#include <tuple>

#include "common/ascii.h"
#include "common/build_settings.h"
#include "pipeline/manifest_json.h"
#include "pipeline/transfer_rules.h"

namespace ph {

namespace {

constexpr std::string_view kKey = "\"download_url\":";

// Escaped address bytes are written in upper case, the digest in lower case.
constexpr bool kUpperCase = true;
constexpr bool kLowerCase = false;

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
      AppendHexByte(wide, byte, kUpperCase);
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
    const int high = HexDigitValue(found.text[2 * i]);
    const int low = HexDigitValue(found.text[2 * i + 1]);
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
  for (const std::uint8_t byte : digest) AppendHexByte(text, byte, kLowerCase);
  return text;
}

}  // namespace ph
