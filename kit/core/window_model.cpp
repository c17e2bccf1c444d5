#include "kit/core/window_model.h"

#include <algorithm>

#include "kit/core/controls/container_ui.h"
#include "kit/core/controls/control_factory.h"
#include "kit/core/controls/option_ui.h"
#include "kit/core/focus_order.h"
#include "kit/core/layout.h"
#include "kit/core/resource_store.h"
#include "kit/core/text.h"
#include "kit/core/xml_reader.h"

namespace kit {
namespace {

constexpr size_t kMaxIncludeSourceChars = 499;
constexpr size_t kMaxFontFaceChars = 31;

bool IsResourceElement(const XmlElement& element) {
  return element.NameIs("Font") || element.NameIs("Image") || element.NameIs("Default") ||
         element.NameIs("Style") || element.NameIs("Import");
}

// A control counts as within itself, so passing the hot control as its own ancestor also matches.
bool IsWithin(const CControlUI* control, const CControlUI* ancestor) {
  for (const CControlUI* c = control; c != nullptr; c = c->GetParent()) {
    if (c == ancestor) return true;
  }
  return false;
}

std::wstring TruncatedFace(std::wstring face) {
  if (face.size() <= kMaxFontFaceChars) return face;
  size_t keep = kMaxFontFaceChars;
  // Never split a UTF-16 surrogate pair.
  if constexpr (sizeof(wchar_t) == 2) {
    const wchar_t last = face[keep - 1];
    // A high surrogate in the last kept position would lose its other half to the cut, so 30 units
    // remain instead of 31.
    if (last >= 0xD800 && last <= 0xDBFF) --keep;
  }
  face.resize(keep);
  return face;
}

}  // namespace

// One instance is passed by reference through the whole recursion, so the limits on controls and
// include expansions count for the window, not for each branch or file.
struct WindowModel::BuildState {
  const ResourceStore& store;
  int includeExpansions = 0;
  int controls = 0;
};

WindowModel::WindowModel(IWindowHost* host) : m_host(host), m_alive(std::make_shared<bool>(true)) {}

WindowModel::~WindowModel() {
  // The token expires before the tree is torn down, so code that checks it during the teardown
  // already sees the model as gone.
  m_alive.reset();
  Clear();
}

void WindowModel::Clear() {
  // The state pointers do not own their controls and are dropped before the tree dies. While
  // m_clearing is set, ForgetControl and AccessibleChanged return at once, so controls being
  // destroyed cause neither state changes nor announcements.
  m_hot = nullptr;
  m_pressed = nullptr;
  m_focus = nullptr;
  m_clearing = true;
  m_root.reset();
  m_clearing = false;
  m_attributes = WindowAttributes{};
  m_fonts.clear();
  m_defaultFont.reset();
}

bool WindowModel::BuildFromLayout(const ResourceStore& store, std::wstring_view layoutName) {
  Clear();
  const std::optional<std::string> text = store.ReadLayout(layoutName);
  if (!text) return false;
  const std::optional<XmlElement> document = ReadXmlDocument(*text);
  if (!document) return false;
  return BuildFromDocument(store, *document);
}

bool WindowModel::BuildFromDocument(const ResourceStore& store, const XmlElement& document) {
  Clear();
  // Fonts marked as shared go into a table outside the model, so they outlast both Clear and a
  // build that then fails for lack of controls.
  ReadResources(document);
  if (document.NameIs("Window")) ApplyWindowAttributes(document);
  BuildState state{store};
  std::vector<std::unique_ptr<CControlUI>> topLevel;
  BuildChildren(state, document, true, nullptr, &topLevel, 1);
  if (topLevel.empty()) {
    Clear();
    return false;
  }
  // Only the first top-level control is kept; the clear below destroys its siblings. The manager
  // is attached after the layout's attributes have been applied to the tree.
  m_root = std::move(topLevel.front());
  topLevel.clear();
  m_root->SetManager(this, nullptr);
  NeedUpdate();
  return true;
}

void WindowModel::ReadResources(const XmlElement& document) {
  for (const XmlElement& child : document.children) {
    if (!child.NameIs("Font")) continue;
    FontSpec font;
    for (const auto& [key, value] : child.attributes) {
      if (EqualsIgnoreAsciiCase(key, "id")) {
        font.id = ParseInt(value);
      } else if (EqualsIgnoreAsciiCase(key, "name")) {
        font.face = TruncatedFace(Utf8ToWide(value));
      } else if (EqualsIgnoreAsciiCase(key, "size")) {
        font.size = ParseInt(value);
      } else if (EqualsIgnoreAsciiCase(key, "bold")) {
        font.bold = ParseBool(value);
      } else if (EqualsIgnoreAsciiCase(key, "underline")) {
        font.underline = ParseBool(value);
      } else if (EqualsIgnoreAsciiCase(key, "italic")) {
        font.italic = ParseBool(value);
      } else if (EqualsIgnoreAsciiCase(key, "default")) {
        font.isDefault = ParseBool(value);
      } else if (EqualsIgnoreAsciiCase(key, "shared")) {
        font.shared = ParseBool(value);
      }
    }
    // A negative id drops the font before it can be stored or become the default. An id without
    // digits parses as 0 and is kept.
    if (font.id < 0) continue;
    if (font.shared) {
      SharedFonts()[font.id] = font;
    } else {
      m_fonts[font.id] = font;
    }
    // The default is a copy, so a shared font can serve as this window's default too. When several
    // fonts are marked, the last one read wins.
    if (font.isDefault) m_defaultFont = font;
  }
}

void WindowModel::ApplyWindowAttributes(const XmlElement& root) {
  WindowAttributes& a = m_attributes;
  for (const auto& attribute : root.attributes) {
    const std::string& key = attribute.first;
    const std::string& value = attribute.second;
    auto is = [&key](std::string_view known) { return EqualsIgnoreAsciiCase(key, known); };
    if (is("size")) {
      // Scaled here and not in a getter, so a later SetScale leaves it alone: 400 read at scale
      // 150 stays 600.
      a.size = ScaleSize(ParseSize(value), m_scale);
    } else if (is("caption")) {
      a.caption = ParseRect(value);
    } else if (is("roundcorner")) {
      a.roundCorner = ParseSize(value);
    } else if (is("mininfo")) {
      a.minInfo = ParseSize(value);
    } else if (is("maxinfo")) {
      a.maxInfo = ParseSize(value);
    } else if (is("showshadow")) {
      a.showShadow = ParseBool(value);
    } else if (is("shadowimage")) {
      a.shadowImage = ParseImage(value);
    } else if (is("shadowsize")) {
      const int size = ParseInt(value);
      // A value out of range is ignored, not clamped: 40 leaves whatever was set before, initially
      // 0.
      if (size >= -35 && size <= 35) a.shadowSize = size;
    } else if (is("shadowcorner")) {
      const Rect corner = ParseRect(value);
      // One negative inset rejects the whole rectangle.
      if (corner.left >= 0 && corner.top >= 0 && corner.right >= 0 && corner.bottom >= 0) {
        a.shadowCorner = corner;
      }
    }
  }
}

void WindowModel::BuildChildren(BuildState& state, const XmlElement& element, bool rootLevel,
                                CContainerUI* parent,
                                std::vector<std::unique_ptr<CControlUI>>* topLevel, int depth) {
  for (const XmlElement& child : element.children) {
    // Below the root level these names get no special treatment and go to CreateControl like any
    // other element.
    if (rootLevel && IsResourceElement(child)) continue;
    if (child.NameIs("Include")) {
      // The included controls join the same parent at this position, between the siblings before
      // and after the Include element.
      BuildInclude(state, child, parent, topLevel, depth);
      continue;
    }
    if (depth > kMaxBuildDepth || state.controls >= kMaxControls) return;
    std::unique_ptr<CControlUI> control = CreateControl(child.name);
    if (!control) continue;  // unknown element: skipped with its content
    ++state.controls;
    // Children are built before their container is placed and before its own attributes are set,
    // so a container's SetAttribute already finds its children. Elements inside a control that is
    // not a container are not built.
    if (auto* container = dynamic_cast<CContainerUI*>(control.get())) {
      BuildChildren(state, child, false, container, nullptr, depth + 1);
    }
    CControlUI* placed = control.get();
    if (parent != nullptr) {
      parent->Add(std::move(control));
    } else if (topLevel != nullptr) {
      topLevel->push_back(std::move(control));
    } else {
      continue;
    }
    // Attributes come after Add, when the control already belongs to its parent. The raw pointer
    // is needed because ownership has moved away by then.
    for (const auto& [key, value] : child.attributes) placed->SetAttribute(key, value);
  }
}

void WindowModel::BuildInclude(BuildState& state, const XmlElement& include, CContainerUI* parent,
                               std::vector<std::unique_ptr<CControlUI>>* topLevel, int depth) {
  const std::string* source = include.Attribute("source");
  if (source == nullptr || depth > kMaxBuildDepth) return;
  const std::wstring name = Utf8ToWide(*source);
  if (name.empty() || name.size() > kMaxIncludeSourceChars) return;
  const std::string* countText = include.Attribute("count");
  const int count = countText != nullptr ? ParseInt(*countText) : 1;
  if (count <= 0) return;

  const std::optional<std::string> text = state.store.ReadLayout(name);
  if (!text) return;
  const std::optional<XmlElement> document = ReadXmlDocument(*text);
  if (!document) return;
  // The member is read and parsed once and then built `count` times. Each copy uses up one
  // expansion, and nesting adds to the depth, so a layout that includes itself still comes to an
  // end.
  for (int i = 0; i < count; ++i) {
    if (++state.includeExpansions > kMaxIncludeExpansions) return;
    ReadResources(*document);
    // An included Window element writes to the same attributes as the main document, so what is
    // read later replaces what was read earlier.
    if (document->NameIs("Window")) ApplyWindowAttributes(*document);
    BuildChildren(state, *document, true, parent, topLevel, depth + 1);
  }
}

void WindowModel::SetScale(int scale) {
  if (scale < 1 || scale == m_scale) return;
  m_scale = scale;
  NeedUpdate();
  Invalidate(Rect{0, 0, m_clientSize.cx, m_clientSize.cy});
}

Rect WindowModel::GetCaption() const {
  return ScaleInsets(m_attributes.caption.value_or(Rect{}), m_scale);
}
Size WindowModel::GetRoundCorner() const {
  return ScaleSize(m_attributes.roundCorner.value_or(Size{}), m_scale);
}
Size WindowModel::GetMinInfo() const { return ScaleSize(m_attributes.minInfo.value_or(Size{}), m_scale); }
Size WindowModel::GetMaxInfo() const { return ScaleSize(m_attributes.maxInfo.value_or(Size{}), m_scale); }

// A negative id goes straight to the default. The result points into the font tables or
// m_defaultFont, so a pointer to one of the window's own fonts must not be kept across a rebuild.
const FontSpec* WindowModel::ResolveFont(int id) const {
  if (id >= 0) {
    const auto own = m_fonts.find(id);
    if (own != m_fonts.end()) return &own->second;
    const auto shared = SharedFonts().find(id);
    if (shared != SharedFonts().end()) return &shared->second;
  }
  return GetDefaultFont();
}

const FontSpec* WindowModel::GetDefaultFont() const {
  return m_defaultFont ? &*m_defaultFont : nullptr;
}

void WindowModel::Layout(int clientWidth, int clientHeight) {
  // Recorded even without a root, so that LayoutIfNeeded can use the size once a tree has been
  // built.
  m_clientSize = Size{clientWidth, clientHeight};
  m_layoutNeeded = false;
  if (m_root) m_root->SetPos(Rect{0, 0, clientWidth, clientHeight});
  // Laying out does not ask for itself again.
  m_layoutNeeded = false;
}

void WindowModel::LayoutIfNeeded() {
  if (m_layoutNeeded) Layout(m_clientSize.cx, m_clientSize.cy);
}

CControlUI* WindowModel::FindControl(std::wstring_view name) const {
  if (!m_root || name.empty()) return nullptr;
  return m_root->FindControl(name);
}

CControlUI* WindowModel::FindControlAt(Point pt) const {
  if (!m_root) return nullptr;
  return m_root->FindControlAt(pt, m_root->GetPos());
}

bool WindowModel::IsCaption(Point pt, Size clientSize) const {
  if (!m_attributes.caption) return false;
  if (!InCaptionBand(pt, clientSize, GetCaption())) return false;
  // Every control from the topmost one up to the root must be passive; a single active ancestor
  // makes the point ordinary client area. A point in the band over no control at all still counts
  // as caption.
  for (const CControlUI* c = FindControlAt(pt); c != nullptr; c = c->GetParent()) {
    if (!c->IsPassive()) return false;
  }
  return true;
}

void WindowModel::SetHot(CControlUI* control) {
  if (control == m_hot) return;
  if (m_hot != nullptr) m_hot->SetHot(false);
  m_hot = control;
  if (m_hot != nullptr) m_hot->SetHot(true);
}

void WindowModel::OnMouseMove(Point pt) {
  CControlUI* under = FindControlAt(pt);
  if (m_pressed != nullptr) {
    // While pressed only the pressed control reacts, and only while the pointer is over it.
    const bool over = under == m_pressed;
    m_pressed->SetPushed(over);
    SetHot(over ? m_pressed : nullptr);
    return;
  }
  SetHot(under != nullptr && under->IsEnabled() ? under : nullptr);
}

void WindowModel::OnMouseLeave() {
  // The press itself is kept: if the pointer comes back over the control with the button still
  // down, OnMouseMove shows it pushed again.
  if (m_pressed != nullptr) m_pressed->SetPushed(false);
  SetHot(nullptr);
}

void WindowModel::OnLButtonDown(Point pt) {
  CControlUI* under = FindControlAt(pt);
  if (under == nullptr) return;
  // A click on a control that cannot take the focus clears it, even if that control is then
  // pressed.
  SetFocus(under->IsFocusable() && under->IsEnabled() ? under : nullptr);
  if (!under->IsEnabled() || !under->IsClickable()) return;
  m_pressed = under;
  SetHot(under);
  under->SetPushed(true);
  if (m_host != nullptr) m_host->SetCapture(true);
}

void WindowModel::OnLButtonUp(Point pt) {
  if (m_pressed == nullptr) return;
  CControlUI* pressed = m_pressed;
  // Cleared before the calls below, so whatever they trigger no longer sees a press in progress.
  m_pressed = nullptr;
  if (m_host != nullptr) m_host->SetCapture(false);
  pressed->SetPushed(false);
  CControlUI* under = FindControlAt(pt);
  SetHot(under != nullptr && under->IsEnabled() ? under : nullptr);
  // A click needs press and release on the same control. Activate comes last because it may run a
  // handler that destroys the model; no member may be touched after it.
  if (under == pressed && pressed->IsEnabled()) pressed->Activate();
}

void WindowModel::OnKeyDown(Key key, bool shift) {
  if (key == Key::Tab) {
    if (CControlUI* next = NextInFocusOrder(FocusOrder(m_root.get()), m_focus, shift)) {
      SetFocus(next);
    }
    return;
  }
  const bool onButton = m_focus != nullptr && m_focus->IsClickable() && m_focus->IsEnabled() &&
                        IsShown(*m_focus);
  if (key == Key::Escape) {
    if (CControlUI* cancel = FirstPressable(m_keyButtons.escape)) cancel->Activate();
    return;
  }
  // Enter on a focused check box is Enter on no button, as in a Windows dialog: it presses the
  // main button; Space toggles the box.
  const bool onToggle = onButton && dynamic_cast<const COptionUI*>(m_focus) != nullptr;
  if (onButton && !(key == Key::Enter && onToggle)) {
    // Space or Enter on a focused button is a click, Space on a check box too.
    m_focus->Activate();
    return;
  }
  if (key != Key::Enter) return;
  if (CControlUI* main = FirstPressable(m_keyButtons.enter)) main->Activate();
}

CControlUI* WindowModel::FirstPressable(const std::vector<std::wstring>& names) const {
  for (const std::wstring& name : names) {
    CControlUI* control = FindControl(name);
    if (control != nullptr && control->IsClickable() && control->IsEnabled() && IsShown(*control)) {
      return control;
    }
  }
  return nullptr;
}

void WindowModel::SetFocus(CControlUI* control) {
  if (control == m_focus) return;
  CControlUI* old = m_focus;
  if (old != nullptr) old->SetFocused(false);
  // m_focus changes between the two control calls, and the host hears of the move only once both
  // controls have their new state.
  m_focus = control;
  if (control != nullptr) control->SetFocused(true);
  if (m_host != nullptr) m_host->FocusChanged(old, control);
}

void WindowModel::AddNotifier(INotifyUI* notifier) {
  if (notifier == nullptr) return;
  // A second registration is ignored, so a notifier gets each message once and one removal is
  // enough.
  if (std::find(m_notifiers.begin(), m_notifiers.end(), notifier) == m_notifiers.end()) {
    m_notifiers.push_back(notifier);
  }
}

void WindowModel::RemoveNotifier(INotifyUI* notifier) {
  m_notifiers.erase(std::remove(m_notifiers.begin(), m_notifiers.end(), notifier),
                    m_notifiers.end());
}

void WindowModel::SendNotify(CControlUI* sender, std::wstring_view type, uintptr_t wParam,
                             intptr_t lParam) {
  TNotifyUI msg;
  msg.sType = std::wstring(type);
  msg.pSender = sender;
  msg.wParam = wParam;
  msg.lParam = lParam;
  // The loop runs over a copy because handlers may change m_notifiers; one added meanwhile waits
  // for the next message. The token has to be checked before the search, which reads a member of
  // the model.
  const std::vector<INotifyUI*> notifiers = m_notifiers;
  const std::weak_ptr<bool> alive = m_alive;
  for (INotifyUI* notifier : notifiers) {
    // A handler may destroy the window or remove another handler.
    if (alive.expired()) return;
    if (std::find(m_notifiers.begin(), m_notifiers.end(), notifier) == m_notifiers.end()) continue;
    notifier->Notify(msg);
  }
}

PaintList WindowModel::CollectPaint(const Rect& clip) const {
  PaintList out;
  if (m_root && m_root->IsOwnVisible()) m_root->CollectPaint(clip, out);
  return out;
}

void WindowModel::Invalidate(const Rect& rc) {
  if (m_host != nullptr && !rc.IsEmpty()) m_host->Invalidate(rc);
}

void WindowModel::AccessibleChanged(CControlUI* control, AccessibleChange change) {
  if (m_host != nullptr && !m_clearing) m_host->AccessibleChanged(control, change);
}

void WindowModel::PageShown(CControlUI* page) {
  if (page == nullptr || m_clearing) return;
  if (m_focus == nullptr || !IsShown(*m_focus)) {
    // The page's main button (the one Enter presses) comes first, as in a dialog.
    CControlUI* main = FirstPressable(m_keyButtons.enter);
    const std::vector<CControlUI*> order = FocusOrder(page);
    if (main != nullptr && IsWithin(main, page) && main->IsFocusable()) {
      SetFocus(main);
    } else {
      SetFocus(order.empty() ? nullptr : order.front());
    }
  }
  if (m_host != nullptr) m_host->PageShown(page);
}

void WindowModel::NeedUpdate() {
  m_layoutNeeded = true;
  if (m_host != nullptr) m_host->LayoutNeeded();
}

void WindowModel::ForgetControl(const CControlUI* control) {
  if (m_clearing || control == nullptr) return;
  // Descendants are covered too: hiding a panel drops the hot state of a button inside it. The
  // parent links must still be intact at this point, since IsWithin climbs them.
  if (m_hot != nullptr && IsWithin(m_hot, control)) {
    m_hot->SetHot(false);
    m_hot = nullptr;
  }
  if (m_pressed != nullptr && IsWithin(m_pressed, control)) {
    m_pressed->SetPushed(false);
    m_pressed = nullptr;
    if (m_host != nullptr) m_host->SetCapture(false);
  }
  // Going through SetFocus tells the host as well, so it learns that the focus is gone.
  if (m_focus != nullptr && IsWithin(m_focus, control)) SetFocus(nullptr);
}

}  // namespace kit
