// A window drawn in the system's high-contrast scheme instead of its skin: the paint description
// keeps its shapes, but text, fills, borders and the progress bar take the scheme's colours, and
// decorative pictures are left out (pictures the window names as content stay).
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "kit/core/paint_ops.h"

namespace kit {

class WindowModel;

// The scheme's colours (0xFFRRGGBB), read from the system's COLOR_* entries.
struct SystemColours {
  uint32_t window = 0xFF000000u;         // COLOR_WINDOW: backgrounds
  uint32_t windowText = 0xFFFFFFFFu;     // COLOR_WINDOWTEXT: text, borders, rules
  uint32_t highlight = 0xFF1AEBFFu;      // COLOR_HIGHLIGHT: a pressed or hot button, the bar
  uint32_t highlightText = 0xFF000000u;  // COLOR_HIGHLIGHTTEXT: text on the highlight
  uint32_t buttonFace = 0xFF000000u;     // COLOR_BTNFACE: buttons
  uint32_t buttonText = 0xFFFFFFFFu;     // COLOR_BTNTEXT: their text and outline
  uint32_t hotLight = 0xFFFFFF00u;       // COLOR_HOTLIGHT: links
  uint32_t grayText = 0xFF3FF23Fu;       // COLOR_GRAYTEXT: what is unavailable
};
inline bool operator==(const SystemColours& a, const SystemColours& b) {
  return a.window == b.window && a.windowText == b.windowText && a.highlight == b.highlight &&
         a.highlightText == b.highlightText && a.buttonFace == b.buttonFace &&
         a.buttonText == b.buttonText && a.hotLight == b.hotLight && a.grayText == b.grayText;
}

// What the window keeps of its skin in the scheme: the member names of pictures that carry
// content (a banner), compared without regard to case and "\" / "/".
struct HighContrastOptions {
  std::set<std::wstring> contentImages;
};

// Rewrites `ops` (as WindowModel::CollectPaint made them) into the scheme.
void ApplyHighContrast(PaintList& ops, const WindowModel& model, const SystemColours& colours,
                       const HighContrastOptions& options);

// The focus cue's colour in the scheme: the button text colour on a button's plate, the window
// text colour on the window's background.
uint32_t HighContrastCueColour(bool onPlate, const SystemColours& colours);

}  // namespace kit
