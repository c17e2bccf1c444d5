// What a window tells screen readers: a tree of accessible objects that mirrors its controls.
// The window's client area is the root; each page of a TabLayout is a page object; buttons,
// check boxes, links, the edit, progress bars and labels with a name are leaves. Other
// containers pass their children up, and decoration (plain controls, labels without a name)
// is left out. The tree's shape is fixed once the control tree exists; names, states, values
// and locations are read from the controls whenever they are asked for.
//
// Names: a control's text, else its layout `tooltip`, else the window's table of names (by
// control name), else the label that names it; a page without any of these takes the text of its
// first label, its title. An edit's text is its value, not its name. A label names a bare check
// box that it follows, or an edit that it precedes, on the same row and at most 12 logical pixels
// away; such a label is part of the control's name and not an object of its own.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/core/geometry.h"

namespace kit {

class CButtonUI;
class CControlUI;
class WindowModel;

// Underlined text on nothing: a link, whatever its class.
bool LooksLikeLink(const CButtonUI& button, const WindowModel& model);

enum class AccessibleRole {
  Client,
  Dialog,  // the root of a window that declares itself one
  Page,
  PushButton,
  CheckButton,
  Link,  // a button drawn as underlined text: no fill, no images
  EditableText,
  StaticText,
  ProgressBar,
};

// State bits of an accessible object.
namespace accessible_state {
inline constexpr unsigned kFocused = 1u << 0;
inline constexpr unsigned kFocusable = 1u << 1;
inline constexpr unsigned kChecked = 1u << 2;
inline constexpr unsigned kUnavailable = 1u << 3;
inline constexpr unsigned kInvisible = 1u << 4;  // on a hidden page or cut off by the window
}  // namespace accessible_state

// The short verbs of the default actions, in the program's language (MSAA's English ones until
// the program gives its own).
struct AccessibleVerbs {
  std::wstring press = L"Press";
  std::wstring jump = L"Jump";
  std::wstring check = L"Check";
  std::wstring uncheck = L"Uncheck";
};

// What a window adds to its layout for screen readers.
struct AccessibleOptions {
  // Control name -> spoken name, for controls whose layout gives them neither text nor tooltip.
  std::map<std::wstring, std::wstring> names;
  // A dialog: the root's role is Dialog, and the texts of its labels are its description.
  bool dialog = false;
  AccessibleVerbs verbs;
  // The registered window message by which the window runs put-off work (default actions, the
  // focus event); the program names it after itself so that it meets no other program's.
  std::wstring workMessageName = L"KitAccessibleWork";
};

class AccessibleTree {
 public:
  static constexpr int kRoot = 0;

  AccessibleTree(WindowModel& model, AccessibleOptions options);

  int Count() const { return static_cast<int>(m_nodes.size()); }
  bool IsNode(int node) const { return node >= 0 && node < Count(); }
  int Parent(int node) const { return m_nodes[static_cast<size_t>(node)].parent; }  // -1: root
  const std::vector<int>& Children(int node) const {
    return m_nodes[static_cast<size_t>(node)].children;
  }
  // nullptr for the root.
  CControlUI* Control(int node) const { return m_nodes[static_cast<size_t>(node)].control; }
  // The node that shows `control`, or -1 when it is not exposed.
  int NodeOf(const CControlUI* control) const;
  // The deepest node whose control is under `pt` (client pixels); the root when none is.
  int NodeAt(Point pt) const;

  AccessibleRole Role(int node) const { return m_nodes[static_cast<size_t>(node)].role; }
  std::wstring Name(int node) const;
  std::wstring Description(int node) const;
  std::optional<std::wstring> Value(int node) const;
  unsigned States(int node) const;
  // Client pixels; the root covers the whole client area.
  Rect Location(int node) const;
  // The action a click would do, as a short verb; empty when the object has none.
  std::wstring DefaultAction(int node) const;
  // Whether the default action applies now (the control is shown and enabled).
  bool CanDoDefaultAction(int node) const;
  // Does what a click does (the control's own click path, its notifications included). May
  // destroy the window: nothing of the tree may be touched afterwards. False when it does not
  // apply now.
  bool DoDefaultAction(int node);

 private:
  struct Node {
    CControlUI* control = nullptr;
    int parent = -1;
    AccessibleRole role = AccessibleRole::Client;
    std::vector<int> children;
  };
  void Build(CControlUI* control, int parent, bool isPage);
  std::wstring OwnName(const CControlUI& control) const;
  // Pairs the labels that name controls (see above), under `control`, before the tree is built.
  void FindNamingLabels(CControlUI* control);
  int Add(CControlUI* control, int parent, AccessibleRole role);

  WindowModel& m_model;
  AccessibleOptions m_options;
  std::vector<Node> m_nodes;
  std::map<const CControlUI*, const CControlUI*> m_labelOf;  // control -> the label naming it
  std::map<const CControlUI*, bool> m_namingLabels;
};

}  // namespace kit
