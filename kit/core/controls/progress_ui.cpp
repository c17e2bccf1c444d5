/*
 * Keeps a value within a range, an indeterminate sweep and an error flag, and turns them into one
 * foreground drawing. The setters store state and ask for a repaint; PaintForeImage then picks the
 * picture, with error first, the sweep second and the plain fill last. The limits have to be in
 * place before the value, because SetValue tests against the limits of that moment.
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
    // Attributes act in the order they arrive: with the default maximum of 100, value 150 is
    // dropped if max 200 follows it. The attribute still counts as handled.
    SetMinValue(ParseInt(value));
  } else if (is("max")) {
    SetMaxValue(ParseInt(value));
  } else if (is("value")) {
    SetValue(ParseInt(value));
  } else if (is("errorcolor")) {
    m_errorColor = ParseColor(value);
  } else {
    return CLabelUI::SetAttribute(name, value);
  }
  return true;
}

// The stored value is not checked again when a limit moves; ProgressFillRect clamps it at paint
// time.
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
  if (value == m_value) return true;
  m_value = value;
  Invalidate();
  if (WindowModel* manager = GetManager()) manager->AccessibleChanged(this, AccessibleChange::Value);
  return true;
}

void CProgressUI::SetIndeterminate(bool indeterminate) {
  if (indeterminate == m_indeterminate) return;
  m_indeterminate = indeterminate;
  m_marqueePhaseMs = 0;
  Invalidate();
}

void CProgressUI::AdvanceMarquee(int elapsedMs) {
  if (!m_indeterminate || elapsedMs <= 0) return;
  // Reducing the elapsed time first keeps the sum under two periods, so it cannot overflow: phase
  // 1900 plus 4300 ms gives 1900 + 300, hence 200.
  m_marqueePhaseMs = (m_marqueePhaseMs + elapsedMs % kMarqueePeriodMs) % kMarqueePeriodMs;
  Invalidate();
}

void CProgressUI::SetError(bool error) {
  if (error == m_error) return;
  m_error = error;
  Invalidate();
}

Rect CProgressUI::MarqueeRect(const Rect& bar, int phaseMs) {
  const long long width = bar.Width();
  const long long segment = width / 4 > 0 ? width / 4 : 1;
  // The second modulo brings a negative phase into range: -500 becomes 1500. With a bar 400 wide
  // at 0 the segment is 100, and phase 1000 puts it at -100 + 500 * 1000 / 2000 = 150.
  const long long phase = ((phaseMs % kMarqueePeriodMs) + kMarqueePeriodMs) % kMarqueePeriodMs;
  // From just outside the left end to just outside the right end in one period.
  const long long left = bar.left - segment + (width + segment) * phase / kMarqueePeriodMs;
  const Rect sweep{static_cast<int>(left), bar.top, static_cast<int>(left + segment), bar.bottom};
  return Intersect(sweep, bar);
}

void CProgressUI::PaintForeImage(const PaintTarget& target) const {
  if (m_error) {
    // A failure before anything was filled shows as a whole bar in the error colour.
    Rect filled = ProgressFillRect(GetPos(), m_min, m_max, m_value);
    // The sweep has no filled part of its own, so an indeterminate bar in error is coloured whole.
    if (m_indeterminate || filled.IsEmpty()) filled = GetPos();
    if (AlphaOf(m_errorColor) != 0) target.Add(FillOp{filled, m_errorColor, target.round});
    return;
  }
  if (m_indeterminate) {
    const Rect segment = MarqueeRect(GetPos(), m_marqueePhaseMs);
    if (!segment.IsEmpty()) AddImage(target, segment, {&GetForeImage()});
    return;
  }
  const Rect filled = ProgressFillRect(GetPos(), m_min, m_max, m_value);
  AddImage(target, filled, {&GetForeImage()});
}

}  // namespace kit
