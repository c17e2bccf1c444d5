/*
 * Adds a length limit to the label and keeps it whichever way text arrives, since SetText is the
 * virtual entry for both layouts and callers.
 */
#include "kit/core/controls/edit_ui.h"

#include "kit/core/text.h"

namespace kit {

CEditUI::CEditUI() {
  SetBkColor(0xFFFFFFFFu);
  m_textPadding = Rect{4, 3, 4, 3};
}

const char* CEditUI::GetClass() const { return "CEditUI"; }

bool CEditUI::SetAttribute(std::string_view name, std::string_view value) {
  auto is = [&](std::string_view known) { return EqualsIgnoreAsciiCase(name, known); };
  if (is("maxchar")) {
    const int maxChar = ParseInt(value);
    if (maxChar > 0) m_maxChar = maxChar;
    // Cuts text that was set earlier, so "hello" with a maxchar of 3 ends as "hel" whichever
    // attribute comes first. Raising the limit later does not bring cut text back.
    SetText(GetText());
  } else if (is("nativebkcolor")) {
    m_nativeBkColor = ParseColor(value);
  } else {
    return CLabelUI::SetAttribute(name, value);
  }
  Invalidate();
  return true;
}

void CEditUI::SetText(std::wstring text) {
  // The limit counts wchar_t units.
  if (text.size() > static_cast<size_t>(m_maxChar)) text.resize(static_cast<size_t>(m_maxChar));
  CLabelUI::SetText(std::move(text));
}

void CEditUI::PaintText(const PaintTarget& target) const {
  // While focused the system edit box shows the text.
  if (IsFocused()) return;
  CLabelUI::PaintText(target);
}

}  // namespace kit
