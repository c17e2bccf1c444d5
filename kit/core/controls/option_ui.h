// COptionUI: a button with a selected state that a click toggles. A click first sends "click"
// with the old state to every notifier, then toggles and sends "selectchanged", then repaints.
// While selected, `selectedimage` (when set) replaces every other state image.
#pragma once

#include "kit/core/controls/button_ui.h"

namespace kit {

class COptionUI : public CButtonUI {
 public:
  const char* GetClass() const override;
  bool SetAttribute(std::string_view name, std::string_view value) override;

  bool IsSelected() const { return m_selected; }
  // Changes the state; a change sends "selectchanged" and repaints.
  void Selected(bool selected);
  void Activate() override;

 protected:
  const ImageSpec* StateImage() const override;

  bool m_selected = false;
  ImageSpec m_selectedImage;
};

}  // namespace kit
