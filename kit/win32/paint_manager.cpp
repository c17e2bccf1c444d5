#include "kit/win32/paint_manager.h"

#include <algorithm>

#include "kit/core/resource_store.h"
#include "kit/core/window_geometry.h"
#include "kit/win32/paint_manager_impl.h"

namespace kit {
namespace {

HINSTANCE g_instance = nullptr;
int g_resourceType = UILIB_FILE;

}  // namespace

CPaintManagerUI::CPaintManagerUI() : m_impl(std::make_unique<Impl>()) {}

CPaintManagerUI::~CPaintManagerUI() { Shutdown(); }

void CPaintManagerUI::SetInstance(HINSTANCE instance) { g_instance = instance; }
HINSTANCE CPaintManagerUI::GetInstance() {
  return g_instance != nullptr ? g_instance : ::GetModuleHandleW(nullptr);
}
void CPaintManagerUI::SetResourceType(int type) { g_resourceType = type; }
int CPaintManagerUI::GetResourceType() { return g_resourceType; }

bool CPaintManagerUI::SetResourceZip(const void* data, unsigned size, const wchar_t* password) {
  // Encrypted archives are not supported: such a registration is refused outright.
  if (password != nullptr && *password != L'\0') return false;
  return ResourceStore::Process().Register(data, size);
}

void CPaintManagerUI::MessageLoop() {
  MSG msg{};
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!TranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
}

bool CPaintManagerUI::TranslateMessage(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == nullptr) return false;
  const std::vector<Impl*> managers = Impl::All();
  for (Impl* impl : managers) {
    const auto& all = Impl::All();
    if (std::find(all.begin(), all.end(), impl) == all.end()) continue;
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

HWND CPaintManagerUI::GetPaintWindow() const { return m_impl->window; }

bool CPaintManagerUI::LoadLayout(std::wstring_view skinFile) {
  m_impl->accessibility->TreeChanged();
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
  if (m_impl->window == nullptr) return false;
  return m_impl->Handle(message, wParam, lParam, result);
}

void CPaintManagerUI::SetDPI(int dpi) {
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
  if (impl.window != nullptr && !::IsZoomed(impl.window)) {
    RECT rc{};
    ::GetWindowRect(impl.window, &rc);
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
  if (filter != nullptr && std::find(f.begin(), f.end(), filter) == f.end()) f.push_back(filter);
}
void CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) {
  auto& f = m_impl->filters;
  f.erase(std::remove(f.begin(), f.end(), filter), f.end());
}

void CPaintManagerUI::EnsureLayout() { m_impl->EnsureLayout(); }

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
