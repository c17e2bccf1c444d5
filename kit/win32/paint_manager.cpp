#include "kit/win32/paint_manager.h"

#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <vector>

#include "kit/core/controls/edit_ui.h"
#include "kit/core/focus_order.h"
#include "kit/core/high_contrast.h"
#include "kit/core/resource_store.h"
#include "kit/core/window_geometry.h"
#include "kit/core/window_model.h"
#include "kit/win32/accessibility_bridge.h"
#include "kit/win32/font_cache.h"
#include "kit/win32/handles.h"
#include "kit/win32/high_contrast_scheme.h"
#include "kit/win32/image_cache.h"
#include "kit/win32/native_edit.h"
#include "kit/win32/painter.h"
#include "kit/win32/shadow_window.h"
#include "kit/win32/window_impl_base.h"

namespace kit {
namespace {

HINSTANCE g_instance = nullptr;

}  // namespace

// What a window's paint manager holds and how it handles the window's messages.
struct CPaintManagerUI::Impl : IWindowHost {
  // Posted by a window to itself once its first frame is painted: then its shadow follows.
  static UINT ShadowStartMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"KitShadowStart");
    return message;
  }

  static Rect ClientRectOf(HWND window) {
    RECT rc{};
    ::GetClientRect(window, &rc);
    return Rect{rc.left, rc.top, rc.right, rc.bottom};
  }

  // The smallest rectangle holding both; an empty one counts as nothing.
  static Rect Bounding(const Rect& a, const Rect& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
  }

  static constexpr Rect kEverything{INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2};

  Impl() : images(ResourceStore::Process()) { model.SetHost(this); }
  // Accessible objects that clients still hold share the bridge and can outlive this Impl;
  // disconnecting keeps them from reaching the model once it is gone.
  ~Impl() override { accessibility->Disconnect(); }

  HWND window = nullptr;
  WindowModel model;
  ImageCache images;
  FontCache fonts;
  DibCanvas canvas;
  ShadowWindow shadow;
  NativeEdit edit;
  std::vector<IMessageFilterUI*> filters;
  bool trackingMouse = false;
  bool shadowStartPosted = false;
  // The part of the kept frame (the canvas) that no longer shows the model. A paint composes
  // only that part again; the rest of what it shows is the kept frame, as it is.
  Rect stale = kEverything;
  // The focus cue shows once the keyboard (or a screen reader) moved the focus, and hides
  // when the mouse does, so that clicking looks as it always did.
  bool focusCue = false;
  FocusCueColours cueColours;
  // The system's high-contrast scheme while it is on: the window is drawn in its colours.
  std::optional<SystemColours> highContrast;
  HighContrastOptions highContrastOptions;
  std::shared_ptr<AccessibilityBridge> accessibility =
      std::make_shared<AccessibilityBridge>(model, &TakeFocusFor, this);
  // Expires with the manager: input handlers check it after calling out to notifiers, which
  // may have destroyed the window and its manager.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  // Every manager bound to a window, for the pre-translation of the message loop.
  static std::vector<Impl*>& All() {
    // Bare pointers, not owners: Init adds one and Shutdown takes it out before the Impl is freed.
    static std::vector<Impl*> all;
    return all;
  }

  // --- IWindowHost ---
  void Invalidate(const Rect& rc) override {
    if (window == nullptr) return;
    stale = Bounding(stale, rc);
    const RECT r{rc.left, rc.top, rc.right, rc.bottom};
    ::InvalidateRect(window, &r, FALSE);
  }
  void LayoutNeeded() override { InvalidateAll(); }
  void InvalidateAll() {
    stale = kEverything;
    if (window != nullptr) ::InvalidateRect(window, nullptr, FALSE);
  }
  void FocusChanged(CControlUI* oldFocus, CControlUI* newFocus) override {
    if (edit.IsActive() && edit.Control() == oldFocus) {
      // Tab out of the edit box: the window takes the keyboard back before the box goes (its
      // losing the focus hands its text back).
      if (::GetFocus() == edit.GetHWND() && window != nullptr) ::SetFocus(window);
      if (edit.IsActive()) edit.End(true);
    }
    if (auto* target = dynamic_cast<CEditUI*>(newFocus)) {
      EnsureLayout();
      edit.Begin(window, *target, fonts.Get(model.ResolveFont(target->GetFont()), model.GetScale()));
    }
    InvalidateFocusCue(oldFocus);
    InvalidateFocusCue(newFocus);
    accessibility->FocusMoved(newFocus);
  }
  void AccessibleChanged(CControlUI* control, AccessibleChange change) override {
    accessibility->Changed(control, change);
  }
  void PageShown(CControlUI* page) override { accessibility->PageShown(page); }
  void SetCapture(bool capture) override {
    if (window == nullptr) return;
    if (capture) {
      ::SetCapture(window);
    } else if (::GetCapture() == window) {
      ::ReleaseCapture();
    }
  }

  static void TakeFocusFor(void* context, CControlUI* control) {
    // `context` is the Impl that was handed to the bridge together with this function.
    auto* self = static_cast<Impl*>(context);
    self->ShowFocusCue(true);
    self->model.SetFocus(control);
  }

  void InvalidateFocusCue(const CControlUI* control) {
    if (control == nullptr) return;
    const Rect cue = FocusCueRect(*control, model.GetScale());
    if (!cue.IsEmpty()) Invalidate(cue);
  }
  void ShowFocusCue(bool show) {
    if (show == focusCue) return;
    focusCue = show;
    InvalidateFocusCue(model.GetFocus());
  }
  // The focused control's ring, drawn over everything else.
  void AddFocusCue(PaintList& ops, const Rect& area) const {
    const CControlUI* focused = model.GetFocus();
    if (!focusCue || focused == nullptr) return;
    const std::optional<FocusCue> cue = FocusCueFor(*focused, model.GetScale(), cueColours);
    if (!cue) return;
    BorderOp ring;
    ring.rect = cue->rect;
    ring.width = cue->width;
    ring.argb = highContrast ? HighContrastCueColour(cue->onPlate, *highContrast) : cue->argb;
    ops.push_back(PaintOp{ring, Intersect(area, cue->clip), cue->rect, Size{}, focused});
  }

  // WM_SETTINGCHANGE comes for many settings: only a change of the scheme repaints.
  void ReadScheme() {
    std::optional<SystemColours> now = ReadHighContrastScheme();
    if (now == highContrast) return;
    highContrast = now;
    InvalidateAll();
  }

  void EnsureLayout() {
    if (window == nullptr) return;
    const Rect client = ClientRectOf(window);
    const Size size{client.Width(), client.Height()};
    if (model.IsLayoutNeeded() || size != model.GetClientSize()) {
      model.Layout(size.cx, size.cy);
      stale = kEverything;
    }
  }

  // The window's outline: rounded by the layout's `roundcorner`, except while maximised.
  void UpdateShape() {
    if (window == nullptr || !model.GetWindowAttributes().roundCorner) return;
    const Size round = model.GetRoundCorner();
    // A null region takes off an earlier one, so the window is a full rectangle again when it is
    // maximised or the rounding is zero.
    if (::IsZoomed(window) || round.cx <= 0 || round.cy <= 0) {
      ::SetWindowRgn(window, nullptr, TRUE);
      return;
    }
    RECT rc{};
    ::GetWindowRect(window, &rc);
    // Region coordinates start at the window's own corner, not the screen's. CreateRoundRectRgn
    // leaves out its right and bottom edge, hence the + 1: a window 300 wide passes 301.
    HRGN region = ::CreateRoundRectRgn(0, 0, rc.right - rc.left + 1, rc.bottom - rc.top + 1,
                                       round.cx, round.cy);
    // The system owns the region from here on.
    if (region != nullptr && !::SetWindowRgn(window, region, TRUE)) ::DeleteObject(region);
  }

  void Paint() {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(window, &ps);
    if (dc == nullptr) return;
    EnsureLayout();
    const Rect client = ClientRectOf(window);
    const Rect area =
        Intersect(Rect{ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom}, client);
    if (canvas.Width() != client.Width() || canvas.Height() != client.Height()) {
      stale = kEverything;
    }
    stale = Intersect(stale, client);
    if (!area.IsEmpty() && canvas.Resize(client.Width(), client.Height())) {
      // Uncovered or asked for again with nothing changed: the kept frame is shown as it is.
      const Rect changed = Intersect(area, stale);
      if (!changed.IsEmpty()) {
        PaintList ops = model.CollectPaint(changed);
        if (highContrast) ApplyHighContrast(ops, model, *highContrast, highContrastOptions);
        AddFocusCue(ops, changed);
        Painter(model, images, fonts).Paint(canvas, changed, ops);
        ::GdiFlush();
        // What lies outside this paint stays stale (kept whole when it reaches beyond).
        if (Intersect(stale, changed) == stale) stale = Rect{};
      }
      ::BitBlt(dc, area.left, area.top, area.Width(), area.Height(), canvas.Dc(), area.left,
               area.top, SRCCOPY);
    }
    ::EndPaint(window, &ps);
    if (shadow.IsPending() && !shadowStartPosted) {
      shadowStartPosted = ::PostMessageW(window, ShadowStartMessage(), 0, 0) != FALSE;
    }
    accessibility->WindowPainted();
  }

  // Enter or Escape in the edit box, or its losing the focus: the text goes back to the control
  // and the control gives up the focus it kept while the box was shown.
  void FinishEdit(bool whileBoxBusy) {
    CEditUI* control = edit.Control();
    if (control == nullptr) return;
    // Asked before the edit ends, because afterwards the box's handle is gone and there is nothing
    // left to compare with.
    const bool hadKeyboard = ::GetFocus() == edit.GetHWND();
    edit.End(true, whileBoxBusy);
    // The edit is already over here, so the FocusChanged that follows does not end it again. If
    // the focus has moved on to another control, that control keeps it.
    if (model.GetFocus() == control) model.SetFocus(nullptr);
    // The window takes the keyboard only from its own box; when the user has gone to another
    // window, the focus stays there.
    if (hadKeyboard && ::IsWindow(window)) ::SetFocus(window);
  }

  bool PreTranslate(const MSG& msg) {
    if (edit.IsActive() && msg.hwnd == edit.GetHWND() && msg.message == WM_KEYDOWN &&
        (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) {
      FinishEdit(false);
      // Enter in the edit box is Enter on no button: the window's main button, as in a
      // dialog. Escape only leaves the box.
      if (msg.wParam == VK_RETURN && (msg.lParam & (1 << 30)) == 0) model.OnKeyDown(Key::Enter);
      return true;
    }
    if (edit.IsActive() && msg.hwnd == edit.GetHWND() && msg.message == WM_KEYDOWN &&
        msg.wParam == VK_TAB) {
      // The edit keeps its own keys, but Tab moves on as it does everywhere else.
      ShowFocusCue(true);
      model.OnKeyDown(Key::Tab, ::GetKeyState(VK_SHIFT) < 0);
      return true;
    }
    const std::weak_ptr<bool> token = alive;
    const std::vector<IMessageFilterUI*> current = filters;
    for (IMessageFilterUI* filter : current) {
      if (token.expired()) return true;
      if (std::find(filters.begin(), filters.end(), filter) == filters.end()) continue;
      bool handled = false;
      filter->MessageHandler(msg.message, msg.wParam, msg.lParam, handled);
      if (handled) return true;
    }
    return false;
  }

  bool Handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    const std::weak_ptr<bool> token = alive;
    if (message == ShadowStartMessage()) {
      shadow.Start();
      result = 0;
      return true;
    }
    switch (message) {
      case WM_PAINT:
        Paint();
        result = 0;
        return true;
      case WM_ERASEBKGND:
        result = 1;
        return true;
      case WM_SYSCOLORCHANGE:
      case WM_SETTINGCHANGE:
      case WM_THEMECHANGED:
        // The scheme may have turned on or off, and colours the frame was composed with (the
        // focus cue's, the system's) may have changed: drawn anew, no restart.
        ReadScheme();
        InvalidateAll();
        return false;
      case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) {
          EnsureLayout();
          UpdateShape();
          ::InvalidateRect(window, nullptr, FALSE);
        }
        shadow.Update();
        return false;
      case WM_WINDOWPOSCHANGED: {
        // Painted before the system gets to show the window: it appears with its whole first
        // frame, never empty or in parts.
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (pos != nullptr && (pos->flags & SWP_SHOWWINDOW) != 0) ::UpdateWindow(window);
        shadow.Update();
        return false;
      }
      case WM_SHOWWINDOW:
        if (wParam == FALSE && shadow.GetHWND() != nullptr) ::ShowWindow(shadow.GetHWND(), SW_HIDE);
        return false;
      case WM_MOUSEMOVE: {
        if (!trackingMouse) {
          TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
          trackingMouse = ::TrackMouseEvent(&track) != FALSE;
        }
        EnsureLayout();
        model.OnMouseMove(Point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return false;
      }
      case WM_MOUSELEAVE:
        trackingMouse = false;
        if (::GetCapture() != window) model.OnMouseLeave();
        return false;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        ShowFocusCue(false);
        // Taking the keyboard focus ends an edit in progress (its box loses the focus).
        if (::GetFocus() != window) ::SetFocus(window);
        if (token.expired()) return true;
        EnsureLayout();
        model.OnLButtonDown(Point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return token.expired();
      case WM_LBUTTONUP:
        EnsureLayout();
        model.OnLButtonUp(Point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return token.expired();
      case WM_KEYDOWN:
        if (wParam == VK_SPACE || wParam == VK_RETURN) {
          // A key held down presses once.
          if ((lParam & (1 << 30)) != 0) return true;
          model.OnKeyDown(wParam == VK_SPACE ? Key::Space : Key::Enter);
          return token.expired();
        }
        if (wParam == VK_ESCAPE) {
          if ((lParam & (1 << 30)) != 0) return true;
          model.OnKeyDown(Key::Escape);
          return token.expired();
        }
        if (wParam == VK_TAB) {
          ShowFocusCue(true);
          model.OnKeyDown(Key::Tab, ::GetKeyState(VK_SHIFT) < 0);
          return token.expired();
        }
        return false;
      case WM_GETOBJECT:
        return accessibility->AnswerGetObject(wParam, lParam, result);
      case WM_CTLCOLOREDIT:
        if (edit.IsActive() && reinterpret_cast<HWND>(lParam) == edit.GetHWND()) {
          if (highContrast) {
            // The system's edit box in the scheme's colours, like the rest of the window.
            const HDC dc = reinterpret_cast<HDC>(wParam);
            ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
            ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
            result = reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
          } else {
            result = reinterpret_cast<LRESULT>(edit.OnCtlColor(reinterpret_cast<HDC>(wParam)));
          }
          return true;
        }
        return false;
      case WM_COMMAND:
        if (HIWORD(wParam) == EN_KILLFOCUS && edit.IsActive() &&
            reinterpret_cast<HWND>(lParam) == edit.GetHWND()) {
          FinishEdit(true);
          result = 0;
          return true;
        }
        return false;
      case WM_DESTROY:
        edit.End(true);
        shadow.Destroy();
        return false;
      default:
        if (accessibility->IsPostedWorkMessage(message)) {
          accessibility->RunPostedWork();
          result = 0;
          return true;
        }
        return false;
    }
  }
};

CPaintManagerUI::CPaintManagerUI() : m_impl(std::make_unique<Impl>()) {}

CPaintManagerUI::~CPaintManagerUI() { Shutdown(); }

void CPaintManagerUI::SetInstance(HINSTANCE instance) { g_instance = instance; }
HINSTANCE CPaintManagerUI::GetInstance() {
  return g_instance != nullptr ? g_instance : ::GetModuleHandleW(nullptr);
}
void CPaintManagerUI::SetResourceType(int) {}

bool CPaintManagerUI::SetResourceZip(const void* data, unsigned size, const wchar_t* password) {
  // Encrypted archives are not supported: such a registration is refused outright.
  if (password != nullptr && *password != L'\0') return false;
  return ResourceStore::Process().Register(data, size);
}

void CPaintManagerUI::MessageLoop() {
  MSG msg{};
  // GetMessageW returns 0 for WM_QUIT and -1 on failure; the test for > 0 leaves the loop on both.
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // The unqualified name is this class's own function, not the Win32 one called in the body.
    if (!TranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
}

bool CPaintManagerUI::TranslateMessage(const MSG* msg) {
  // Messages posted to the thread have no window and so belong to no manager.
  if (msg == nullptr || msg->hwnd == nullptr) return false;
  const std::vector<Impl*> managers = Impl::All();
  for (Impl* impl : managers) {
    const auto& all = Impl::All();
    if (std::find(all.begin(), all.end(), impl) == all.end()) continue;
    // IsChild takes in the edit box, so keys typed there reach the PreTranslate of the manager
    // that owns it.
    if (msg->hwnd == impl->window || ::IsChild(impl->window, msg->hwnd)) {
      return impl->PreTranslate(*msg);
    }
  }
  return false;
}

void CPaintManagerUI::Init(HWND window) {
  m_impl->window = window;
  m_impl->ReadScheme();
  m_impl->accessibility->Attach(window);
  auto& all = Impl::All();
  if (std::find(all.begin(), all.end(), m_impl.get()) == all.end()) all.push_back(m_impl.get());
}


bool CPaintManagerUI::LoadLayout(std::wstring_view skinFile) {
  // What refers to the old controls goes before the model replaces them: accessible nodes, the
  // edit's control pointer, and fonts, whose keys are addresses that a new layout could use again
  // for a different font. If the build fails, all this stays dropped.
  m_impl->accessibility->TreeChanged();
  // The text is not handed back, as the control it belongs to is about to be replaced.
  m_impl->edit.End(false);
  m_impl->fonts.Clear();
  m_impl->images.Clear();
  m_impl->shadow.Destroy();
  m_impl->shadowStartPosted = false;
  if (!m_impl->model.BuildFromLayout(ResourceStore::Process(), skinFile)) return false;
  const WindowAttributes& a = m_impl->model.GetWindowAttributes();
  if (a.showShadow && m_impl->window != nullptr) {
    m_impl->shadow.SetImageSource(&m_impl->images, m_impl->model.GetScale());
    m_impl->shadow.Configure(m_impl->window, a.shadowImage, a.shadowSize,
                             a.shadowCorner.value_or(Rect{}));
  }
  m_impl->UpdateShape();
  Invalidate();
  return true;
}

WindowModel& CPaintManagerUI::Model() { return m_impl->model; }
CControlUI* CPaintManagerUI::GetRoot() const { return m_impl->model.GetRoot(); }
CControlUI* CPaintManagerUI::FindControl(std::wstring_view name) const {
  return m_impl->model.FindControl(name);
}

bool CPaintManagerUI::MessageHandler(UINT message, WPARAM wParam, LPARAM lParam,
                                     LRESULT& result) {
  // Before Init and after Shutdown no message is handled here.
  if (m_impl->window == nullptr) return false;
  return m_impl->Handle(message, wParam, lParam, result);
}

void CPaintManagerUI::SetDPI(int dpi) {
  // The scale is a percentage, rounded to the nearest: 96 DPI gives 100, 120 gives 125, 144 gives
  // 150 and 100 gives 104.
  const int scale = ::MulDiv(dpi, 100, 96);
  Impl& impl = *m_impl;
  const int oldScale = impl.model.GetScale();
  // The scale already in use: fonts, images, size and layout are all still right.
  if (scale < 1 || scale == oldScale) return;
  // The edit box carries the old font: its text goes back first.
  impl.FinishEdit(false);
  impl.model.SetScale(scale);
  impl.fonts.Clear();
  impl.images.Clear();
  impl.shadow.SetImageSource(&impl.images, scale);
  // A maximised window keeps the size the monitor gives it, and a manager without a window just
  // takes on the new scale.
  if (impl.window != nullptr && !::IsZoomed(impl.window)) {
    RECT rc{};
    ::GetWindowRect(impl.window, &rc);
    // Worked out from the present size, not the layout's, so a window the user has resized keeps
    // its proportions. The top left corner stays where it is.
    const Size size = RescaleSize(Size{rc.right - rc.left, rc.bottom - rc.top}, oldScale, scale);
    ::SetWindowPos(impl.window, nullptr, rc.left, rc.top, size.cx, size.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
  impl.UpdateShape();
  impl.shadow.Update(true);
  impl.model.NeedUpdate();
}

int CPaintManagerUI::GetScale() const { return m_impl->model.GetScale(); }

void CPaintManagerUI::Invalidate() { m_impl->InvalidateAll(); }
void CPaintManagerUI::Invalidate(const RECT& rc) {
  m_impl->Invalidate(Rect{rc.left, rc.top, rc.right, rc.bottom});
}

void CPaintManagerUI::SetKeyButtons(KeyButtons buttons) {
  m_impl->model.SetKeyButtons(std::move(buttons));
}

void CPaintManagerUI::SetHighContrastOptions(HighContrastOptions options) {
  m_impl->highContrastOptions = std::move(options);
  Invalidate();
}

void CPaintManagerUI::SetFocusCueColours(FocusCueColours colours) {
  m_impl->cueColours = colours;
  m_impl->InvalidateFocusCue(m_impl->model.GetFocus());
}

void CPaintManagerUI::FocusForKeyboard(CControlUI* control) {
  m_impl->ShowFocusCue(true);
  m_impl->model.SetFocus(control);
}

void CPaintManagerUI::Announce(CControlUI* control) { m_impl->accessibility->Alert(control); }

void CPaintManagerUI::AddNotifier(INotifyUI* notifier) { m_impl->model.AddNotifier(notifier); }
void CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) {
  m_impl->model.RemoveNotifier(notifier);
}

void CPaintManagerUI::AddMessageFilter(IMessageFilterUI* filter) {
  auto& f = m_impl->filters;
  // Null and repeated filters are ignored. Filters are not owned, so each has to be removed before
  // it is deleted.
  if (filter != nullptr && std::find(f.begin(), f.end(), filter) == f.end()) f.push_back(filter);
}
void CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) {
  auto& f = m_impl->filters;
  f.erase(std::remove(f.begin(), f.end(), filter), f.end());
}

void CPaintManagerUI::EnsureLayout() { m_impl->EnsureLayout(); }

// Runs from the destructor and may have run before, so each step tolerates being repeated. The
// manager leaves the list first, which hides it from the message loop, and the window is forgotten
// last, since ending the edit still repaints through it.
void CPaintManagerUI::Shutdown() {
  Impl& impl = *m_impl;
  auto& all = Impl::All();
  all.erase(std::remove(all.begin(), all.end(), &impl), all.end());
  impl.filters.clear();
  impl.edit.End(false);
  impl.shadow.Destroy();
  impl.accessibility->Disconnect();
  impl.window = nullptr;
}

void CPaintManagerUI::SetAccessibility(AccessibleOptions options) {
  m_impl->accessibility->SetOptions(std::move(options));
}

}  // namespace kit
