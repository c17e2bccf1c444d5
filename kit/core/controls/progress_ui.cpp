/*
 * Keeps a value within a range and draws the foreground image over the matching part of the bar.
 * The setters request the repaint themselves, so SetAttribute does not.
 */
#include "kit/core/controls/progress_ui.h"

#include "kit/core/text.h"
#include "kit/core/window_model.h"

namespace kit {

CProgressUI::CProgressUI() { SetFixedHeight(12); }

const char* CProgressUI::GetClass() const { return "CProgressUI"; }

bool CProgressUI::SetAttribute(std::string_view name, std::string_view value) {
  auto is = [&](std::string_view known) { return EqualsIgnoreAsciiCase(name, known); };
  if (is("min")) {
    SetMinValue(ParseInt(value));
  } else if (is("max")) {
    SetMaxValue(ParseInt(value));
  } else if (is("value")) {
    // The value is checked against the range known so far: with the default maximum of 100, a
    // value of 150 is dropped unless `max` was raised first.
    SetValue(ParseInt(value));
  } else {
    return CLabelUI::SetAttribute(name, value);
  }
  return true;
}

void CProgressUI::SetMinValue(int value) {
  m_min = value;
  Invalidate();
}

void CProgressUI::SetMaxValue(int value) {
  m_max = value;
  Invalidate();
}

bool CProgressUI::SetValue(int value) {
  if (value < m_min || value > m_max) return false;
  // An unchanged value counts as accepted but is neither repainted nor announced.
  if (value == m_value) return true;
  m_value = value;
  Invalidate();
  if (WindowModel* manager = GetManager()) manager->AccessibleChanged(this, AccessibleChange::Value);
  return true;
}

void CProgressUI::PaintForeImage(const PaintTarget& target) const {
  const Rect filled = ProgressFillRect(GetPos(), m_min, m_max, m_value);
  AddImage(target, filled, {&GetForeImage()});
}

}  // namespace kit
