// A stand-in taskbar list: ITaskbarList3 over nothing, which appends one line per call to the
// file named by the environment variable PH_TASKBAR_LOG ("SetProgressState <hwnd> <flags>",
// "SetProgressValue <hwnd> <done> <total>", "HrInit"), flushed at once so that a test reads it
// while the caller runs.
#include <windows.h>
#include <shobjidl.h>

#include <cstdio>

namespace {

// Counts the TaskbarList objects alive. Constructor and destructor change it with interlocked
// calls, since COM clients may release from different threads, and DllCanUnloadNow reads it.
LONG g_objects = 0;

// Formats one line and appends it to the log file, opening and closing the file on each call so
// nothing stays in a buffer. When the variable is unset or its path does not fit, the call is
// dropped silently. The text must stay within 254 characters because n is used as an index; the
// longest line here, SetProgressValue with an 8-digit handle and two 20-digit numbers, takes 67.
void Log(const char* format, ...) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"PH_TASKBAR_LOG", path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  char line[256];
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(line, sizeof(line) - 1, format, args);
  va_end(args);
  if (n <= 0) return;
  // Append access without general write access puts each write at the current end of the file, and
  // the sharing flags let a reader keep it open meanwhile.
  const HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  // The line feed replaces the terminating null, so n + 1 bytes go out and no null reaches the
  // file.
  line[n] = '\n';
  DWORD written = 0;
  WriteFile(file, line, static_cast<DWORD>(n + 1), &written, nullptr);
  CloseHandle(file);
}

// Window handles carry only 32 significant bits even in 64-bit processes, so the narrowing loses
// nothing and the value suits %lx.
unsigned long Handle(HWND hwnd) { return static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(hwnd)); }

class TaskbarList final : public ITaskbarList3 {
 public:
  TaskbarList() { InterlockedIncrement(&g_objects); }
  ~TaskbarList() { InterlockedDecrement(&g_objects); }

  // The four interfaces form a single inheritance chain, so one pointer answers for each of them.
  // The reference added here belongs to the caller.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ITaskbarList || iid == IID_ITaskbarList2 ||
        iid == IID_ITaskbarList3) {
      *out = static_cast<ITaskbarList3*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because m_refs must not be read once the object has deleted
    // itself.
    const LONG left = InterlockedDecrement(&m_refs);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  HRESULT STDMETHODCALLTYPE HrInit() override {
    Log("HrInit");
    return S_OK;
  }
  // The tab and thumbnail calls succeed without a log line, so the log holds only HrInit and
  // progress calls.
  HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, WINBOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetProgressValue(HWND hwnd, ULONGLONG done, ULONGLONG total) override {
    Log("SetProgressValue %lx %llu %llu", Handle(hwnd), done, total);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetProgressState(HWND hwnd, TBPFLAG flags) override {
    Log("SetProgressState %lx %d", Handle(hwnd), static_cast<int>(flags));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return S_OK; }

 private:
  // Starts at one for the creator, which CreateInstance gives back.
  LONG m_refs = 1;
};

// Its one instance is a static object, so AddRef and Release return constants and QueryInterface
// hands out the pointer without counting.
class Factory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    // The new object holds one reference and a successful QueryInterface makes it two, so Release
    // leaves the caller's one. If the interface is refused, Release brings the count to zero and
    // deletes the object.
    TaskbarList* list = new TaskbarList();
    const HRESULT hr = list->QueryInterface(iid, out);
    list->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(WINBOOL) override { return S_OK; }
};

Factory g_factory;

}  // namespace

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (clsid != CLSID_TaskbarList) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(iid, out);
}

extern "C" HRESULT WINAPI DllCanUnloadNow() { return g_objects == 0 ? S_OK : S_FALSE; }
