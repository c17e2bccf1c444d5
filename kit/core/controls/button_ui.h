// CButtonUI: a label with state images, state fills and state text colours; a click sends
// "click". State images: disabled, pushed, hot, focused (first that applies); when that state's
// image is unset or cannot be drawn, normalimage instead; no fall-back between states.
#pragma once

#include "kit/core/controls/label_ui.h"

namespace kit {

class CButtonUI : public CLabelUI {
 public:
  CButtonUI();
  const char* GetClass() const override;
  bool SetAttribute(std::string_view name, std::string_view value) override;

  bool IsPassive() const override { return false; }
  bool IsFocusable() const override { return true; }
  bool IsClickable() const override { return true; }
  void Activate() override;  // sends "click"

  const ImageSpec& GetNormalImage() const { return m_normalImage; }
  // `backdropcolor`: what lies under the button when that is no fill of its ancestors (an image
  // of a sibling drawn beneath it), so that its focus cue stands out from that; 0 when unset.
  uint32_t GetBackdropColor() const { return m_backdropColor; }

 protected:
  uint32_t CurrentFillColor() const override;
  uint32_t CurrentTextColor() const override;
  void PaintStatusImage(const PaintTarget& target) const override;
  // The image of the current state, or nullptr when no state applies.
  virtual const ImageSpec* StateImage() const;

  ImageSpec m_normalImage;
  ImageSpec m_hotImage;
  ImageSpec m_pushedImage;
  ImageSpec m_focusedImage;
  ImageSpec m_disabledImage;
  uint32_t m_hotBkColor = 0;
  uint32_t m_pushedBkColor = 0;
  uint32_t m_disabledBkColor = 0;
  uint32_t m_hotTextColor = 0;
  uint32_t m_pushedTextColor = 0;
  uint32_t m_backdropColor = 0;
};

}  // namespace kit
