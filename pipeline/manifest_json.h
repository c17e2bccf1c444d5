// The manifest read as JSON, for the members that must be read by JSON's rules (the digest):
// blanks of any JSON kind around the colon, keys and strings compared after their escapes are
// decoded. The download address keeps its own byte-wise reader (manifest_rules.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ph {

// Nesting deeper than this makes the document unreadable rather than exhausting the stack.
inline constexpr int kMaxJsonDepth = 64;

enum class JsonKind { kString, kNumber, kBoolean, kNull, kObject, kArray };

// Where one key occurs in a document.
struct JsonMembers {
  bool readable = false;       // the body is one JSON object (an optional UTF-8 BOM and blanks around it)
  std::size_t topLevel = 0;    // members of the top-level object with that key
  std::size_t nested = 0;      // members with that key inside a nested object
  JsonKind kind = JsonKind::kNull;  // the first top-level member's value
  std::string text;            // its decoded UTF-8 text when it is a string
};

// Reads the body as one JSON document (RFC 8259) and finds the members whose decoded key is
// `key`.
JsonMembers FindJsonMembers(std::string_view body, std::string_view key);

}  // namespace ph
