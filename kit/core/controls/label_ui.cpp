/*
 * Stores the text attributes and turns them into a single text operation when the base class
 * reaches its text step. Padding is scaled at the time of use, so GetTextRect follows the window's
 * current scale.
 */
#include "kit/core/controls/label_ui.h"

#include "kit/core/text.h"
#include "kit/core/window_model.h"

namespace kit {

CLabelUI::CLabelUI() = default;

const char* CLabelUI::GetClass() const { return "CLabelUI"; }

bool CLabelUI::SetAttribute(std::string_view name, std::string_view value) {
  auto is = [&](std::string_view known) { return EqualsIgnoreAsciiCase(name, known); };
  if (is("font")) {
    m_font = ParseInt(value);
  } else if (is("textcolor")) {
    m_textColor = ParseColor(value);
  } else if (is("align")) {
    m_align = ParseAlign(value, m_align);
  } else if (is("textpadding")) {
    m_textPadding = ParseRect(value);
  } else if (is("endellipsis")) {
    m_endEllipsis = ParseBool(value);
  } else {
    return CControlUI::SetAttribute(name, value);
  }
  Invalidate();
  return true;
}

Rect CLabelUI::GetTextRect() const {
  const Rect pad = ScaleInsets(m_textPadding, Scale());
  const Rect& rc = GetPos();
  // A control at 0,0,100,20 with scaled padding 4,3,4,3 gives 4,3,96,17. The insets are widened
  // before negation because the smallest int has no positive counterpart.
  return Rect{SaturatingAdd(rc.left, pad.left), SaturatingAdd(rc.top, pad.top),
              SaturatingAdd(rc.right, -static_cast<long long>(pad.right)),
              SaturatingAdd(rc.bottom, -static_cast<long long>(pad.bottom))};
}

void CLabelUI::PaintText(const PaintTarget& target) const {
  if (GetText().empty()) return;
  TextOp op;
  op.text = GetText();
  op.rect = GetTextRect();
  op.fontId = m_font;
  // The unset test looks at the full colour rather than at this RgbOf result, so a value such as
  // 0xFF000000 still counts as set.
  const uint32_t rgb = RgbOf(CurrentTextColor());
  // A colour of 0 is unset: the window's default text colour.
  op.rgb = CurrentTextColor() != 0 ? rgb
                                   : (GetManager() != nullptr ? GetManager()->GetDefaultTextColor() : 0);
  op.align = m_align;
  op.endEllipsis = m_endEllipsis;
  target.Add(std::move(op));
}

}  // namespace kit
