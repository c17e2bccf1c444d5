// CProgressUI: a bar that fills from the left. bkimage covers the whole bar, foreimage the
// filled part (ProgressFillRect). A value outside min..max is ignored. It shows no text.
// Indeterminate, a segment of foreimage sweeps across the bar instead (its owner advances it);
// in error, the filled part (the whole bar while nothing is filled) is drawn in errorcolor.
#pragma once

#include "kit/core/controls/label_ui.h"

namespace kit {

class CProgressUI : public CLabelUI {
 public:
  // One sweep of the indeterminate segment across the bar.
  static constexpr int kMarqueePeriodMs = 2000;

  CProgressUI();
  const char* GetClass() const override;
  bool SetAttribute(std::string_view name, std::string_view value) override;

  bool IsPassive() const override { return false; }

  int GetMinValue() const { return m_min; }
  int GetMaxValue() const { return m_max; }
  int GetValue() const { return m_value; }
  void SetMinValue(int value);
  void SetMaxValue(int value);
  // Ignored (false) when below min or above max; otherwise taken and repainted.
  bool SetValue(int value);

  // The value is kept meanwhile and shown again when it ends.
  void SetIndeterminate(bool indeterminate);
  // Moves the indeterminate segment on by `elapsedMs`.
  void AdvanceMarquee(int elapsedMs);
  void SetError(bool error);

  // The indeterminate segment, a quarter of the bar wide, `phaseMs` into its sweep: it enters
  // at the left and leaves at the right, cut to the bar.
  static Rect MarqueeRect(const Rect& bar, int phaseMs);

 protected:
  void PaintForeImage(const PaintTarget& target) const override;
  void PaintText(const PaintTarget&) const override {}

  int m_min = 0;
  int m_max = 100;
  int m_value = 0;
  bool m_indeterminate = false;
  int m_marqueePhaseMs = 0;
  bool m_error = false;
  uint32_t m_errorColor = 0xFFD93A3A;
};

}  // namespace kit
