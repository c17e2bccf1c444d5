// Opens the install folder picker in the given start folder and prints what it returns, as
// "result=<text>" in UTF-8 or "result-none", for a script that drives the dialog.
#include <windows.h>

#include <objbase.h>

#include <cstdio>
#include <string>

#include "location/folder_picker.h"

namespace {

std::string ToUtf8(const std::wstring& text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                        nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), bytes, nullptr,
                      nullptr);
  return utf8;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 3;
  std::printf("ready\n");
  std::fflush(stdout);
  const std::optional<std::wstring> picked = ph::BrowseInstallFolder(nullptr, argv[1]);
  if (picked) {
    std::printf("result=%s\n", ToUtf8(*picked).c_str());
  } else {
    std::printf("result-none\n");
  }
  std::fflush(stdout);
  CoUninitialize();
  return 0;
}
