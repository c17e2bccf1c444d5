#include "pipeline/transfer.h"

#include <array>
#include <memory>

#include "common/clock.h"
#include "common/system_functions.h"
#include "common/system_handles.h"
#include "common/system_library.h"
#include "common/trace.h"
#include "pipeline/cache_folder.h"
#include "pipeline/file_name_rules.h"
#include "pipeline/hand_off.h"
#include "pipeline/http_request.h"
#include "pipeline/launch_copy.h"
#include "pipeline/messages.h"
#include "pipeline/run_state.h"
#include "pipeline/transfer_rules.h"
#include "pipeline/transfer_sink.h"
#include "pipeline/trust.h"
#include "pipeline/watched_attempt.h"

namespace ph {

namespace {

constexpr int kReusePosts = 50;  // values 0..50
constexpr std::uint32_t kReusePaceMs = 30;
// The agent the vendor's server log tells the download by (the manifest's is another).
constexpr wchar_t kAgent[] = L"DuiLib Download";
constexpr RetryLabel kHeadRetry{L"DownloadThread", L"HEAD attempt"};
constexpr RetryLabel kGetRetry{L"DownloadThread", L"Attempt"};

// Failures that the worker's own safety adds.
constexpr wchar_t kCacheRedirected[] = L"DownloadThread: Cache folder is redirected.\n";
constexpr wchar_t kCacheUnavailable[] = L"DownloadThread: Cache folder cannot be opened.\n";
constexpr wchar_t kNoLaunchFolder[] = L"DownloadThread: Cannot create the launch folder.\n";
constexpr wchar_t kOversize[] = L"DownloadThread: More data than announced.\n";

// A label and a value of any length: the value is not cut to a formatting buffer.
void TraceUncut(const wchar_t* label, const std::wstring& value) {
  TraceText(label);
  TraceText(value.c_str());
  TraceText(L"\n");
}

WorkerEnd TracedFailure(const wchar_t* line, PipelineFailure failure, unsigned status = 0) {
  TraceText(line);
  return FailedWith(failure, status);
}

bool IsDiskFull(DWORD error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

// ---------------------------------------------------------------------------------------------
// The size query.

struct SizeAnswer {
  AddressRequest::Failure failure = AddressRequest::Failure::kNone;
  bool stalled = false;
  unsigned status = 0;
  std::optional<DWORD> size;
};

class SizeSink final : public AttemptSink {
 public:
  bool Answered(const AddressRequest& opened) override {
    m_answer.failure = opened.failure;
    m_answer.status = opened.status;  // also that of a redirect that was not followed
    if (opened.failure != AddressRequest::Failure::kNone) return false;
    if (AnnouncesSize(m_answer.status)) {
      m_answer.size = QueryContentLengthNumber(opened.request.get());
    }
    return false;
  }
  bool Received(const char*, DWORD) override { return false; }
  void ReadFailed() override {}

  SizeAnswer m_answer;
};

// HEAD, tried again like the transfer when no connection can be made or it stalls. A server
// that answers with an error announces no size.
SizeAnswer AskSize(HWND window, const std::wstring& url, InternetHandle root) {
  SizeAnswer answer;
  TryWhileTransient(window, kHeadRetry, [&](int) {
    SizeSink sink;
    AttemptRequest request;
    request.agent = kAgent;
    request.method = L"HEAD";
    const bool stalled =
        RunWatched(sink, url, std::move(request), std::move(root)) == Watch::kStalled;
    answer = stalled ? SizeAnswer() : sink.m_answer;
    answer.stalled = stalled;
    if (stalled) TraceStall(kHeadRetry);
    return stalled || (answer.failure != AddressRequest::Failure::kNone &&
                       answer.failure != AddressRequest::Failure::kCrackUrl &&
                       answer.failure != AddressRequest::Failure::kRedirect);
  });
  return answer;
}

// ---------------------------------------------------------------------------------------------
// How the file to check came: fetched now from `url` (recorded once verified), or reused.
struct Fetched {
  const std::wstring* url = nullptr;  // none: reused, already recorded
  std::uint64_t size = 0;
};

// The one signature check of the run, on the copy that will be started, and the hand-over. A
// file that fails is deleted, cache and copy (the copy with its owner).
bool VerifyAndHandOver(HWND window, std::unique_ptr<LaunchCopy> copy, HANDLE cached,
                       const std::optional<Sha256Digest>& expectedDigest,
                       const std::optional<Sha256Digest>& copiedDigest, Fetched fetched) {
  PostStage(window, PipelineStage::kVerifying);
  if (!copy->SealAndVerify(expectedDigest, copiedDigest)) {
    DeleteThrough(cached);
    return false;
  }
  if (fetched.url && copiedDigest) {
    WriteVerifiedDownload(VerifiedDownload{*fetched.url, fetched.size, *copiedDigest});
  }
  PostDownloadComplete(window, copy->HandOver());
  return true;
}

// What the cache holds for this address when the transfer begins.
struct EarlierFile {
  enum class Use { kNone, kReused, kResume, kEndsTheRun };
  Use use = Use::kNone;
  WorkerEnd end;             // kReused, kEndsTheRun
  CheckedFile file;          // kResume: held for writing, nobody else can open it
  std::uint64_t offset = 0;  // kResume: the bytes in it
  PartialDownload record;    // kResume
};

// Reuse for a complete earlier download of this program's own: the bar runs through 0..50 at
// a visible pace and nothing moves over the network. Only the very file that an earlier run
// verified is reused (its address, size and SHA-256 as recorded). A download left unfinished
// goes on from its bytes when the record of it speaks for them; anything else is deleted.
EarlierFile LookAtEarlierFile(HWND window, const CacheFolder& cache, const std::wstring& fileName,
                              const std::wstring& url,
                              const std::optional<Sha256Digest>& expectedDigest,
                              DWORD remoteSize) {
  EarlierFile earlier;
  // Writers shut out from here on: what is hashed is what is copied, what is resumed is ours.
  CheckedFile file = cache.Open(fileName, GENERIC_READ | GENERIC_WRITE | DELETE, 0);
  if (file.placement == Placement::kRedirected) {
    earlier.use = EarlierFile::Use::kEndsTheRun;
    earlier.end = TracedFailure(kCacheRedirected, PipelineFailure::kCacheUnusable);
    return earlier;
  }
  if (file.placement != Placement::kInside) return earlier;
  LARGE_INTEGER size = {};
  const bool sized = GetFileSizeEx(file.file.get(), &size) != FALSE;
  const std::uint64_t fileSize = static_cast<std::uint64_t>(size.QuadPart);

  const std::optional<PartialDownload> partial = ReadPartialDownload();
  const std::uint64_t offset = sized ? ResumeOffset(partial, url, remoteSize, fileSize) : 0;
  if (offset > 0) {
    earlier.use = EarlierFile::Use::kResume;
    earlier.file = std::move(file);
    earlier.offset = offset;
    earlier.record = *partial;
    return earlier;
  }

  const std::optional<VerifiedDownload> record = ReadVerifiedDownload();
  if (remoteSize == 0 || !sized || !MatchesRemoteSize(fileSize, remoteSize) || !record ||
      !RecordCovers(*record, url, fileSize)) {
    // Without an announced size an earlier file is neither reused nor judged.
    if (remoteSize != 0) DeleteThrough(file.file.get());
    return earlier;
  }
  std::unique_ptr<LaunchCopy> copy = LaunchCopy::Create(fileName);
  if (!copy) {
    earlier.use = EarlierFile::Use::kEndsTheRun;
    earlier.end = TracedFailure(kNoLaunchFolder, PipelineFailure::kBroken);
    return earlier;
  }
  const std::optional<Sha256Digest> digest = copy->CopyFrom(file.file.get());
  if (!digest || *digest != record->sha256) {
    DeleteThrough(file.file.get());
    return earlier;
  }
  for (int percent = 0; percent <= kReusePosts; ++percent) {
    PostProgress(window, percent);
    Pause(kReusePaceMs);
  }
  earlier.use = EarlierFile::Use::kReused;
  earlier.end =
      VerifyAndHandOver(window, std::move(copy), file.file.get(), expectedDigest, digest, Fetched())
          ? Succeeded()
          : FailedWith(PipelineFailure::kUntrusted);
  return earlier;
}

// ---------------------------------------------------------------------------------------------
// The transfer.

// Up to kAttemptsPerRequest attempts, each going on where the last one stopped.
void RunTransferAttempts(HWND window, TransferSink& sink, const std::wstring& url) {
  TryWhileTransient(window, kGetRetry, [&](int attempt) {
    const std::uint64_t offset = sink.NextOffset();
    if (offset > 0) {
      TraceFormat(128, L"DownloadThread: Resuming at %I64u bytes.\n",
                  static_cast<unsigned long long>(offset));
    }
    sink.BeginAttempt(attempt, offset);
    AttemptRequest request;
    request.agent = kAgent;
    request.headers = ResumeHeaders(offset, offset > 0 ? sink.validator() : std::wstring());
    request.readBody = true;
    // Large reads: the floor is the wire's, not the calls'.
    request.readBytes = kLargestRead;
    if (RunWatched(sink, url, std::move(request)) == Watch::kStalled) {
      sink.Stalled();
      TraceStall(kGetRetry);
    }
    const AttemptEnd end = sink.end();
    if (end == AttemptEnd::kRetryStatus || end == AttemptEnd::kFinalStatus ||
        end == AttemptEnd::kPartMismatch) {
      TraceFormat(64, L"DownloadThread: HTTP status %u.\n", sink.status());
    } else if (end == AttemptEnd::kBroken) {
      TraceFormat(128, L"DownloadThread: Transfer broken after %I64u bytes.\n",
                  static_cast<unsigned long long>(sink.received()));
    }
    return IsTransient(end);
  });
}

// What the last attempt's end means for the user, after the retries.
WorkerEnd FailureOf(const TransferSink& sink) {
  switch (sink.end()) {
    case AttemptEnd::kStalled:
      return FailedWith(PipelineFailure::kStalled);
    case AttemptEnd::kNoConnection:
      return TracedFailure(L"DownloadThread: InternetOpenUrl for GET failed.\n",
                           PipelineFailure::kNoConnection);
    case AttemptEnd::kRetryStatus:
    case AttemptEnd::kFinalStatus:
      return FailedWith(PipelineFailure::kHttpStatus, sink.status());
    case AttemptEnd::kNoFile:
      if (sink.checkedFile().placement == Placement::kRedirected) {
        return TracedFailure(kCacheRedirected, PipelineFailure::kCacheUnusable);
      }
      if (sink.noLaunchFolder()) {
        return TracedFailure(kNoLaunchFolder, IsDiskFull(sink.writeError())
                                                  ? PipelineFailure::kDiskFull
                                                  : PipelineFailure::kBroken);
      }
      return TracedFailure(L"DownloadThread: CreateFile failed.\n",
                           IsDiskFull(sink.writeError())             ? PipelineFailure::kDiskFull
                           : sink.writeError() == ERROR_INVALID_NAME ? PipelineFailure::kBadFileName
                                                                     : PipelineFailure::kCacheUnusable);
    case AttemptEnd::kWriteFailed:
      return FailedWith(IsDiskFull(sink.writeError()) ? PipelineFailure::kDiskFull
                                                      : PipelineFailure::kBroken);
    case AttemptEnd::kOversize:
      return TracedFailure(kOversize, PipelineFailure::kBroken);
    case AttemptEnd::kBroken:
    case AttemptEnd::kPartMismatch:
    case AttemptEnd::kComplete:
      break;
  }
  return FailedWith(PipelineFailure::kBroken);
}

// How a transfer ended: handed over, or refused with bytes an earlier run left among its own
// (then fetched once more from the first byte), or failed.
enum class TransferEnd { kHandedOver, kResumedBytesRefused, kFailed };

// The transfer: the file in the cache and the launch copy beside it, block by block over as
// many attempts as it takes; then the one check of the copy and the hand-over.
TransferEnd Transfer(HWND window, const CacheFolder& cache, const std::wstring& fileName,
                     const std::wstring& url, const std::optional<Sha256Digest>& expectedDigest,
                     DWORD remoteSize, EarlierFile* earlier, WorkerEnd& end) {
  TransferSink sink(window, cache, fileName, url, remoteSize);
  if (earlier) sink.ResumeFrom(std::move(earlier->file), earlier->offset, earlier->record);
  RunTransferAttempts(window, sink, url);
  if (sink.end() != AttemptEnd::kComplete || !IsTransferComplete(remoteSize, sink.received())) {
    end = FailureOf(sink);
    // What arrived stays for the next run when the server may yet send the rest.
    if (!IsTransient(sink.end())) sink.Discard();
    return TransferEnd::kFailed;
  }
  PostBytes(window, sink.received(), sink.total());  // the last byte
  ForgetPartialDownload();
  if (!VerifyAndHandOver(window, sink.TakeCopy(), sink.file(), expectedDigest, sink.FinishHash(),
                         Fetched{&url, sink.received()})) {
    end = FailedWith(PipelineFailure::kUntrusted);
    return sink.resumedFromDisk() ? TransferEnd::kResumedBytesRefused : TransferEnd::kFailed;
  }
  end = Succeeded();
  return TransferEnd::kHandedOver;
}

WorkerEnd Download(HWND window, const std::wstring& url,
                   const std::optional<Sha256Digest>& expectedDigest) {
  if (url.empty()) {
    return TracedFailure(L"DownloadThread: Download URL is empty.\n", PipelineFailure::kBroken);
  }
  TraceUncut(L"DownloadThread: Dynamic URL = ", url);

  InternetHandle root = OpenInternet(kAgent);
  if (!root) {
    return TracedFailure(L"DownloadThread: InternetOpen failed.\n", PipelineFailure::kBroken);
  }

  const std::wstring fileName = FileNameFromAddress(url);
  TraceUncut(L"DownloadThread: File name extracted: ", fileName);
  // The launch copy's path must stay short enough for the system to start it.
  if (!IsPlainFileName(fileName, MaxFileNameLength(LaunchFolderBase().size()))) {
    return TracedFailure(L"DownloadThread: File name is not a plain file name.\n",
                         PipelineFailure::kBadFileName);
  }

  std::array<wchar_t, MAX_PATH> appData = {};
  if (FAILED(sys::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT,
                                   appData.data()))) {
    return TracedFailure(L"DownloadThread: SHGetFolderPath failed.\n",
                         PipelineFailure::kCacheUnusable);
  }
  appData.back() = L'\0';
  const CacheFolder cache = CacheFolder::Prepare(appData.data());
  if (cache.state() == CacheFolder::State::kRedirected) {
    return TracedFailure(kCacheRedirected, PipelineFailure::kCacheUnusable);
  }
  if (cache.state() != CacheFolder::State::kReady) {
    return TracedFailure(kCacheUnavailable, PipelineFailure::kCacheUnusable);
  }

  PostStage(window, PipelineStage::kConnecting);
  const SizeAnswer size = AskSize(window, url, std::move(root));
  const PipelineFailure unreachable =
      size.stalled ? PipelineFailure::kStalled : PipelineFailure::kNoConnection;
  if (size.stalled) return TracedFailure(L"DownloadThread: HEAD request failed.\n", unreachable);
  switch (size.failure) {
    case AddressRequest::Failure::kNone:
      break;
    case AddressRequest::Failure::kCrackUrl:
      return TracedFailure(L"DownloadThread: InternetCrackUrl failed.\n", PipelineFailure::kBroken);
    case AddressRequest::Failure::kConnect:
      return TracedFailure(L"DownloadThread: InternetConnect failed.\n", unreachable);
    case AddressRequest::Failure::kRequest:
      return TracedFailure(L"DownloadThread: HEAD request failed.\n", unreachable);
    case AddressRequest::Failure::kRedirect:
      // A redirect that is not followed is the server's answer.
      return TracedFailure(L"DownloadThread: HEAD request failed.\n",
                           PipelineFailure::kHttpStatus, size.status);
  }
  DWORD remoteSize = 0;
  if (size.size) {
    remoteSize = *size.size;
    TraceFormat(128, L"DownloadThread: Remote file size = %u bytes.\n", remoteSize);
  } else if (!AnnouncesSize(size.status)) {
    TraceFormat(128, L"DownloadThread: HEAD status %u, no size announced.\n", size.status);
  }

  EarlierFile earlier =
      LookAtEarlierFile(window, cache, fileName, url, expectedDigest, remoteSize);
  switch (earlier.use) {
    case EarlierFile::Use::kReused:
    case EarlierFile::Use::kEndsTheRun:
      return earlier.end;
    case EarlierFile::Use::kResume:
    case EarlierFile::Use::kNone:
      break;
  }
  WorkerEnd end;
  const bool resuming = earlier.use == EarlierFile::Use::kResume;
  if (Transfer(window, cache, fileName, url, expectedDigest, remoteSize,
               resuming ? &earlier : nullptr, end) == TransferEnd::kResumedBytesRefused) {
    // The bytes an earlier run left were outside input: they failed the check with the rest,
    // so the file is fetched once more from its first byte, and that copy is checked alone.
    TraceText(L"DownloadThread: The resumed file failed the check, downloading it again.\n");
    ForgetPartialDownload();
    Transfer(window, cache, fileName, url, expectedDigest, remoteSize, nullptr, end);
  }
  return end;
}

}  // namespace

DWORD WINAPI DownloadThread(LPVOID parameter) {
  const std::unique_ptr<DownloadRequest> request(static_cast<DownloadRequest*>(parameter));
  if (!request || !request->window) {
    TraceText(L"DownloadThread: Invalid parameter.\n");
    EndPipelineRun(nullptr, WorkerEnd{});
    return 0;
  }
  LoadNetworkLibraries();  // a no-op after FetchJsonThread's
  EndPipelineRun(request->window, Download(request->window, request->url, request->sha256));
  return 0;
}

}  // namespace ph
