// tracecap: runs a program as its debugger and writes every debug string it sends
// (OutputDebugString) to stdout as UTF-8, byte for byte, one flush per string. Exits with the
// program's exit code. Tests read program behaviour from these lines.
//
//   tracecap [--timeout S] [--out FILE] program.exe [args...]
//
// Diagnostics go to stderr only, so stdout holds nothing but the program's own strings.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "kit/core/text.h"

namespace {

constexpr int kUsageExit = 250;
constexpr int kStartExit = 251;
constexpr int kTimeoutExit = 252;
constexpr int kDebugLoopExit = 253;
// Debug strings longer than this are cut; OutputDebugString itself sends far less.
constexpr DWORD kMaxStringBytes = 1u << 20;

struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  explicit Handle(HANDLE value) : h(value) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

// Quotes one argument so that CommandLineToArgvW / the CRT give it back unchanged.
std::wstring QuoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  for (size_t i = 0;; ++i) {
    size_t slashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      ++i;
      ++slashes;
    }
    if (i == arg.size()) {
      out.append(slashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      out.append(slashes * 2 + 1, L'\\');
    } else {
      out.append(slashes, L'\\');
    }
    out.push_back(arg[i]);
  }
  out.push_back(L'"');
  return out;
}

// Reads the debug string of one OUTPUT_DEBUG_STRING_EVENT as UTF-16. Wine 8 delivers wide
// strings converted to the ANSI code page (fUnicode 0); Windows may deliver them wide.
bool ReadDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info, std::wstring* out) {
  const DWORD unit = info.fUnicode ? 2 : 1;
  DWORD length = info.nDebugStringLength;  // in characters, terminating null included
  if (length == 0 || info.lpDebugStringData == nullptr) return false;
  if (length * unit > kMaxStringBytes) length = kMaxStringBytes / unit;
  std::vector<char> bytes(static_cast<size_t>(length) * unit);
  SIZE_T read = 0;
  if (!ReadProcessMemory(process, info.lpDebugStringData, bytes.data(), bytes.size(), &read) ||
      read == 0) {
    return false;
  }
  if (info.fUnicode) {
    const wchar_t* text = reinterpret_cast<const wchar_t*>(bytes.data());
    size_t count = read / 2;
    size_t n = 0;
    while (n < count && text[n] != L'\0') ++n;
    out->assign(text, n);
    return true;
  }
  size_t n = 0;
  while (n < read && bytes[n] != '\0') ++n;
  if (n == 0) {
    out->clear();
    return true;
  }
  const int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(n), nullptr, 0);
  out->assign(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(n), &(*out)[0], size);
  return true;
}

struct Options {
  DWORD timeout_ms = INFINITE;
  std::wstring out_path;
  std::wstring command_line;
};

bool ParseOptions(int argc, wchar_t** argv, Options* options) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--timeout" && i + 1 < argc) {
      const double seconds = _wtof(argv[++i]);
      if (seconds <= 0) return false;
      options->timeout_ms = static_cast<DWORD>(seconds * 1000.0);
    } else if (arg == L"--out" && i + 1 < argc) {
      options->out_path = argv[++i];
    } else if (arg == L"--") {
      ++i;
      break;
    } else {
      break;
    }
  }
  if (i >= argc) return false;
  for (int j = i; j < argc; ++j) {
    if (j > i) options->command_line += L' ';
    options->command_line += QuoteArgument(argv[j]);
  }
  return true;
}

// Where the strings go: stdout in binary mode (no \r\n) and, with --out, a file as well.
class Sink {
 public:
  explicit Sink(const std::wstring& path) {
    _setmode(_fileno(stdout), _O_BINARY);
    if (!path.empty()) m_file = _wfopen(path.c_str(), L"wb");
  }
  ~Sink() {
    if (m_file) fclose(m_file);
  }
  bool ok(const std::wstring& path) const { return path.empty() || m_file != nullptr; }
  void Write(const std::string& bytes) {
    fwrite(bytes.data(), 1, bytes.size(), stdout);
    fflush(stdout);
    if (m_file) {
      fwrite(bytes.data(), 1, bytes.size(), m_file);
      fflush(m_file);
    }
  }

 private:
  FILE* m_file = nullptr;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    fwprintf(stderr, L"usage: tracecap [--timeout S] [--out FILE] program.exe [args...]\n");
    return kUsageExit;
  }
  Sink sink(options.out_path);
  if (!sink.ok(options.out_path)) {
    fwprintf(stderr, L"tracecap: cannot open %ls\n", options.out_path.c_str());
    return kUsageExit;
  }

  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  std::vector<wchar_t> command(options.command_line.begin(), options.command_line.end());
  command.push_back(L'\0');
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS,
                      nullptr, nullptr, &startup, &info)) {
    fwprintf(stderr, L"tracecap: cannot start %ls (error %lu)\n", options.command_line.c_str(),
             GetLastError());
    return kStartExit;
  }
  Handle process(info.hProcess);
  Handle thread(info.hThread);
  const ULONGLONG deadline =
      options.timeout_ms == INFINITE ? 0 : GetTickCount64() + options.timeout_ms;

  for (;;) {
    DWORD wait = INFINITE;
    if (deadline) {
      const ULONGLONG now = GetTickCount64();
      if (now >= deadline) {
        fwprintf(stderr, L"tracecap: timeout, terminating the program\n");
        TerminateProcess(process.h, kTimeoutExit);
        DebugActiveProcessStop(info.dwProcessId);
        return kTimeoutExit;
      }
      wait = static_cast<DWORD>(deadline - now);
    }
    DEBUG_EVENT event = {};
    if (!WaitForDebugEvent(&event, wait)) {
      if (GetLastError() == ERROR_SEM_TIMEOUT || deadline) continue;  // re-check the deadline
      fwprintf(stderr, L"tracecap: WaitForDebugEvent failed (error %lu)\n", GetLastError());
      return kDebugLoopExit;
    }
    DWORD status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
        break;
      case OUTPUT_DEBUG_STRING_EVENT: {
        std::wstring text;
        if (ReadDebugString(process.h, event.u.DebugString, &text)) sink.Write(kit::WideToUtf8(text));
        break;
      }
      case EXCEPTION_DEBUG_EVENT:
        // The program's own handlers decide; only the loader's breakpoint is ours to continue.
        if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
          status = DBG_EXCEPTION_NOT_HANDLED;
        }
        break;
      case EXIT_PROCESS_DEBUG_EVENT: {
        const DWORD code = event.u.ExitProcess.dwExitCode;
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
        return static_cast<int>(code);
      }
      default:
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
  }
}
