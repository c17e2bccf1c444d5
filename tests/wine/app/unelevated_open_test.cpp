// The agreement links' route under Wine: an elevated token with a linked one, as with UAC on, so
// the desktop's shell opens the address and starts the https handler (a recorder, app_probe
// record) as Explorer's child; without a way to that shell, nothing is started.
#include "app/unelevated_open.h"

#include <windows.h>
#include <exdisp.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "tests/wine/location/trace_capture.h"

namespace {

// Explorer reads the 64-bit view of the machine's classes (Wine's HKCR shows no user classes).
constexpr wchar_t kHttpsCommand[] = L"Software\\Classes\\https\\shell\\open\\command";
constexpr REGSAM kView = KEY_WOW64_64KEY;
constexpr wchar_t kAddress[] = L"https://localhost:9/useragreement.html";

// Puts the recorder in as the https handler and the previous handler back afterwards.
class RecorderHandler {
 public:
  explicit RecorderHandler(const std::wstring& record) : m_record(record) {
    DeleteFileW(record.c_str());
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kHttpsCommand, 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE | kView, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
      return;
    }
    wchar_t saved[1024] = {};
    DWORD size = sizeof(saved) - sizeof(wchar_t);
    m_hadValue = RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(saved),
                                  &size) == ERROR_SUCCESS;
    m_saved = saved;
    const std::wstring command = L"\"" + apptest::OwnFolder() + apptest::kProbe +
                                 L"\" record \"" + record + L"\" \"%1\"";
    m_set = Set(key, command);
    RegCloseKey(key);
  }
  ~RecorderHandler() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kHttpsCommand, 0, KEY_SET_VALUE | kView, &key) ==
        ERROR_SUCCESS) {
      if (m_hadValue) {
        Set(key, m_saved);
      } else {
        RegDeleteValueW(key, nullptr);
      }
      RegCloseKey(key);
    }
    DeleteFileW(m_record.c_str());
  }
  RecorderHandler(const RecorderHandler&) = delete;
  RecorderHandler& operator=(const RecorderHandler&) = delete;
  bool IsSet() const { return m_set; }

  // The recorder's lines once it has written one, or nothing after the timeout.
  std::string WaitForRecord(DWORD timeoutMs) const {
    for (DWORD waited = 0; waited <= timeoutMs; waited += 100) {
      const HANDLE file = CreateFileW(m_record.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        char bytes[4096];
        DWORD read = 0;
        const BOOL ok = ReadFile(file, bytes, sizeof(bytes), &read, nullptr);
        CloseHandle(file);
        if (ok && read > 0) return std::string(bytes, read);
      }
      Sleep(100);
    }
    return std::string();
  }

 private:
  static bool Set(HKEY key, const std::wstring& value) {
    return RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) ==
           ERROR_SUCCESS;
  }

  std::wstring m_record;
  std::wstring m_saved;
  bool m_hadValue = false;
  bool m_set = false;
};

std::wstring RecordPath() { return apptest::OwnFolder() + L"unelevated-open-record.txt"; }

// Whether the desktop's folder view is in the shell's window list, as it is on a user's desktop
// long before any link is clicked. Wine's explorer puts it there once it has set the desktop
// up, which on a loaded machine can be after this test has started.
bool WaitForDesktopShell(DWORD timeoutMs) {
  for (DWORD waited = 0; waited <= timeoutMs; waited += 100) {
    IShellWindows* windows = nullptr;
    if (SUCCEEDED(CoCreateInstance(__uuidof(ShellWindows), nullptr, CLSCTX_LOCAL_SERVER,
                                   __uuidof(IShellWindows), reinterpret_cast<void**>(&windows)))) {
      VARIANT desktop = {};
      desktop.vt = VT_I4;
      desktop.lVal = CSIDL_DESKTOP;
      VARIANT root = {};
      long window = 0;
      IDispatch* found = nullptr;
      const HRESULT hr =
          windows->FindWindowSW(&desktop, &root, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, &found);
      if (found) found->Release();
      windows->Release();
      if (hr == S_OK) return true;
    }
    Sleep(100);
  }
  return false;
}

std::string Joined(const std::vector<std::wstring>& lines) {
  std::string text;
  for (const std::wstring& line : lines) text += std::string(line.begin(), line.end());
  return text;
}

TEST(UnelevatedOpen, WinesTokenIsElevatedWithALinkedOne) {
  EXPECT_EQ(ph::CurrentTokenKind(), ph::TokenKind::kFull);
}

TEST(UnelevatedOpen, TheDesktopShellStartsTheHandlerAsExplorersChild) {
  const RecorderHandler handler(RecordPath());
  ASSERT_TRUE(handler.IsSet());
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  ASSERT_TRUE(WaitForDesktopShell(60000)) << "no desktop shell in the prefix";
  ph_test::TraceCapture trace;
  ph::OpenUnelevated(L"open", kAddress);
  const std::string record = handler.WaitForRecord(30000);
  CoUninitialize();
  EXPECT_EQ(record, "https://localhost:9/useragreement.html\texplorer.exe\n");
  EXPECT_TRUE(trace.Lines().empty()) << Joined(trace.Lines());
}

// Without COM on the thread the shell's windows cannot be asked for: the route is not there,
// and the elevated ShellExecuteW must not stand in for it.
TEST(UnelevatedOpen, WithoutTheDesktopShellNothingIsStarted) {
  const RecorderHandler handler(RecordPath());
  ASSERT_TRUE(handler.IsSet());
  ph_test::TraceCapture trace;
  ph::OpenUnelevated(L"open", kAddress);
  EXPECT_EQ(handler.WaitForRecord(3000), "");
  ASSERT_EQ(trace.Lines().size(), 1u);
  EXPECT_EQ(trace.Lines()[0],
            L"OpenUnelevated: No desktop shell to open the link as the user (0x800401F0); "
            L"nothing is started.\n");
}

}  // namespace
