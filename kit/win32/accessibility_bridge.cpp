#include "kit/win32/accessibility_bridge.h"

#include <utility>

#include "kit/core/focus_order.h"
#include "kit/win32/accessible_object.h"
#include "common/system_functions.h"

namespace kit {
namespace {

// oleacc.dll is loaded from the system folder on the first request, never at start-up.
bool OleaccAvailable() {
  return ph::sys::address::LresultFromObject() != nullptr &&
         ph::sys::address::CreateStdAccessibleObject() != nullptr;
}

}  // namespace

AccessibilityBridge::AccessibilityBridge(WindowModel& model, TakeFocus takeFocus, void* context)
    : m_model(&model), m_takeFocus(takeFocus), m_context(context) {}

AccessibilityBridge::~AccessibilityBridge() = default;

void AccessibilityBridge::SetOptions(AccessibleOptions options) {
  m_options = std::move(options);
  TreeChanged();
}

void AccessibilityBridge::TreeChanged() {
  m_tree.reset();
  m_queuedActions.clear();
  m_focusEventDue = false;
  m_pageShown = nullptr;
  m_alerted = nullptr;
  ++m_generation;
}

void AccessibilityBridge::Disconnect() {
  TreeChanged();
  m_model = nullptr;
  m_window = nullptr;
  m_standardClient.reset();
}

AccessibleTree* AccessibilityBridge::Tree() {
  if (m_model == nullptr) return nullptr;
  if (!m_tree) m_tree = std::make_unique<AccessibleTree>(*m_model, m_options);
  return m_tree.get();
}

IAccessible* AccessibilityBridge::StandardClient() {
  if (!m_standardClient && m_window != nullptr) {
    ph::sys::CreateStdAccessibleObject(m_window, OBJID_CLIENT, __uuidof(IAccessible),
                                      m_standardClient.put_void());
  }
  return m_standardClient.get();
}

bool AccessibilityBridge::HasKeyboardFocus() const {
  const HWND focus = ::GetFocus();
  return m_window != nullptr && focus != nullptr &&
         (focus == m_window || ::IsChild(m_window, focus));
}

void AccessibilityBridge::TakeFocusOf(CControlUI* control) {
  if (m_takeFocus != nullptr) m_takeFocus(m_context, control);
}

bool AccessibilityBridge::AnswerGetObject(WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (static_cast<LONG>(static_cast<DWORD>(lParam)) != OBJID_CLIENT) return false;
  if (m_window == nullptr || Tree() == nullptr || !OleaccAvailable()) return false;
  IAccessible* root = CreateAccessibleObject(shared_from_this(), AccessibleTree::kRoot);
  if (root == nullptr) return false;
  result = ph::sys::LresultFromObject(__uuidof(IAccessible), wParam, root);
  root->Release();
  return true;
}

void AccessibilityBridge::Raise(DWORD event, int node) {
  if (node < 0 || m_window == nullptr) return;
  ::NotifyWinEvent(event, m_window, OBJID_CLIENT, ChildId(node));
}

bool AccessibilityBridge::Listened(DWORD event) const {
  // Until a reader has asked for the window's objects it has nothing to resolve an event
  // against: the tree is not built for events alone.
  return m_model != nullptr && m_tree && ::IsWinEventHookInstalled(event);
}

void AccessibilityBridge::FocusMoved(CControlUI*) {
  if (!Listened(EVENT_OBJECT_FOCUS)) return;
  m_focusEventDue = true;
  PostWork();
}

void AccessibilityBridge::PageShown(CControlUI* page) {
  if (!Listened(EVENT_OBJECT_FOCUS) && !Listened(EVENT_SYSTEM_ALERT)) return;
  m_pageShown = page;
  m_focusEventDue = true;
  PostWork();
}

void AccessibilityBridge::Alert(CControlUI* control) {
  if (!Listened(EVENT_SYSTEM_ALERT)) return;
  m_alerted = control;
  PostWork();
}

int AccessibilityBridge::FocusNode() {
  AccessibleTree* tree = Tree();
  if (tree == nullptr) return -1;
  const CControlUI* focus = m_model->GetFocus();
  if (focus != nullptr && IsShown(*focus)) return tree->NodeOf(focus);
  const int page = tree->NodeOf(m_pageShown);
  if (page >= 0) {
    for (const int child : tree->Children(page)) {
      if ((tree->States(child) & accessible_state::kInvisible) == 0) return child;
    }
  }
  return AccessibleTree::kRoot;
}

void AccessibilityBridge::Changed(CControlUI* control, AccessibleChange change) {
  if (m_model == nullptr || !m_tree) return;
  DWORD event = 0;
  switch (change) {
    case AccessibleChange::State:
      event = EVENT_OBJECT_STATECHANGE;
      break;
    case AccessibleChange::Value:
      event = EVENT_OBJECT_VALUECHANGE;
      break;
    case AccessibleChange::Text:
      event = EVENT_OBJECT_NAMECHANGE;
      break;
    case AccessibleChange::Visibility:
      event = control->IsOwnVisible() ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE;
      break;
  }
  // An edit's text is its value.
  const bool mayBeValue = change == AccessibleChange::Text;
  if (!Listened(event) && !(mayBeValue && Listened(EVENT_OBJECT_VALUECHANGE))) return;
  AccessibleTree* tree = Tree();
  const int node = tree->NodeOf(control);
  if (node < 0) return;
  if (mayBeValue && tree->Role(node) == AccessibleRole::EditableText) {
    event = EVENT_OBJECT_VALUECHANGE;
  }
  Raise(event, node);
}

bool AccessibilityBridge::PostWork() {
  if (m_window == nullptr) return false;
  if (m_workPosted) return true;
  // The message carries nothing: what it does was queued by the window itself, so a copy
  // posted by anyone else does nothing.
  if (m_workMessage == 0) {
    m_workMessage = ::RegisterWindowMessageW(m_options.workMessageName.c_str());
  }
  if (m_workMessage == 0) return false;
  m_workPosted = ::PostMessageW(m_window, m_workMessage, 0, 0) != FALSE;
  return m_workPosted;
}

bool AccessibilityBridge::QueueDefaultAction(int node) {
  m_queuedActions.push_back(node);
  if (PostWork()) return true;
  m_queuedActions.pop_back();
  return false;
}

void AccessibilityBridge::WindowPainted() {
  if (m_painted) return;
  m_painted = true;
  // Screen readers say that they run; then the first request is answered from a warm start.
  BOOL screenReader = FALSE;
  if (!::SystemParametersInfoW(SPI_GETSCREENREADER, 0, &screenReader, 0) || !screenReader) return;
  m_prepareDue = true;
  PostWork();
}

void AccessibilityBridge::Prepare() {
  if (Tree() == nullptr || !OleaccAvailable()) return;
  // The first object handed to another process sets up the apartment's marshalling; done once
  // here with an object that nobody receives.
  ComPtr<IStream> stream;
  if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, stream.put()))) return;
  IAccessible* root = CreateAccessibleObject(shared_from_this(), AccessibleTree::kRoot);
  if (root == nullptr) return;
  if (SUCCEEDED(::CoMarshalInterface(stream.get(), __uuidof(IAccessible), root, MSHCTX_LOCAL,
                                     nullptr, MSHLFLAGS_NORMAL))) {
    const LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ::CoReleaseMarshalData(stream.get());
  }
  root->Release();
}

void AccessibilityBridge::RunPostedWork() {
  m_workPosted = false;
  // The bridge outlives the window for as long as this runs; an action may end the window.
  const std::shared_ptr<AccessibilityBridge> self = shared_from_this();
  if (m_prepareDue) {
    m_prepareDue = false;
    Prepare();
  }
  if (m_pageShown != nullptr && m_model != nullptr && Tree() != nullptr) {
    // The page's name (its heading) is spoken before the control that gets the focus.
    const int page = Tree()->NodeOf(m_pageShown);
    if (page >= 0 && IsShown(*m_pageShown)) Raise(EVENT_SYSTEM_ALERT, page);
  }
  if (m_alerted != nullptr && m_model != nullptr && Tree() != nullptr) {
    const int node = Tree()->NodeOf(m_alerted);
    if (node >= 0 && IsShown(*m_alerted)) Raise(EVENT_SYSTEM_ALERT, node);
  }
  m_alerted = nullptr;
  if (m_focusEventDue && m_model != nullptr) {
    m_focusEventDue = false;
    // Never a hidden control: one left on a page that has gone names nothing.
    if (HasKeyboardFocus()) Raise(EVENT_OBJECT_FOCUS, FocusNode());
  }
  m_pageShown = nullptr;
  std::vector<int> actions;
  actions.swap(m_queuedActions);
  const unsigned generation = m_generation;
  for (const int node : actions) {
    AccessibleTree* tree = Tree();
    if (tree == nullptr || m_generation != generation) return;
    tree->DoDefaultAction(node);
  }
}

}  // namespace kit
