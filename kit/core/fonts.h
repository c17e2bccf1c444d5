// Fonts that a layout defines (`Font` elements).
#pragma once

#include <map>
#include <string>

namespace kit {

struct FontSpec {
  int id = -1;
  std::wstring face;  // empty: the face of the system's default GUI font; at most 31 characters
  int size = 12;      // logical pixels (em height); the Win32 side creates it at ScaleValue(size)
  bool bold = false;
  bool underline = false;
  bool italic = false;
  bool isDefault = false;  // also the window's default font
  bool shared = false;     // belongs to every window of the process
};

// Fonts marked `shared`, visible to every window of the process (later id replaces earlier).
std::map<int, FontSpec>& SharedFonts();

}  // namespace kit
