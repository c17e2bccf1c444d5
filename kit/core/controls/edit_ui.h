// CEditUI: one-line text entry. The core paints it like a label (white fill, padding 4,3,4,3 by
// default); while it has the focus the Win32 half shows a system edit box over GetTextRect()
// with the control's font, text colour and nativebkcolor, and the text is not painted beneath.
#pragma once

#include "kit/core/controls/label_ui.h"

namespace kit {

class CEditUI : public CLabelUI {
 public:
  CEditUI();
  const char* GetClass() const override;
  bool SetAttribute(std::string_view name, std::string_view value) override;

  bool IsPassive() const override { return false; }
  bool IsFocusable() const override { return true; }

  int GetMaxChar() const { return m_maxChar; }
  uint32_t GetNativeBkColor() const { return m_nativeBkColor; }
  // Text longer than the maximum is cut.
  void SetText(std::wstring text) override;

 protected:
  void PaintText(const PaintTarget& target) const override;

  int m_maxChar = 255;
  uint32_t m_nativeBkColor = 0xFFFFFFFFu;
};

}  // namespace kit
