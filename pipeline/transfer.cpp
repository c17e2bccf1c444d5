#include "pipeline/transfer.h"

#include <shlobj.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/clock.h"
#include "common/system_functions.h"
#include "common/system_handles.h"
#include "common/system_library.h"
#include "common/trace.h"
#include "pipeline/cache_folder.h"
#include "pipeline/file_digest.h"
#include "pipeline/hand_off.h"
#include "pipeline/launch_copy.h"
#include "pipeline/manifest.h"
#include "pipeline/manifest_rules.h"
#include "pipeline/messages.h"
#include "pipeline/transfer_rules.h"
#include "pipeline/trust.h"

namespace ph {

namespace {

constexpr DWORD kBlockBytes = 4096;
constexpr DWORD kHostChars = 256;
constexpr DWORD kUrlPathChars = 1024;
constexpr int kReusePosts = 50;  // values 0..50
constexpr std::uint32_t kReusePaceMs = 30;
constexpr DWORD kQueryContentLengthNumber = HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER;

constexpr DWORD kGiveUp = 1;

// Failures that the worker's own safety adds.
constexpr wchar_t kCacheRedirected[] = L"DownloadThread: Cache folder is redirected.\n";
constexpr wchar_t kCacheUnavailable[] = L"DownloadThread: Cache folder cannot be opened.\n";
constexpr wchar_t kNoLaunchFolder[] = L"DownloadThread: Cannot create the launch folder.\n";
constexpr wchar_t kOversize[] = L"DownloadThread: More data than announced.\n";

DWORD GiveUp(const wchar_t* line) {
  TraceText(line);
  return kGiveUp;
}

// A redirect that is not followed is the server's answer: its status ends the pipeline.
DWORD RefusedRedirect(HWND window, const wchar_t* line, const AddressRequest& request) {
  TraceText(line);
  PostPipelineFailure(window, PipelineFailure::kHttpStatus, static_cast<LPARAM>(request.status));
  return kGiveUp;
}

void TraceInThreeCalls(const wchar_t* label, const std::wstring& value) {
  TraceText(label);
  TraceText(value.c_str());
  TraceText(L"\n");
}

constexpr DWORD kMaxLocationChars = 8192;

DWORD StatusOf(HINTERNET request) {
  DWORD status = 0;
  DWORD length = sizeof status;
  if (!sys::HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                           &length, nullptr)) {
    return 0;
  }
  return status;
}

// The Location header as sent, relative or not; empty when there is none or it is over-long.
std::wstring LocationOf(HINTERNET request) {
  DWORD bytes = 0;
  if (sys::HttpQueryInfoW(request, HTTP_QUERY_LOCATION, nullptr, &bytes, nullptr) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0 ||
      bytes > kMaxLocationChars * sizeof(wchar_t)) {
    return std::wstring();
  }
  std::wstring location(bytes / sizeof(wchar_t) + 1, L'\0');
  if (!sys::HttpQueryInfoW(request, HTTP_QUERY_LOCATION, location.data(), &bytes, nullptr)) {
    return std::wstring();
  }
  location.resize(std::min<std::size_t>(bytes / sizeof(wchar_t), location.size()));
  return location;
}

const wchar_t* RedirectRefusal(RedirectVerdict verdict) {
  switch (verdict) {
    case RedirectVerdict::kTooMany:
      return L"OpenAddress: More than 10 redirects, giving up.\n";
    case RedirectVerdict::kLoop:
      return L"OpenAddress: Redirect loop, giving up.\n";
    case RedirectVerdict::kDowngrade:
      return L"OpenAddress: Redirect from https to http refused.\n";
    default:
      return L"OpenAddress: Redirect without a usable Location.\n";
  }
}

// One request, no redirect followed.
AddressRequest OpenOnce(HINTERNET root, const std::wstring& url, const wchar_t* method,
                        const std::wstring& extraHeaders, DWORD flags) {
  AddressRequest opened;
  std::array<wchar_t, kHostChars> host = {};
  std::array<wchar_t, kUrlPathChars> urlPath = {};
  URL_COMPONENTSW parts = {};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host.data();
  parts.dwHostNameLength = kHostChars;
  parts.lpszUrlPath = urlPath.data();
  parts.dwUrlPathLength = kUrlPathChars;
  if (!sys::InternetCrackUrlW(url.c_str(), 0, 0, &parts)) {
    opened.failure = AddressRequest::Failure::kCrackUrl;
    return opened;
  }
  opened.connection.reset(sys::InternetConnectW(root, host.data(), parts.nPort, nullptr, nullptr,
                                                INTERNET_SERVICE_HTTP, 0, 0));
  if (!opened.connection) {
    opened.failure = AddressRequest::Failure::kConnect;
    return opened;
  }
  const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0;
  opened.request.reset(sys::HttpOpenRequestW(opened.connection.get(), method, urlPath.data(),
                                             nullptr, nullptr, nullptr,
                                             secure | flags | INTERNET_FLAG_NO_AUTO_REDIRECT, 0));
  const wchar_t* const headers = extraHeaders.empty() ? nullptr : extraHeaders.c_str();
  if (!opened.request ||
      !sys::HttpSendRequestW(opened.request.get(), headers,
                             static_cast<DWORD>(extraHeaders.size()), nullptr, 0)) {
    opened.failure = AddressRequest::Failure::kRequest;
  }
  return opened;
}

// The one signature check of the run, on the copy that will be started. A file that fails is
// deleted, cache and copy (the copy with its owner).
void VerifyAndHandOver(HWND window, std::unique_ptr<LaunchCopy> copy, HANDLE cached,
                       const std::optional<Sha256Digest>& digest) {
  if (copy->SealAndVerify(digest)) {
    PostDownloadComplete(window, copy->HandOver());
  } else {
    DeleteThrough(cached);
  }
}

enum class Reuse { kNotPossible, kDone, kGiveUp };

// A complete earlier download of this program's own: the bar runs through 0..50 at a visible
// pace and nothing moves over the network. Only the very file that an earlier run verified is
// reused (its address, size and SHA-256 as recorded); anything else is deleted and downloaded
// again, as a file of the wrong size is.
Reuse TryReuse(HWND window, const CacheFolder& cache, const std::wstring& fileName,
               const std::wstring& url, const std::optional<Sha256Digest>& expectedDigest,
               DWORD remoteSize) {
  if (remoteSize == 0) return Reuse::kNotPossible;
  // Writers shut out from here on: what is hashed is what is copied.
  const CheckedFile earlier = cache.Open(fileName, GENERIC_READ | DELETE, FILE_SHARE_READ);
  if (earlier.placement == Placement::kRedirected) {
    TraceText(kCacheRedirected);
    return Reuse::kGiveUp;
  }
  if (earlier.placement != Placement::kInside) return Reuse::kNotPossible;
  LARGE_INTEGER size = {};
  const bool sized = GetFileSizeEx(earlier.file.get(), &size) != FALSE;
  const std::uint64_t fileSize = static_cast<std::uint64_t>(size.QuadPart);
  const std::optional<VerifiedDownload> record = ReadVerifiedDownload();
  if (!sized || !MatchesRemoteSize(fileSize, remoteSize) || !record ||
      !RecordCovers(*record, url, fileSize)) {
    DeleteThrough(earlier.file.get());
    return Reuse::kNotPossible;
  }
  std::unique_ptr<LaunchCopy> copy = LaunchCopy::Create(fileName);
  if (!copy) {
    TraceText(kNoLaunchFolder);
    return Reuse::kGiveUp;
  }
  const std::optional<Sha256Digest> digest = copy->CopyFrom(earlier.file.get());
  if (!digest || *digest != record->sha256) {
    DeleteThrough(earlier.file.get());
    return Reuse::kNotPossible;
  }
  for (int percent = 0; percent <= kReusePosts; ++percent) {
    PostProgress(window, percent);
    Pause(kReusePaceMs);
  }
  VerifyAndHandOver(window, std::move(copy), earlier.file.get(), expectedDigest);
  return Reuse::kDone;
}

// The record of a fresh download: its SHA-256 is taken from the cached file on a thread of its
// own while the signature of the copy is checked, so that the check's time is not spent twice.
class BackgroundDigest {
 public:
  explicit BackgroundDigest(HANDLE cached) : m_cached(cached) {
    try {
      m_thread = std::thread([this] { m_digest = DigestFromStart(m_cached); });
    } catch (const std::system_error&) {
      m_digest = DigestFromStart(m_cached);
    }
  }
  ~BackgroundDigest() {
    if (m_thread.joinable()) m_thread.join();
  }
  std::optional<Sha256Digest> Get() {
    if (m_thread.joinable()) m_thread.join();
    return m_digest;
  }

 private:
  HANDLE m_cached;
  std::optional<Sha256Digest> m_digest;
  std::thread m_thread;
};

// The transfer: the file in the cache and the launch copy beside it, written block by block;
// then the one check of the copy and the hand-over. Both internet handles close after the last
// block.
DWORD Transfer(HWND window, const CacheFolder& cache, const std::wstring& fileName,
               const std::wstring& url, const std::optional<Sha256Digest>& expectedDigest,
               DWORD remoteSize, InternetHandle root, AddressRequest transfer) {
  // No sharing: nothing else can open the file while it is being written, or until the copy
  // has been verified.
  const CheckedFile file = cache.Create(fileName);
  if (file.placement == Placement::kRedirected) return GiveUp(kCacheRedirected);
  if (file.placement != Placement::kInside) return GiveUp(L"DownloadThread: CreateFile failed.\n");
  // The launch copy is written beside the cached file, block by block.
  std::unique_ptr<LaunchCopy> copy = LaunchCopy::Create(fileName);
  if (!copy) {
    DeleteThrough(file.file.get());
    return GiveUp(kNoLaunchFolder);
  }

  std::array<char, kBlockBytes> block;
  std::uint64_t received = 0;
  bool transferOk = true;
  bool oversize = false;
  for (;;) {
    DWORD read = 0;
    // A failed read is not told apart from the end: the size or the signature catches it.
    if (!sys::InternetReadFile(transfer.request.get(), block.data(), kBlockBytes, &read) ||
        read == 0) {
      break;
    }
    if (ExceedsAnnouncedSize(received, read, remoteSize)) {
      oversize = true;
      break;
    }
    DWORD written = 0;
    if (!WriteFile(file.file.get(), block.data(), read, &written, nullptr) || written != read ||
        !copy->Append(block.data(), read)) {
      transferOk = false;
      break;
    }
    received += read;
    PostProgress(window, DownloadPercent(received, remoteSize));
  }
  transfer.request.reset();
  transfer.connection.reset();
  root.reset();

  if (oversize) TraceText(kOversize);
  if (!oversize && IsTransferComplete(transferOk, remoteSize, received)) {
    BackgroundDigest digest(file.file.get());
    if (copy->SealAndVerify(expectedDigest)) {
      // The full setup can start at once; the record follows when the digest is ready (a run
      // that ends before has no record, and the next run downloads again).
      PostDownloadComplete(window, copy->HandOver());
      if (const std::optional<Sha256Digest> sha256 = digest.Get()) {
        WriteVerifiedDownload(VerifiedDownload{url, received, *sha256});
      }
    } else {
      digest.Get();
      DeleteThrough(file.file.get());
    }
  } else {
    DeleteThrough(file.file.get());
  }
  return transferOk ? 0 : 1;
}

struct RunEnd {
  ~RunEnd() { EndPipelineRun(); }
};

DWORD Download(HWND window, const std::wstring& url,
               const std::optional<Sha256Digest>& expectedDigest) {
  if (url.empty()) return GiveUp(L"DownloadThread: Download URL is empty.\n");
  TraceInThreeCalls(L"DownloadThread: Dynamic URL = ", url);

  InternetHandle root(sys::InternetOpenW(L"DuiLib Download", INTERNET_OPEN_TYPE_PRECONFIG,
                                         nullptr, nullptr, 0));
  if (!root) return GiveUp(L"DownloadThread: InternetOpen failed.\n");

  const std::wstring fileName = FileNameFromAddress(url);
  TraceInThreeCalls(L"DownloadThread: File name extracted: ", fileName);
  if (!IsPlainFileName(fileName)) {
    TraceText(L"DownloadThread: File name is not a plain file name.\n");
    PostPipelineFailure(window, PipelineFailure::kBadFileName);
    return kGiveUp;
  }

  std::array<wchar_t, MAX_PATH> appData = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT,
                              appData.data()))) {
    return GiveUp(L"DownloadThread: SHGetFolderPath failed.\n");
  }
  appData.back() = L'\0';
  const CacheFolder cache = CacheFolder::Prepare(appData.data());
  if (cache.state() == CacheFolder::State::kRedirected) return GiveUp(kCacheRedirected);
  if (cache.state() != CacheFolder::State::kReady) return GiveUp(kCacheUnavailable);

  DWORD remoteSize = 0;
  {
    const AddressRequest sizeRequest = OpenAddress(root.get(), url, L"HEAD", std::wstring(), 0);
    switch (sizeRequest.failure) {
      case AddressRequest::Failure::kNone:
        break;
      case AddressRequest::Failure::kCrackUrl:
        return GiveUp(L"DownloadThread: InternetCrackUrl failed.\n");
      case AddressRequest::Failure::kConnect:
        return GiveUp(L"DownloadThread: InternetConnect failed.\n");
      case AddressRequest::Failure::kRequest:
        return GiveUp(L"DownloadThread: HEAD request failed.\n");
      case AddressRequest::Failure::kRedirect:
        return RefusedRedirect(window, L"DownloadThread: HEAD request failed.\n", sizeRequest);
    }
    DWORD length = sizeof remoteSize;
    if (sys::HttpQueryInfoW(sizeRequest.request.get(), kQueryContentLengthNumber, &remoteSize,
                            &length, nullptr)) {
      TraceFormat(128, L"DownloadThread: Remote file size = %u bytes.\n", remoteSize);
    } else {
      remoteSize = 0;
    }
    // Request, then connection; the root stays for the transfer.
  }

  switch (TryReuse(window, cache, fileName, url, expectedDigest, remoteSize)) {
    case Reuse::kDone:
      return 0;
    case Reuse::kGiveUp:
      return kGiveUp;  // its line is written
    case Reuse::kNotPossible:
      break;
  }

  // Nothing of the transfer goes into WinINet's own cache: the file is stored once, here.
  AddressRequest transfer = OpenAddress(root.get(), url, L"GET", std::wstring(),
                                        INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE);
  if (transfer.failure == AddressRequest::Failure::kRedirect) {
    return RefusedRedirect(window, L"DownloadThread: InternetOpenUrl for GET failed.\n", transfer);
  }
  if (transfer.failure != AddressRequest::Failure::kNone) {
    return GiveUp(L"DownloadThread: InternetOpenUrl for GET failed.\n");
  }

  return Transfer(window, cache, fileName, url, expectedDigest, remoteSize, std::move(root),
                  std::move(transfer));
}

}  // namespace

AddressRequest OpenAddress(HINTERNET root, const std::wstring& url, const wchar_t* method,
                           const std::wstring& extraHeaders, DWORD flags) {
  std::vector<std::wstring> visited{url};
  for (;;) {
    AddressRequest opened = OpenOnce(root, visited.back(), method, extraHeaders, flags);
    if (opened.failure != AddressRequest::Failure::kNone) return opened;
    const DWORD status = StatusOf(opened.request.get());
    if (!IsRedirectStatus(status)) return opened;
    const RedirectStep step = NextRedirect(visited, LocationOf(opened.request.get()));
    if (step.verdict != RedirectVerdict::kFollow) {
      TraceText(RedirectRefusal(step.verdict));
      opened.failure = AddressRequest::Failure::kRedirect;
      opened.status = status;
      return opened;
    }
    visited.push_back(step.next);
  }
}

DWORD WINAPI DownloadThread(LPVOID parameter) {
  // The last worker of the run: the run ends with it, whichever way it returns.
  const RunEnd runEnd;
  const std::unique_ptr<DownloadRequest> request(static_cast<DownloadRequest*>(parameter));
  if (!request || !request->window) {
    TraceText(L"DownloadThread: Invalid parameter.\n");
    return 1;
  }
  LoadNetworkLibraries();  // a no-op after FetchJsonThread's
  const std::wstring url = request->url;
  return Download(request->window, url, request->sha256);
}

}  // namespace ph
