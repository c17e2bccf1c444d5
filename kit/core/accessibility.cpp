#include "kit/core/accessibility.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "common/decimal_text.h"
#include "kit/core/controls/button_ui.h"
#include "kit/core/controls/container_ui.h"
#include "kit/core/controls/edit_ui.h"
#include "kit/core/controls/label_ui.h"
#include "kit/core/controls/option_ui.h"
#include "kit/core/controls/progress_ui.h"
#include "kit/core/controls/tab_layout_ui.h"
#include "kit/core/focus_order.h"
#include "kit/core/values.h"
#include "kit/core/window_model.h"

namespace kit {
namespace {

std::wstring Percent(const CProgressUI& bar) {
  const long long min = bar.GetMinValue();
  long long max = bar.GetMaxValue();
  // An empty or reversed range is widened to 1, so the division below never divides by zero.
  if (max <= min) max = min + 1;
  // Multiplies before dividing, as integer division would otherwise drop the fraction: min 0, max
  // 200 and value 50 give 5000 / 200 = 25.
  const long long percent = (bar.GetValue() - min) * 100 / (max - min);
  return ph::DecimalText(percent) + L"%";
}

bool IsBare(const CControlUI& control) {
  const bool edit = dynamic_cast<const CEditUI*>(&control) != nullptr;
  const bool checkBox = dynamic_cast<const COptionUI*>(&control) != nullptr;
  return (edit || (checkBox && control.GetText().empty())) && control.GetToolTip().empty();
}

// A plain label with a text (not a button, an edit or a progress bar).
bool IsPlainLabel(const CControlUI& control) {
  return std::string_view(control.GetClass()) == "CLabelUI" && !control.GetText().empty();
}

bool Names(const CControlUI& label, const CControlUI& control, int scale) {
  const Rect& a = control.GetPos();
  const Rect& b = label.GetPos();
  if (a.IsEmpty() || b.IsEmpty()) return false;
  if (std::max(a.top, b.top) >= std::min(a.bottom, b.bottom)) return false;  // another row
  const long long gap = ScaleValue(12, scale);
  if (dynamic_cast<const CEditUI*>(&control) != nullptr) {
    return b.right <= a.left && a.left - static_cast<long long>(b.right) <= gap;
  }
  return b.left >= a.right && b.left - static_cast<long long>(a.right) <= gap;
}

// A label "Folder:" names its edit "Folder" (a full-width colon too).
std::wstring WithoutColon(std::wstring text) {
  while (!text.empty() && (text.back() == L'：' || text.back() == L':' || text.back() == L' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

// Underlined text on nothing: a link, whatever its class.
bool LooksLikeLink(const CButtonUI& button, const WindowModel& model) {
  const FontSpec* font = model.ResolveFont(button.GetFont());
  return font != nullptr && font->underline && AlphaOf(button.GetBkColor()) == 0 &&
         !button.GetBkImage().IsSet() && !button.GetNormalImage().IsSet();
}

AccessibleTree::AccessibleTree(WindowModel& model, AccessibleOptions options)
    : m_model(model), m_options(std::move(options)) {
  m_nodes.push_back(Node{});
  if (m_options.dialog) m_nodes.front().role = AccessibleRole::Dialog;
  if (CControlUI* root = model.GetRoot()) {
    FindNamingLabels(root);
    Build(root, kRoot, false);
  }
}

void AccessibleTree::FindNamingLabels(CControlUI* control) {
  auto* container = dynamic_cast<CContainerUI*>(control);
  if (container == nullptr) return;
  for (int i = 0; i < container->GetCount(); ++i) FindNamingLabels(container->GetItemAt(i));
  for (int i = 0; i < container->GetCount(); ++i) {
    const CControlUI* bare = container->GetItemAt(i);
    if (!IsBare(*bare)) continue;
    for (int j = 0; j < container->GetCount(); ++j) {
      const CControlUI* label = container->GetItemAt(j);
      if (!IsPlainLabel(*label) || m_namingLabels.count(label) != 0 ||
          !Names(*label, *bare, m_model.GetScale())) {
        continue;
      }
      m_labelOf[bare] = label;
      m_namingLabels[label] = true;
      break;
    }
  }
}

int AccessibleTree::Add(CControlUI* control, int parent, AccessibleRole role) {
  const int index = Count();
  m_nodes.push_back(Node{control, parent, role, {}});
  // The parent is looked up by index after the push, because push_back may move the nodes and
  // leave an earlier reference dangling.
  m_nodes[static_cast<size_t>(parent)].children.push_back(index);
  return index;
}

void AccessibleTree::Build(CControlUI* control, int parent, bool isPage) {
  if (isPage) parent = Add(control, parent, AccessibleRole::Page);
  if (auto* container = dynamic_cast<CContainerUI*>(control)) {
    const bool pages = dynamic_cast<CTabLayoutUI*>(control) != nullptr;
    for (int i = 0; i < container->GetCount(); ++i) {
      Build(container->GetItemAt(i), parent, pages);
    }
    return;
  }
  if (isPage) return;
  if (dynamic_cast<CEditUI*>(control) != nullptr) {
    Add(control, parent, AccessibleRole::EditableText);
  } else if (dynamic_cast<CProgressUI*>(control) != nullptr) {
    Add(control, parent, AccessibleRole::ProgressBar);
  } else if (dynamic_cast<COptionUI*>(control) != nullptr) {
    Add(control, parent, AccessibleRole::CheckButton);
  } else if (auto* button = dynamic_cast<CButtonUI*>(control)) {
    Add(control, parent,
        LooksLikeLink(*button, m_model) ? AccessibleRole::Link : AccessibleRole::PushButton);
  } else if (dynamic_cast<CLabelUI*>(control) != nullptr && !OwnName(*control).empty() &&
             m_namingLabels.count(control) == 0) {
    Add(control, parent, AccessibleRole::StaticText);
  }
}

int AccessibleTree::NodeOf(const CControlUI* control) const {
  if (control == nullptr) return -1;
  // Starts after the root, whose null control stands for no control.
  for (int i = 1; i < Count(); ++i) {
    if (m_nodes[static_cast<size_t>(i)].control == control) return i;
  }
  return -1;
}

int AccessibleTree::NodeAt(Point pt) const {
  // Climbs from the control hit to the nearest ancestor with a node, so a point on an unnamed
  // label inside a page yields the page.
  for (const CControlUI* c = m_model.FindControlAt(pt); c != nullptr; c = c->GetParent()) {
    const int node = NodeOf(c);
    if (node >= 0) return node;
  }
  return kRoot;
}

std::wstring AccessibleTree::OwnName(const CControlUI& control) const {
  if (dynamic_cast<const CEditUI*>(&control) == nullptr && !control.GetText().empty()) {
    return control.GetText();
  }
  if (!control.GetToolTip().empty()) return control.GetToolTip();
  const auto named = m_options.names.find(control.GetName());
  if (named != m_options.names.end()) return named->second;
  const auto label = m_labelOf.find(&control);
  return label != m_labelOf.end() ? WithoutColon(label->second->GetText()) : std::wstring();
}

std::wstring AccessibleTree::Name(int node) const {
  const CControlUI* control = Control(node);
  if (control == nullptr) return std::wstring();
  std::wstring name = OwnName(*control);
  if (!name.empty() || Role(node) != AccessibleRole::Page) return name;
  // Direct child nodes are enough: plain containers add no level, so a label nested in one still
  // counts as the page's child.
  for (const int child : Children(node)) {
    if (Role(child) == AccessibleRole::StaticText) return Name(child);
  }
  return std::wstring();
}

std::wstring AccessibleTree::Description(int node) const {
  if (node != kRoot || !m_options.dialog) return std::wstring();
  std::wstring text;
  // Goes through all nodes rather than the root's children, so labels inside pages are included,
  // in layout order.
  for (int i = 1; i < Count(); ++i) {
    if (Role(i) != AccessibleRole::StaticText) continue;
    if (!text.empty()) text += L"\n";
    text += Name(i);
  }
  return text;
}

std::optional<std::wstring> AccessibleTree::Value(int node) const {
  const CControlUI* control = Control(node);
  // The role is tested before the control is used; the root's null control therefore falls through
  // to nullopt.
  if (Role(node) == AccessibleRole::EditableText) return control->GetText();
  if (Role(node) == AccessibleRole::ProgressBar) {
    return Percent(*static_cast<const CProgressUI*>(control));
  }
  return std::nullopt;
}

unsigned AccessibleTree::States(int node) const {
  const CControlUI* control = Control(node);
  if (control == nullptr) return 0;
  using namespace accessible_state;
  unsigned states = 0;
  const bool shown = IsShown(*control);
  if (!shown) states |= kInvisible;
  if (!control->IsEnabled()) states |= kUnavailable;
  if (control->IsFocusable() && control->IsEnabled() && shown) states |= kFocusable;
  if (m_model.GetFocus() == control) states |= kFocused;
  // Asks the control's class, not the node's role.
  if (const auto* option = dynamic_cast<const COptionUI*>(control)) {
    if (option->IsSelected()) states |= kChecked;
  }
  return states;
}

Rect AccessibleTree::Location(int node) const {
  const CControlUI* control = Control(node);
  if (control == nullptr) {
    const Size client = m_model.GetClientSize();
    return Rect{0, 0, client.cx, client.cy};
  }
  return control->GetPos();
}

std::wstring AccessibleTree::DefaultAction(int node) const {
  switch (Role(node)) {
    case AccessibleRole::PushButton:
      return m_options.verbs.press;
    case AccessibleRole::Link:
      return m_options.verbs.jump;
    case AccessibleRole::CheckButton:
      return static_cast<const COptionUI*>(Control(node))->IsSelected() ? m_options.verbs.uncheck
                                                                          : m_options.verbs.check;
    default:
      return std::wstring();
  }
}

bool AccessibleTree::CanDoDefaultAction(int node) const {
  // The index is checked first, as DefaultAction does not check it. A non-empty action also rules
  // out the root, so the control below is not null.
  if (!IsNode(node) || DefaultAction(node).empty()) return false;
  const CControlUI* control = Control(node);
  return control->IsClickable() && control->IsEnabled() && IsShown(*control);
}

bool AccessibleTree::DoDefaultAction(int node) {
  if (!CanDoDefaultAction(node)) return false;
  Control(node)->Activate();
  // Returns a constant, because no member may be read once Activate has run.
  return true;
}

}  // namespace kit
