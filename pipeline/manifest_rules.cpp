#include "pipeline/manifest_rules.h"

#include "common/build_settings.h"

namespace ph {

namespace {
constexpr std::string_view kKey = "\"download_url\":";
}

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

}  // namespace ph
