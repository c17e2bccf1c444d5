#include "kit/win32/accessible_object.h"

#include <new>
#include <string>

#include "common/system_functions.h"
#include "kit/core/accessibility.h"
#include "kit/core/controls/control_ui.h"
#include "kit/win32/accessibility_bridge.h"

namespace kit {
namespace {

LONG RoleConstant(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::Client:
      return ROLE_SYSTEM_CLIENT;
    case AccessibleRole::Dialog:
      return ROLE_SYSTEM_DIALOG;
    case AccessibleRole::Page:
      return ROLE_SYSTEM_PROPERTYPAGE;
    case AccessibleRole::PushButton:
      return ROLE_SYSTEM_PUSHBUTTON;
    case AccessibleRole::CheckButton:
      return ROLE_SYSTEM_CHECKBUTTON;
    case AccessibleRole::Link:
      return ROLE_SYSTEM_LINK;
    case AccessibleRole::EditableText:
      return ROLE_SYSTEM_TEXT;
    case AccessibleRole::StaticText:
      return ROLE_SYSTEM_STATICTEXT;
    case AccessibleRole::ProgressBar:
      return ROLE_SYSTEM_PROGRESSBAR;
  }
  // Reached only for a value without a case above. Leaving out a default lets the compiler warn
  // about a role that was forgotten.
  return ROLE_SYSTEM_CLIENT;
}

LONG StateConstant(unsigned states, AccessibleRole role, bool keyboardFocus) {
  using namespace accessible_state;
  LONG out = 0;
  // A node can be marked focused in the tree while another window has the keyboard, so both
  // conditions must hold.
  if (states & kFocused && keyboardFocus) out |= STATE_SYSTEM_FOCUSED;
  if (states & kFocusable) out |= STATE_SYSTEM_FOCUSABLE;
  if (states & kChecked) out |= STATE_SYSTEM_CHECKED;
  if (states & kUnavailable) out |= STATE_SYSTEM_UNAVAILABLE;
  if (states & kInvisible) out |= STATE_SYSTEM_INVISIBLE;
  // The states from here on follow from the role alone, not from the state bits.
  if (role == AccessibleRole::Link) out |= STATE_SYSTEM_LINKED;
  if (role == AccessibleRole::StaticText || role == AccessibleRole::ProgressBar) {
    out |= STATE_SYSTEM_READONLY;
  }
  return out;
}

// A text result: S_FALSE and no string when there is none.
HRESULT ReturnText(const std::wstring& text, BSTR* out) {
  if (text.empty()) return S_FALSE;
  *out = ph::sys::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

class AccessibleObject final : public IAccessible {
 public:
  // The generation is read through m_bridge because the parameter has been moved from by then.
  // This relies on m_bridge being declared before m_generation.
  AccessibleObject(std::shared_ptr<AccessibilityBridge> bridge, int node)
      : m_bridge(std::move(bridge)), m_node(node), m_generation(m_bridge->Generation()) {}

  // --- IUnknown ---
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all three.
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&m_refs)); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the members are gone after the delete.
    const LONG left = ::InterlockedDecrement(&m_refs);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // --- IDispatch: not offered ---
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // --- IAccessible ---
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (parent == nullptr) return E_POINTER;
    *parent = nullptr;
    AccessibleTree* tree = nullptr;
    if (const HRESULT hr = Live(tree); FAILED(hr)) return hr;
    // The root's parent lies outside the tree, so the system's client object is asked for it.
    if (m_node == AccessibleTree::kRoot) {
      IAccessible* standard = m_bridge->StandardClient();
      return standard != nullptr ? standard->get_accParent(parent) : S_FALSE;
    }
    *parent = Object(tree->Parent(m_node));
    return *parent != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    // Counts direct children only; deeper nodes are reached through a child's own object or by a
    // negative id.
    AccessibleTree* tree = nullptr;
    if (const HRESULT hr = Live(tree); FAILED(hr)) return hr;
    *count = static_cast<long>(tree->Children(m_node).size());
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    AccessibleTree* tree = nullptr;
    int node = -1;
    if (const HRESULT hr = Resolve(child, tree, node); FAILED(hr)) return hr;
    // CHILDID_SELF resolves to this object, which is not its own child.
    if (node == m_node) return E_INVALIDARG;
    *out = Object(node);
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = nullptr;
    AccessibleTree* tree = nullptr;
    int node = -1;
    if (const HRESULT hr = Resolve(child, tree, node); FAILED(hr)) return hr;
    if (node == AccessibleTree::kRoot) {
      // The window's title.
      IAccessible* standard = m_bridge->StandardClient();
      return standard != nullptr ? standard->get_accName(Self(), name) : S_FALSE;
    }
    return ReturnText(tree->Name(node), name);
  }

  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    AccessibleTree* tree = nullptr;
    int node = -1;
    if (const HRESULT hr = Resolve(child, tree, node); FAILED(hr)) return hr;
    const std::optional<std::wstring> text = tree->Value(node);
    if (!text) return DISP_E_MEMBERNOTFOUND;
    *value = ph::sys::SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    if (description == nullptr) return E_POINTER;
    *description = nullptr;
    AccessibleTree* tree = nullptr;
    int node = -1;
    if (const HRESULT hr = Resolve(child, tree, node); FAILED(hr)) return hr;
    return ReturnText(tree->Description(node), description);
  }

  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (role == nullptr) return E_POINTER;
    ph::sys::VariantInit(role);
    AccessibleTree* tree = nullptr;
    int node = -1;
    if (const HRESULT hr = Resolve(child, tree, node); FAILED(hr)) return hr;
    role->vt = VT_I4;
    role->lVal = RoleConstant(tree->Role(node));
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (state == nullptr) return E_POINTER;
    ph::sys::VariantInit(state);
    AccessibleTree* tree = nullptr;
    int node = -1;
    if (const HRESULT hr = Resolve(child, tree, node); FAILED(hr)) return hr;
    if (node == AccessibleTree::kRoot) {
      IAccessible* standard = m_bridge->StandardClient();
      if (standard != nullptr) return standard->get_accState(Self(), state);
      state->vt = VT_I4;
      state->lVal = STATE_SYSTEM_FOCUSABLE;
      return S_OK;
    }
    state->vt = VT_I4;
    state->lVal = StateConstant(tree->States(node), tree->Role(node), m_bridge->HasKeyboardFocus());
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override {
    // Cleared even though the call fails, so that a client which frees the string regardless frees
    // null.
    if (help != nullptr) *help = nullptr;
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
    if (file != nullptr) *file = nullptr;
    if (topic != nullptr) *topic = 0;
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override {
    if (shortcut != nullptr) *shortcut = nullptr;
    return DISP_E_MEMBERNOTFOUND;
  }

  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (focus == nullptr) return E_POINTER;
    ph::sys::VariantInit(focus);
    AccessibleTree* tree = nullptr;
    if (const HRESULT hr = Live(tree); FAILED(hr)) return hr;
    if (!m_bridge->HasKeyboardFocus()) return S_FALSE;
    const int focused = tree->NodeOf(m_bridge->Model()->GetFocus());
    if (focused < 0) {
      if (m_node != AccessibleTree::kRoot) return S_FALSE;
      focus->vt = VT_I4;
      focus->lVal = CHILDID_SELF;
      return S_OK;
    }
    return ReturnNode(tree, focused, focus);
  }

  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (selection == nullptr) return E_POINTER;
    ph::sys::VariantInit(selection);
    return S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (action == nullptr) return E_POINTER;
    *action = nullptr;
    AccessibleTree* tree = nullptr;
    int node = -1;
    if (const HRESULT hr = Resolve(child, tree, node); FAILED(hr)) return hr;
    const std::wstring text = tree->DefaultAction(node);
    // Tested here so that a missing action is reported as an error and not as the S_FALSE of
    // ReturnText().
    if (text.empty()) return DISP_E_MEMBERNOTFOUND;
    return ReturnText(text, action);
  }

  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    AccessibleTree* tree = nullptr;
    int node = -1;
    if (const HRESULT hr = Resolve(child, tree, node); FAILED(hr)) return hr;
    // An exact comparison: SELFLAG_TAKEFOCUS combined with another flag is refused as well.
    if (flags != SELFLAG_TAKEFOCUS) return E_INVALIDARG;
    if (!(tree->States(node) & accessible_state::kFocusable)) return DISP_E_MEMBERNOTFOUND;
    m_bridge->TakeFocusOf(tree->Control(node));
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) return E_POINTER;
    *left = *top = *width = *height = 0;
    AccessibleTree* tree = nullptr;
    int node = -1;
    if (const HRESULT hr = Resolve(child, tree, node); FAILED(hr)) return hr;
    // The tree works in client coordinates, and only the corner needs converting: with the client
    // area at (300, 200) on the screen, a node at (10, 20) is reported at (310, 220) with its size
    // unchanged.
    const Rect rc = tree->Location(node);
    POINT corner{rc.left, rc.top};
    ::ClientToScreen(m_bridge->Window(), &corner);
    *left = corner.x;
    *top = corner.y;
    *width = rc.Width();
    *height = rc.Height();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    if (end == nullptr) return E_POINTER;
    ph::sys::VariantInit(end);
    AccessibleTree* tree = nullptr;
    int node = -1;
    if (const HRESULT hr = Resolve(start, tree, node); FAILED(hr)) return hr;
    int target = -1;
    if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
      const std::vector<int>& children = tree->Children(node);
      if (!children.empty()) target = direction == NAVDIR_FIRSTCHILD ? children.front() : children.back();
    } else if (direction == NAVDIR_NEXT || direction == NAVDIR_PREVIOUS) {
      if (node == AccessibleTree::kRoot) {
        // The window's siblings are the system's to find.
        IAccessible* standard = m_bridge->StandardClient();
        return standard != nullptr ? standard->accNavigate(direction, start, end) : S_FALSE;
      }
      const std::vector<int>& siblings = tree->Children(tree->Parent(node));
      for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i] != node) continue;
        if (direction == NAVDIR_NEXT && i + 1 < siblings.size()) target = siblings[i + 1];
        if (direction == NAVDIR_PREVIOUS && i > 0) target = siblings[i - 1];
      }
    } else {
      return E_NOTIMPL;
    }
    if (target < 0) return S_FALSE;
    end->vt = VT_DISPATCH;
    end->pdispVal = Object(target);
    return end->pdispVal != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override {
    if (hit == nullptr) return E_POINTER;
    ph::sys::VariantInit(hit);
    AccessibleTree* tree = nullptr;
    if (const HRESULT hr = Live(tree); FAILED(hr)) return hr;
    POINT pt{x, y};
    ::ScreenToClient(m_bridge->Window(), &pt);
    if (!tree->Location(m_node).Contains(Point{pt.x, pt.y})) return S_FALSE;
    const int node = tree->NodeAt(Point{pt.x, pt.y});
    if (!IsWithin(tree, node)) {
      hit->vt = VT_I4;
      hit->lVal = CHILDID_SELF;
      return S_OK;
    }
    return ReturnNode(tree, node, hit);
  }

  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    AccessibleTree* tree = nullptr;
    int node = -1;
    if (const HRESULT hr = Resolve(child, tree, node); FAILED(hr)) return hr;
    // A node without an action and one whose action cannot run at present are told apart:
    // DISP_E_MEMBERNOTFOUND for the first, E_FAIL for the second.
    if (tree->DefaultAction(node).empty()) return DISP_E_MEMBERNOTFOUND;
    if (!tree->CanDoDefaultAction(node)) return E_FAIL;
    // S_OK means queued, not done. The bridge runs the action from a posted message and drops it
    // if the tree is rebuilt first.
    return m_bridge->QueueDefaultAction(node) ? S_OK : CO_E_OBJNOTCONNECTED;
  }

  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  // Private, so that only Release() can destroy the object; it cannot be placed on the stack or
  // deleted by a holder.
  ~AccessibleObject() = default;

  static VARIANT Self() {
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
  }

  // The new object carries one reference, which passes to the caller. Two requests for the same
  // node give two separate objects.
  IDispatch* Object(int node) const { return CreateAccessibleObject(m_bridge, node); }

  // The tree, while this object still names a node of it.
  HRESULT Live(AccessibleTree*& tree) const {
    // Tree() may build the tree here. The generation is compared as well as the node number,
    // because after a rebuild the same number can name another control: an object made in
    // generation 1 stops answering once TreeChanged() has moved the bridge to 2.
    tree = m_bridge->Tree();
    if (tree == nullptr || m_bridge->Generation() != m_generation || !tree->IsNode(m_node)) {
      return CO_E_OBJNOTCONNECTED;
    }
    return S_OK;
  }

  // CHILDID_SELF, a child's position (1-based) or a WinEvent child id (negative).
  HRESULT Resolve(const VARIANT& child, AccessibleTree*& tree, int& node) const {
    if (const HRESULT hr = Live(tree); FAILED(hr)) return hr;
    if (child.vt != VT_I4) return E_INVALIDARG;
    const LONG id = child.lVal;
    if (id == CHILDID_SELF) {
      node = m_node;
      return S_OK;
    }
    const std::vector<int>& children = tree->Children(m_node);
    // With children 4 and 7, id 2 gives node 7 and id 3 is refused.
    if (id > 0 && static_cast<size_t>(id) <= children.size()) {
      node = children[static_cast<size_t>(id) - 1];
      return S_OK;
    }
    // A negative id may name a node at any depth below this one: -9 gives node 9 if its chain of
    // parents leads here. The lowest LONG is excluded first because negating it would overflow.
    // This object's own number is refused in this form; it is addressed as CHILDID_SELF.
    if (id < 0 && id != -2147483647 - 1 && tree->IsNode(-id) && IsWithin(tree, -id)) {
      node = -id;
      return S_OK;
    }
    return E_INVALIDARG;
  }

  // Whether `node` lies below this object.
  bool IsWithin(const AccessibleTree* tree, int node) const {
    // Climbs from the node through its parents until it meets this object or a negative index.
    // Starting at this object itself gives false, as a node is not below itself.
    for (int n = node; n >= 0; n = tree->Parent(n)) {
      if (n == m_node) return n != node;
    }
    return false;
  }

  HRESULT ReturnNode(const AccessibleTree* tree, int node, VARIANT* out) const {
    // The object names itself by CHILDID_SELF rather than by a second object, and a node below it
    // by a new object. A node elsewhere in the tree gives S_FALSE and leaves the VARIANT empty.
    if (node == m_node) {
      out->vt = VT_I4;
      out->lVal = CHILDID_SELF;
      return S_OK;
    }
    if (!IsWithin(tree, node)) return S_FALSE;
    out->vt = VT_DISPATCH;
    out->pdispVal = Object(node);
    return out->pdispVal != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  // Starts at 1 for the creator, so CreateAccessibleObject() needs no AddRef() and its caller must
  // release the result.
  LONG m_refs = 1;
  std::shared_ptr<AccessibilityBridge> m_bridge;
  int m_node;
  unsigned m_generation;
};

}  // namespace

IAccessible* CreateAccessibleObject(std::shared_ptr<AccessibilityBridge> bridge, int node) {
  // When memory runs out this gives nullptr instead of throwing, as an exception must not cross a
  // COM call; the methods above turn it into E_OUTOFMEMORY.
  return new (std::nothrow) AccessibleObject(std::move(bridge), node);
}

}  // namespace kit
