#include "kit/core/controls/control_ui.h"

#include <array>
#include <cstdlib>

#include "kit/core/controls/container_ui.h"
#include "kit/core/text.h"
#include "kit/core/window_model.h"

namespace kit {
namespace {

// `float`: "true" (any case) or four fractions "fl,ft,fr,fb"; anything else is false.
void ApplyFloat(std::string_view value, bool& floating, FloatPlacement& placement) {
  if (value.find(',') == std::string_view::npos) {
    floating = ParseBool(value);
    return;
  }
  const std::array<double, 4> fractions = ParseFractions(value);
  placement.hasAnchors = true;
  placement.anchorLeft = fractions[0];
  placement.anchorTop = fractions[1];
  placement.anchorRight = fractions[2];
  placement.anchorBottom = fractions[3];
  floating = true;
}

// |b - a|, saturated for absurd values.
int Distance(int a, int b) {
  // The subtraction is done in 64 bits because it can overflow int: from -2147483648 to 2147483647
  // is 4294967295, returned as 2147483647.
  const long long d = std::llabs(static_cast<long long>(b) - a);
  return d > 2147483647LL ? 2147483647 : static_cast<int>(d);
}

}  // namespace

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
  if (m_manager != nullptr) m_manager->ForgetControl(this);
}

const char* CControlUI::GetClass() const { return "CControlUI"; }

bool CControlUI::SetAttribute(std::string_view name, std::string_view value) {
  auto is = [&](std::string_view known) { return EqualsIgnoreAsciiCase(name, known); };
  if (is("name")) {
    m_name = Utf8ToWide(value);
  } else if (is("pos")) {
    const Rect r = ParseRect(value);
    m_placement.pos.x = r.left >= 0 ? r.left : r.right;
    m_placement.pos.y = r.top >= 0 ? r.top : r.bottom;
    m_placement.width = Distance(r.left, r.right);
    m_placement.height = Distance(r.top, r.bottom);
    NeedUpdate();
  } else if (is("float")) {
    ApplyFloat(value, m_float, m_placement);
    NeedUpdate();
  } else if (is("width")) {
    SetFixedWidth(ParseInt(value));
  } else if (is("height")) {
    SetFixedHeight(ParseInt(value));
  } else if (is("text")) {
    std::wstring text = Utf8ToWide(value);
    // "{\n}" written in a layout stands for a line break.
    for (size_t at = text.find(L"{\\n}"); at != std::wstring::npos; at = text.find(L"{\\n}", at + 1)) {
      text.replace(at, 4, L"\n");
    }
    SetText(std::move(text));
  } else if (is("bkcolor")) {
    SetBkColor(ParseFillColor(value));
  } else if (is("bkimage")) {
    m_bkImage = ParseImage(value);
  } else if (is("foreimage")) {
    m_foreImage = ParseImage(value);
  } else if (is("bordersize")) {
    if (value.find(',') == std::string_view::npos) {
      const int width = ParseInt(value);
      m_borderSize = Rect{width, width, width, width};
      m_borderPerSide = false;
    } else {
      m_borderSize = ParseRect(value);
      m_borderPerSide = true;
    }
  } else if (is("bordercolor")) {
    m_borderColor = ParseColor(value);
  } else if (is("focusbordercolor")) {
    m_focusBorderColor = ParseColor(value);
  } else if (is("borderround")) {
    m_borderRound = ParseSize(value);
  } else if (is("tooltip")) {
    m_toolTip = Utf8ToWide(value);
  } else if (is("visible")) {
    SetVisible(ParseBool(value));
  } else if (is("enabled")) {
    SetEnabled(ParseBool(value));
  } else {
    return false;
  }
  Invalidate();
  return true;
}

void CControlUI::SetText(std::wstring text) {
  if (text == m_text) return;
  m_text = std::move(text);
  Invalidate();
  if (m_manager != nullptr) m_manager->AccessibleChanged(this, AccessibleChange::Text);
}

void CControlUI::SetManager(WindowModel* manager, CContainerUI* parent) {
  m_manager = manager;
  m_parent = parent;
}

CControlUI* CControlUI::FindControl(std::wstring_view name) {
  // Unnamed controls have an empty m_name; without the first test a search for "" would find one
  // of them.
  return !name.empty() && m_name == name ? this : nullptr;
}

CControlUI* CControlUI::FindControlAt(Point pt, const Rect& clip) {
  if (!m_visible) return nullptr;
  const Rect visible = Intersect(m_rcItem, clip);
  return visible.Contains(pt) ? this : nullptr;
}

void CControlUI::SetPos(const Rect& rc) {
  if (rc == m_rcItem) return;
  // The first call repaints the area being left, the second the area being entered; both are
  // needed when the control moves.
  Invalidate();
  m_rcItem = rc;
  Invalidate();
}

void CControlUI::SetFixedWidth(int width) {
  // `pos` writes the same width field, so of `pos` and a non-negative `width` the later one wins.
  if (width < 0) return;
  m_placement.width = width;
  NeedUpdate();
}

void CControlUI::SetFixedHeight(int height) {
  if (height < 0) return;
  m_placement.height = height;
  NeedUpdate();
}

bool CControlUI::IsVisible() const {
  for (const CControlUI* c = this; c != nullptr; c = c->m_parent) {
    if (!c->m_visible) return false;
  }
  return true;
}

void CControlUI::SetVisible(bool visible) {
  if (visible == m_visible) return;
  // The flag changes before the window model is called, so IsVisible already answers false during
  // ForgetControl.
  m_visible = visible;
  if (!visible && m_manager != nullptr) m_manager->ForgetControl(this);
  NeedUpdate();
  if (m_manager != nullptr) m_manager->AccessibleChanged(this, AccessibleChange::Visibility);
}

void CControlUI::SetEnabled(bool enabled) {
  if (enabled == m_enabled) return;
  m_enabled = enabled;
  if (!enabled) {
    // The flags are cleared directly instead of through SetHot and SetPushed, which leaves one
    // Invalidate at the end for the whole change.
    m_hot = false;
    m_pushed = false;
    if (m_manager != nullptr) m_manager->ForgetControl(this);
  }
  Invalidate();
}

void CControlUI::SetHot(bool hot) {
  if (hot == m_hot) return;
  m_hot = hot;
  Invalidate();
}

void CControlUI::SetPushed(bool pushed) {
  if (pushed == m_pushed) return;
  m_pushed = pushed;
  Invalidate();
}

void CControlUI::SetFocused(bool focused) {
  if (focused == m_focused) return;
  m_focused = focused;
  Invalidate();
}

void CControlUI::SetBkColor(uint32_t argb) {
  m_bkColor = argb;
  Invalidate();
}

void CControlUI::Invalidate() {
  // An empty rectangle, as before the first layout, has nothing to repaint.
  if (m_manager != nullptr && !m_rcItem.IsEmpty()) m_manager->Invalidate(m_rcItem);
}

void CControlUI::NeedUpdate() {
  if (m_manager != nullptr) m_manager->NeedUpdate();
}

int CControlUI::Scale() const { return m_manager != nullptr ? m_manager->GetScale() : 100; }

void CControlUI::PaintTarget::Add(FillOp op) const {
  out.push_back(PaintOp{std::move(op), clip, rc, round, control});
}
void CControlUI::PaintTarget::Add(ImageOp op) const {
  out.push_back(PaintOp{std::move(op), clip, rc, round, control});
}
void CControlUI::PaintTarget::Add(TextOp op) const {
  out.push_back(PaintOp{std::move(op), clip, rc, round, control});
}
void CControlUI::PaintTarget::Add(BorderOp op) const {
  out.push_back(PaintOp{std::move(op), clip, rc, round, control});
}

void CControlUI::CollectPaint(const Rect& clip, PaintList& out) const { CollectOwnPaint(clip, out); }

// Fixes the order of the paint steps. Derived classes change a step by overriding CurrentFillColor
// or one of the virtual Paint methods, not by reordering. Visibility is not tested here, just the
// overlap with the clip.
void CControlUI::CollectOwnPaint(const Rect& clip, PaintList& out) const {
  if (Intersect(clip, m_rcItem).IsEmpty()) return;
  const PaintTarget target{out, clip, m_rcItem, ScaleSize(m_borderRound, Scale()), this};
  const uint32_t fill = CurrentFillColor();
  if (AlphaOf(fill) != 0) target.Add(FillOp{m_rcItem, fill, target.round});
  AddImage(target, m_rcItem, {&m_bkImage});
  PaintStatusImage(target);
  PaintForeImage(target);
  PaintText(target);
  PaintBorder(target);
}

void CControlUI::PaintForeImage(const PaintTarget& target) const {
  AddImage(target, m_rcItem, {&m_foreImage});
}

void CControlUI::PaintBorder(const PaintTarget& target) const {
  // A colour of 0 means unset: a focused control without a focus colour keeps its normal border,
  // and with both at 0 there is no border.
  const uint32_t color =
      (m_focused && m_focusBorderColor != 0) ? m_focusBorderColor : m_borderColor;
  if (color == 0) return;
  const Rect sides = ScaleInsets(m_borderSize, Scale());
  BorderOp op;
  op.rect = m_rcItem;
  op.argb = color;
  op.round = target.round;
  if (m_borderPerSide) {
    if (sides.left <= 0 && sides.top <= 0 && sides.right <= 0 && sides.bottom <= 0) return;
    op.perSide = true;
    op.sides = sides;
  } else {
    if (sides.left <= 0) return;
    op.width = sides.left;
    op.sides = sides;
  }
  target.Add(std::move(op));
}

// Copies the set images into one operation in order of preference, skipping null and unset ones.
// The first of them alone decides the destination rectangle.
void CControlUI::AddImage(const PaintTarget& target, const Rect& rc,
                          std::vector<const ImageSpec*> preference) {
  ImageOp op;
  for (const ImageSpec* imageSpec : preference) {
    if (imageSpec != nullptr && imageSpec->IsSet()) op.candidates.push_back(*imageSpec);
  }
  if (op.candidates.empty()) return;
  op.rect = rc;
  const ImageSpec& first = op.candidates.front();
  // `dest` is relative to the top left corner of rc: with rc.left = 100, a dest from 5 to 25
  // covers 105 to 125.
  if (const std::optional<Rect>& dest = first.dest) {
    op.rect = Rect{SaturatingAdd(rc.left, dest->left), SaturatingAdd(rc.top, dest->top),
                   SaturatingAdd(rc.left, dest->right), SaturatingAdd(rc.top, dest->bottom)};
  }
  if (op.rect.IsEmpty()) return;
  op.round = target.round;
  target.Add(std::move(op));
}

}  // namespace kit
