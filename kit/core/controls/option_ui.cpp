#include "kit/core/controls/option_ui.h"

#include "kit/core/notify.h"
#include "kit/core/text.h"
#include "kit/core/window_model.h"

namespace kit {

const char* COptionUI::GetClass() const { return "COptionUI"; }

bool COptionUI::SetAttribute(std::string_view name, std::string_view value) {
  auto is = [&](std::string_view known) { return EqualsIgnoreAsciiCase(name, known); };
  if (is("selected")) {
    // The initial state of a layout: no notification while the window is being built.
    m_selected = ParseBool(value);
  } else if (is("selectedimage")) {
    m_selectedImage = ParseImage(value);
  } else {
    return CButtonUI::SetAttribute(name, value);
  }
  Invalidate();
  return true;
}

void COptionUI::Selected(bool selected) {
  if (selected == m_selected) return;
  m_selected = selected;
  if (WindowModel* manager = GetManager()) {
    manager->AccessibleChanged(this, AccessibleChange::State);
    manager->SendNotify(this, kNotifySelectChanged, m_selected ? 1u : 0u);
  }
  Invalidate();
}

void COptionUI::Activate() {
  WindowModel* manager = GetManager();
  if (manager == nullptr) {
    Selected(!m_selected);
    return;
  }
  // Handlers see the old state in "click"; a handler may tear the window down meanwhile.
  const std::weak_ptr<bool> alive = manager->AliveToken();
  manager->SendNotify(this, kNotifyClick);
  if (alive.expired()) return;
  Selected(!m_selected);
}

const ImageSpec* COptionUI::StateImage() const {
  if (m_selected && m_selectedImage.IsSet()) return &m_selectedImage;
  return CButtonUI::StateImage();
}

}  // namespace kit
