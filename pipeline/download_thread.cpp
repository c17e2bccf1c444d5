#include "pipeline/download_thread.h"

#include <shlobj.h>

#include <array>
#include <memory>
#include <string>

#include "common/clock.h"
#include "common/system_functions.h"
#include "common/trace.h"
#include "pipeline/completion_post.h"
#include "pipeline/download_request.h"
#include "pipeline/download_rules.h"
#include "pipeline/setup_signature.h"
#include "pipeline/win_handles.h"

namespace ph {

namespace {

constexpr DWORD kBlockBytes = 4096;
constexpr DWORD kHostChars = 256;
constexpr DWORD kUrlPathChars = 1024;
constexpr int kReusePosts = 50;  // values 0..50
constexpr std::uint32_t kReusePaceMs = 30;
constexpr DWORD kQueryContentLengthNumber = HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER;

constexpr DWORD kGiveUp = 1;

DWORD GiveUp(const wchar_t* line) {
  TraceText(line);
  return kGiveUp;
}

void TraceInThreeCalls(const wchar_t* label, const std::wstring& value) {
  TraceText(label);
  TraceText(value.c_str());
  TraceText(L"\n");
}

void CreateFolderChain(const std::wstring& folder) {
  for (const std::wstring& level : FolderChain(folder)) CreateDirectoryW(level.c_str(), nullptr);
}

// Verified while the caller's own handle is closed; a file that fails is deleted at once.
void VerifyAndHandOver(HWND window, const std::wstring& filePath) {
  if (IsTrustedSetupAt(filePath)) {
    PostDownloadComplete(window, std::make_unique<std::wstring>(filePath));
  } else {
    DeleteFileW(filePath.c_str());
  }
}

enum class Reuse { kNotPossible, kDone };

// A complete earlier download: the bar runs through 0..50 at a visible pace, nothing moves over
// the network, and the file is verified before it is handed on.
Reuse TryReuse(HWND window, const std::wstring& filePath, DWORD remoteSize) {
  if (remoteSize == 0 || GetFileAttributesW(filePath.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return Reuse::kNotPossible;
  }
  FileHandle earlier(CreateFileW(filePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!earlier) {
    DeleteFileW(filePath.c_str());
    return Reuse::kNotPossible;
  }
  LARGE_INTEGER size = {};
  const bool sized = GetFileSizeEx(earlier.get(), &size) != FALSE;
  earlier.reset();
  if (!sized || !MatchesRemoteSize(static_cast<std::uint64_t>(size.QuadPart), remoteSize)) {
    DeleteFileW(filePath.c_str());
    return Reuse::kNotPossible;
  }
  for (int percent = 0; percent <= kReusePosts; ++percent) {
    PostProgress(window, percent);
    Pause(kReusePaceMs);
  }
  VerifyAndHandOver(window, filePath);
  return Reuse::kDone;
}

DWORD Download(HWND window, const std::wstring& url) {
  if (url.empty()) return GiveUp(L"DownloadThread: Download URL is empty.\n");
  TraceInThreeCalls(L"DownloadThread: Dynamic URL = ", url);

  InternetHandle root(sys::InternetOpenW(L"DuiLib Download", INTERNET_OPEN_TYPE_PRECONFIG,
                                         nullptr, nullptr, 0));
  if (!root) return GiveUp(L"DownloadThread: InternetOpen failed.\n");

  const std::wstring fileName = FileNameFromAddress(url);
  TraceInThreeCalls(L"DownloadThread: File name extracted: ", fileName);

  std::array<wchar_t, MAX_PATH> appData = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT,
                              appData.data()))) {
    return GiveUp(L"DownloadThread: SHGetFolderPath failed.\n");
  }
  appData.back() = L'\0';
  const std::wstring folder = CacheFolderFor(appData.data());
  CreateFolderChain(folder);
  const std::wstring filePath = folder + fileName;

  std::array<wchar_t, kHostChars> host = {};
  std::array<wchar_t, kUrlPathChars> urlPath = {};
  URL_COMPONENTSW parts = {};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host.data();
  parts.dwHostNameLength = kHostChars;
  parts.lpszUrlPath = urlPath.data();
  parts.dwUrlPathLength = kUrlPathChars;
  if (!sys::InternetCrackUrlW(url.c_str(), 0, 0, &parts)) {
    return GiveUp(L"DownloadThread: InternetCrackUrl failed.\n");
  }

  DWORD remoteSize = 0;
  {
    InternetHandle connection(sys::InternetConnectW(root.get(), host.data(), parts.nPort,
                                                    nullptr, nullptr, INTERNET_SERVICE_HTTP,
                                                    0, 0));
    if (!connection) return GiveUp(L"DownloadThread: InternetConnect failed.\n");
    const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0;
    InternetHandle sizeRequest(sys::HttpOpenRequestW(connection.get(), L"HEAD", urlPath.data(),
                                                     nullptr, nullptr, nullptr, secure, 0));
    if (!sizeRequest || !sys::HttpSendRequestW(sizeRequest.get(), nullptr, 0, nullptr, 0)) {
      return GiveUp(L"DownloadThread: HEAD request failed.\n");
    }
    DWORD length = sizeof remoteSize;
    if (sys::HttpQueryInfoW(sizeRequest.get(), kQueryContentLengthNumber, &remoteSize, &length,
                            nullptr)) {
      TraceFormat(128, L"DownloadThread: Remote file size = %u bytes.\n", remoteSize);
    } else {
      remoteSize = 0;
    }
    // Request, then connection; the root stays for the transfer.
  }

  if (TryReuse(window, filePath, remoteSize) == Reuse::kDone) return 0;

  InternetHandle transfer(sys::InternetOpenUrlW(root.get(), url.c_str(), nullptr, 0,
                                                INTERNET_FLAG_RELOAD, 0));
  if (!transfer) return GiveUp(L"DownloadThread: InternetOpenUrl for GET failed.\n");

  // No sharing: nothing else can open the file while it is being written.
  FileHandle file(CreateFileW(filePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return GiveUp(L"DownloadThread: CreateFile failed.\n");

  std::array<char, kBlockBytes> block;
  std::uint32_t received = 0;
  bool transferOk = true;
  for (;;) {
    DWORD read = 0;
    // A failed read is not told apart from the end: the size or the signature catches it.
    if (!sys::InternetReadFile(transfer.get(), block.data(), kBlockBytes, &read) || read == 0) {
      break;
    }
    DWORD written = 0;
    if (!WriteFile(file.get(), block.data(), read, &written, nullptr) || written != read) {
      transferOk = false;
      break;
    }
    received += read;
    PostProgress(window, DownloadPercent(received, remoteSize));
  }
  file.reset();
  transfer.reset();
  root.reset();

  if (IsTransferComplete(transferOk, remoteSize, received)) {
    VerifyAndHandOver(window, filePath);
  } else {
    DeleteFileW(filePath.c_str());
  }
  return transferOk ? 0 : 1;
}

}  // namespace

DWORD WINAPI DownloadThread(LPVOID parameter) {
  const std::unique_ptr<DownloadRequest> request(static_cast<DownloadRequest*>(parameter));
  if (!request || !request->window) {
    TraceText(L"DownloadThread: Invalid parameter.\n");
    return 1;
  }
  const std::wstring url = request->url;
  return Download(request->window, url);
}

}  // namespace ph
