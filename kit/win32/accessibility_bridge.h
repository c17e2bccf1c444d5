// A window's side of Microsoft Active Accessibility: it answers WM_GETOBJECT for the client area
// with the root of an IAccessible tree over the window's AccessibleTree (built on the first
// request, not at start-up; events wait for that first request too), raises the WinEvents that screen readers speak, and carries out
// default actions from a posted message so that a caller in another process never waits for
// what a click starts (a modal dialog, the install sequence's pause). The focus event is put off
// to that message too, so that it follows the system's own events for the edit box and the
// window: a screen reader speaks the control, not the bare box.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <memory>
#include <optional>
#include <vector>

#include "kit/core/accessibility.h"
#include "kit/core/window_model.h"
#include "kit/win32/handles.h"

namespace kit {

class AccessibilityBridge : public std::enable_shared_from_this<AccessibilityBridge> {
 public:
  // `takeFocus` moves the keyboard focus to a control for accSelect, as the keyboard would.
  using TakeFocus = void (*)(void* context, CControlUI* control);
  AccessibilityBridge(WindowModel& model, TakeFocus takeFocus, void* context);
  ~AccessibilityBridge();
  AccessibilityBridge(const AccessibilityBridge&) = delete;
  AccessibilityBridge& operator=(const AccessibilityBridge&) = delete;

  void Attach(HWND window) { m_window = window; }
  void SetOptions(AccessibleOptions options);
  // The control tree was rebuilt: objects handed out before stop answering.
  void TreeChanged();
  // The window is going: every object handed out answers "not connected" from now on.
  void Disconnect();

  // WM_GETOBJECT. False: not ours to answer (the default window procedure does).
  bool AnswerGetObject(WPARAM wParam, LPARAM lParam, LRESULT& result);

  // --- events ---
  void FocusMoved(CControlUI* newFocus);
  // A page was selected: it is announced (an alert with its name), and the focus event names
  // its first shown object when no control of it takes the focus.
  void PageShown(CControlUI* page);
  void Changed(CControlUI* control, AccessibleChange change);
  // Something the user must hear now (a failure): an alert that names the control, raised
  // before the focus event that is due.
  void Alert(CControlUI* control);

  // The window's first paint is on the screen. While a screen reader runs, the objects are made
  // ready then (oleacc, the tree, the apartment's marshalling), after start-up, so that the
  // first request is answered quickly.
  void WindowPainted();

  // --- work done from a posted message ---
  // Queues the node's default action and posts the message that runs it. False when the
  // window is gone.
  bool QueueDefaultAction(int node);
  bool IsPostedWorkMessage(UINT message) const {
    return m_workMessage != 0 && message == m_workMessage;
  }
  // Raises the focus event that was put off, then runs the queued actions. May destroy the
  // window.
  void RunPostedWork();

  // --- for the objects ---
  // nullptr once disconnected. Built on first use.
  AccessibleTree* Tree();
  // Changes whenever objects handed out earlier become stale.
  unsigned Generation() const { return m_generation; }
  HWND Window() const { return m_window; }
  WindowModel* Model() const { return m_model; }
  // The system's own object for the client area: parent, window title and states of the root.
  IAccessible* StandardClient();
  // Whether the window (or its edit box) has the keyboard focus.
  bool HasKeyboardFocus() const;
  void TakeFocusOf(CControlUI* control);
  // The WinEvent child id of a node, and back (-1 when it names none).
  static LONG ChildId(int node) { return node == AccessibleTree::kRoot ? CHILDID_SELF : -node; }

 private:
  void Raise(DWORD event, int node);
  // The node the focus event names: the focused control while it is shown, else the first
  // shown object of a page just selected, else the window.
  int FocusNode();
  bool PostWork();
  bool Listened(DWORD event) const;
  void Prepare();

  WindowModel* m_model;
  TakeFocus m_takeFocus;
  void* m_context;
  HWND m_window = nullptr;
  AccessibleOptions m_options;
  std::unique_ptr<AccessibleTree> m_tree;
  unsigned m_generation = 1;
  ComPtr<IAccessible> m_standardClient;
  UINT m_workMessage = 0;
  bool m_workPosted = false;
  bool m_focusEventDue = false;
  CControlUI* m_pageShown = nullptr;
  CControlUI* m_alerted = nullptr;
  bool m_painted = false;
  bool m_prepareDue = false;
  std::vector<int> m_queuedActions;
};

}  // namespace kit
