// CProgressUI: a bar that fills from the left. bkimage covers the whole bar, foreimage the
// filled part (ProgressFillRect). A value outside min..max is ignored. It shows no text.
#pragma once

#include "kit/core/controls/label_ui.h"

namespace kit {

class CProgressUI : public CLabelUI {
 public:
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

 protected:
  void PaintForeImage(const PaintTarget& target) const override;
  void PaintText(const PaintTarget&) const override {}

  int m_min = 0;
  int m_max = 100;
  int m_value = 0;
};

}  // namespace kit
