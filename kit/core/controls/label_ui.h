// CLabelUI: a control that shows one line of text, vertically centred, with its font, colour,
// alignment, padding and ellipsis.
#pragma once

#include "kit/core/controls/control_ui.h"

namespace kit {

class CLabelUI : public CControlUI {
 public:
  CLabelUI();
  const char* GetClass() const override;
  bool SetAttribute(std::string_view name, std::string_view value) override;

  int GetFont() const { return m_font; }  // -1: the window's default font
  uint32_t GetTextColor() const { return m_textColor; }
  void SetTextColor(uint32_t argb) {
    m_textColor = argb;
    Invalidate();
  }
  // The control's rectangle less the scaled text padding (device pixels).
  Rect GetTextRect() const;

 protected:
  // The colour the text is drawn in now (0x00RRGGBB, before the window default applies).
  virtual uint32_t CurrentTextColor() const { return m_textColor; }
  void PaintText(const PaintTarget& target) const override;

  int m_font = -1;
  uint32_t m_textColor = 0;
  HAlign m_align = HAlign::Left;
  Rect m_textPadding;
  bool m_endEllipsis = false;
};

}  // namespace kit
