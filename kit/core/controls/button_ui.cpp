#include "kit/core/controls/button_ui.h"

#include "kit/core/notify.h"
#include "kit/core/text.h"
#include "kit/core/window_model.h"

namespace kit {

CButtonUI::CButtonUI() { m_align = HAlign::Center; }

const char* CButtonUI::GetClass() const { return "CButtonUI"; }

bool CButtonUI::SetAttribute(std::string_view name, std::string_view value) {
  auto is = [&](std::string_view known) { return EqualsIgnoreAsciiCase(name, known); };
  if (is("normalimage")) {
    m_normalImage = ParseImage(value);
  } else if (is("hotimage")) {
    m_hotImage = ParseImage(value);
  } else if (is("pushedimage")) {
    m_pushedImage = ParseImage(value);
  } else if (is("focusedimage")) {
    m_focusedImage = ParseImage(value);
  } else if (is("disabledimage")) {
    m_disabledImage = ParseImage(value);
  } else if (is("hotbkcolor")) {
    m_hotBkColor = ParseColor(value);
  } else if (is("pushedbkcolor")) {
    m_pushedBkColor = ParseColor(value);
  } else if (is("disabledbkcolor")) {
    m_disabledBkColor = ParseColor(value);
  } else if (is("hottextcolor")) {
    m_hotTextColor = ParseColor(value);
  } else if (is("pushedtextcolor")) {
    m_pushedTextColor = ParseColor(value);
  } else if (is("backdropcolor")) {
    m_backdropColor = ParseColor(value);
  } else {
    return CLabelUI::SetAttribute(name, value);
  }
  Invalidate();
  return true;
}

void CButtonUI::Activate() {
  // A button not attached to a manager ignores the activation.
  if (WindowModel* manager = GetManager()) manager->SendNotify(this, kNotifyClick);
}

uint32_t CButtonUI::CurrentFillColor() const {
  // The first state that applies decides; its fill of 0 means bkcolor, not the next state.
  uint32_t state = 0;
  if (!IsEnabled()) {
    state = m_disabledBkColor;
  } else if (IsPushed()) {
    state = m_pushedBkColor;
  } else if (IsHot()) {
    state = m_hotBkColor;
  }
  return state != 0 ? state : GetBkColor();
}

// Unlike the fill, an unset colour lets the next state try: a button both pushed and hot with only
// hottextcolor set uses that colour.
uint32_t CButtonUI::CurrentTextColor() const {
  if (IsPushed() && m_pushedTextColor != 0) return m_pushedTextColor;
  if (IsHot() && m_hotTextColor != 0) return m_hotTextColor;
  return m_textColor;
}

const ImageSpec* CButtonUI::StateImage() const {
  // The first state that applies is returned even when its image is unset; the fall-back to the
  // normal image happens in PaintStatusImage.
  if (!IsEnabled()) return &m_disabledImage;
  if (IsPushed()) return &m_pushedImage;
  if (IsHot()) return &m_hotImage;
  if (IsFocused()) return &m_focusedImage;
  return nullptr;
}

void CButtonUI::PaintStatusImage(const PaintTarget& target) const {
  // StateImage is virtual, so a derived class can change the first choice and keep normalimage as
  // the second.
  AddImage(target, GetPos(), {StateImage(), &m_normalImage});
}

}  // namespace kit
