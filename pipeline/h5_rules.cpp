#include "pipeline/h5_rules.h"

#include <algorithm>
#include <array>

namespace ph {

namespace {

wchar_t ToUpperAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; }
wchar_t ToLowerAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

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

// An absolute address split at its generic delimiters (RFC 3986, appendix B).
struct AddressParts {
  std::wstring scheme;  // lower case
  std::optional<std::wstring> authority;
  std::wstring path;
  std::optional<std::wstring> query;
};

AddressParts SplitReference(std::wstring_view text) {
  AddressParts parts;
  text = text.substr(0, std::min(text.find(L'#'), text.size()));
  const std::size_t colon = text.find(L':');
  const std::size_t delimiter = text.find_first_of(L"/?");
  if (colon != std::wstring_view::npos && colon > 0 && colon < delimiter) {
    const std::wstring_view scheme = text.substr(0, colon);
    const bool valid = std::all_of(scheme.begin(), scheme.end(), [](wchar_t c) {
      return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') ||
             c == L'+' || c == L'-' || c == L'.';
    });
    if (valid) {
      for (const wchar_t c : scheme) parts.scheme.push_back(ToLowerAscii(c));
      text.remove_prefix(colon + 1);
    }
  }
  if (text.substr(0, 2) == L"//") {
    text.remove_prefix(2);
    const std::size_t end = std::min(text.find_first_of(L"/?"), text.size());
    parts.authority = std::wstring(text.substr(0, end));
    text.remove_prefix(end);
  }
  const std::size_t question = text.find(L'?');
  if (question != std::wstring_view::npos) parts.query = std::wstring(text.substr(question + 1));
  parts.path = std::wstring(text.substr(0, std::min(question, text.size())));
  return parts;
}

// RFC 3986, section 5.2.4.
std::wstring RemoveDotSegments(std::wstring input) {
  std::wstring output;
  while (!input.empty()) {
    if (input.rfind(L"../", 0) == 0) {
      input.erase(0, 3);
    } else if (input.rfind(L"./", 0) == 0) {
      input.erase(0, 2);
    } else if (input.rfind(L"/./", 0) == 0) {
      input.erase(0, 2);
    } else if (input == L"/.") {
      input = L"/";
    } else if (input.rfind(L"/../", 0) == 0 || input == L"/..") {
      input = input.size() == 3 ? std::wstring(L"/") : input.substr(3);
      const std::size_t last = output.rfind(L'/');
      output.erase(last == std::wstring::npos ? 0 : last);
    } else if (input == L"." || input == L"..") {
      input.clear();
    } else {
      const std::size_t next = input.find(L'/', input[0] == L'/' ? 1 : 0);
      output += input.substr(0, next);
      input.erase(0, next == std::wstring::npos ? input.size() : next);
    }
  }
  return output;
}

bool IsWebScheme(const std::wstring& scheme) { return scheme == L"http" || scheme == L"https"; }

std::wstring JoinAddress(const AddressParts& parts) {
  std::wstring host = parts.authority.value_or(L"");
  // Host names are case-insensitive: lower case makes a loop through another spelling visible.
  const std::size_t at = host.rfind(L'@');
  for (std::size_t i = at == std::wstring::npos ? 0 : at + 1; i < host.size(); ++i) {
    host[i] = ToLowerAscii(host[i]);
  }
  std::wstring address = parts.scheme + L"://" + host + (parts.path.empty() ? L"/" : parts.path);
  if (parts.query) address += L"?" + *parts.query;
  return address;
}

}  // namespace

bool IsPlainFileName(std::wstring_view name) {
  if (name.empty() || name.size() > kMaxFileNameLength) return false;
  if (std::any_of(name.begin(), name.end(), IsReservedCharacter)) return false;
  if (name.back() == L'.' || name.back() == L' ') return false;
  return !IsDeviceName(name);
}

DigestReading ReadSha256Member(std::string_view body) {
  constexpr std::string_view kKey = "\"sha256\":";
  DigestReading reading;
  const std::size_t key = body.find(kKey);
  if (key == std::string_view::npos) return reading;
  reading.member = DigestMember::kMalformed;
  std::size_t at = key + kKey.size();
  while (at < body.size() && (body[at] == ' ' || body[at] == '\t')) ++at;
  constexpr std::size_t kDigits = 2 * std::tuple_size<Sha256Digest>::value;
  if (body.size() - at < kDigits + 2 || body[at] != '"' || body[at + kDigits + 1] != '"') {
    return reading;
  }
  for (std::size_t i = 0; i < reading.digest.size(); ++i) {
    const int high = HexValue(body[at + 1 + 2 * i]);
    const int low = HexValue(body[at + 2 + 2 * i]);
    if (high < 0 || low < 0) return reading;
    reading.digest[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  reading.member = DigestMember::kFound;
  return reading;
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

std::wstring ResolveAddress(std::wstring_view base, std::wstring_view reference) {
  const AddressParts from = SplitReference(base);
  if (!IsWebScheme(from.scheme) || !from.authority || from.authority->empty()) return {};
  const AddressParts ref = SplitReference(reference);
  AddressParts target;
  if (!ref.scheme.empty()) {
    target = ref;
    target.path = RemoveDotSegments(ref.path);
  } else {
    target.scheme = from.scheme;
    if (ref.authority) {
      target.authority = ref.authority;
      target.path = RemoveDotSegments(ref.path);
      target.query = ref.query;
    } else {
      target.authority = from.authority;
      if (ref.path.empty()) {
        target.path = from.path;
        target.query = ref.query ? ref.query : from.query;
      } else {
        if (ref.path[0] == L'/') {
          target.path = RemoveDotSegments(ref.path);
        } else {
          const std::size_t slash = from.path.rfind(L'/');
          const std::wstring directory =
              slash == std::wstring::npos ? L"/" : from.path.substr(0, slash + 1);
          target.path = RemoveDotSegments(directory + ref.path);
        }
        target.query = ref.query;
      }
    }
  }
  if (!IsWebScheme(target.scheme) || !target.authority || target.authority->empty()) return {};
  return JoinAddress(target);
}

RedirectStep NextRedirect(const std::vector<std::wstring>& visited, std::wstring_view location) {
  RedirectStep step;
  if (visited.empty() || location.empty()) return step;
  const std::wstring current = ResolveAddress(visited.back(), L"");
  step.next = ResolveAddress(visited.back(), location);
  if (current.empty() || step.next.empty()) {
    step.next.clear();
    return step;
  }
  if (current.rfind(L"https:", 0) == 0 && step.next.rfind(L"http:", 0) == 0) {
    step.verdict = RedirectVerdict::kDowngrade;
  } else if (std::any_of(visited.begin(), visited.end(), [&](const std::wstring& address) {
               return ResolveAddress(address, L"") == step.next;
             })) {
    step.verdict = RedirectVerdict::kLoop;
  } else if (visited.size() > static_cast<std::size_t>(kMaxRedirects)) {
    step.verdict = RedirectVerdict::kTooMany;
  } else {
    step.verdict = RedirectVerdict::kFollow;
    return step;
  }
  step.next.clear();
  return step;
}

bool IsRedirectStatus(unsigned status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace ph
