#include "pipeline/transfer.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/build_settings.h"
#include "common/clock.h"
#include "common/system_functions.h"
#include "common/system_handles.h"
#include "common/system_library.h"
#include "common/trace.h"
#include "pipeline/cache_folder.h"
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

void TraceInThreeCalls(const wchar_t* label, const std::wstring& value) {
  TraceText(label);
  TraceText(value.c_str());
  TraceText(L"\n");
}

constexpr DWORD kMaxLocationChars = 8192;

unsigned QueryStatus(HINTERNET request) {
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

// What ended the worker: its exit code and, when it gave up, why (posted after the run ends).
struct Outcome {
  DWORD exitCode = 0;
  std::optional<PipelineFailure> failure;
  unsigned status = 0;
};

Outcome Done() { return Outcome{}; }

Outcome Failed(PipelineFailure failure, unsigned status = 0, DWORD exitCode = 0) {
  Outcome outcome;
  outcome.exitCode = exitCode;
  outcome.failure = failure;
  outcome.status = status;
  return outcome;
}

Outcome GiveUp(const wchar_t* line, PipelineFailure failure, unsigned status = 0) {
  TraceText(line);
  return Failed(failure, status, kGiveUp);
}

bool IsDiskFull(DWORD error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

// ---------------------------------------------------------------------------------------------
// Attempts under a watchdog. WinINet's own time-outs are set, but Wine ignores them and neither
// Windows nor Wine ends a blocked read when its handle is closed from another thread. So each
// attempt (one request and, for the transfer, the reading of its body) runs on a thread of its
// own with handles of its own, and the worker stops waiting for it once no byte has come for the
// stall limit. The worker's side is reached from that thread only under the link's lock and only
// while the worker still waits; an abandoned attempt touches nothing but the link and its own
// handles, and ends whenever its blocked call returns (or with the process).

constexpr DWORD kStallLimitMs = settings::kStallSeconds * 1000;
constexpr wchar_t kAgent[] = L"DuiLib Download";

// The worker's side of one attempt, called on the attempt's thread under the link's lock.
class AttemptSink {
 public:
  // The request was sent, or could not be: false ends the attempt without reading the body.
  virtual bool Answered(const AddressRequest& opened) = 0;
  // A block of the body (size 0 at its end); false ends the attempt.
  virtual bool Received(const char* data, DWORD size) = 0;
  // A read failed: the connection broke.
  virtual void ReadFailed() = 0;

 protected:
  ~AttemptSink() = default;
};

struct AttemptRequest {
  const wchar_t* method = L"GET";
  std::wstring headers;
  DWORD flags = 0;
  bool readBody = false;
};

// Shared by the worker and the attempt's thread; freed by whichever lets go of it last.
struct AttemptLink {
  std::wstring url;
  AttemptRequest request;
  InternetHandle root;  // the attempt's own; opened by the attempt when the worker gives none
  AttemptSink* sink = nullptr;
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
  bool abandoned = false;
  bool finished = false;
  ULONGLONG lastActivity = 0;
  LONG references = 2;
};

void Release(AttemptLink* link) {
  if (InterlockedDecrement(&link->references) == 0) delete link;
}

// The lock for a call into the worker's side; false, without the lock, once it was abandoned.
bool EnterWorker(AttemptLink& link) {
  AcquireSRWLockExclusive(&link.lock);
  if (link.abandoned) {
    ReleaseSRWLockExclusive(&link.lock);
    return false;
  }
  link.lastActivity = GetTickCount64();
  return true;
}

void LeaveWorker(AttemptLink& link) {
  link.lastActivity = GetTickCount64();
  ReleaseSRWLockExclusive(&link.lock);
}

void SetTimeOuts(HINTERNET root) {
  DWORD limit = kStallLimitMs;
  for (const DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                             INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT,
                             INTERNET_OPTION_DATA_RECEIVE_TIMEOUT}) {
    sys::InternetSetOptionW(root, option, &limit, sizeof limit);
  }
}

void RunAttempt(AttemptLink& link) {
  if (!link.root) {
    link.root.reset(sys::InternetOpenW(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  }
  AddressRequest opened;
  if (link.root) {
    SetTimeOuts(link.root.get());
    opened = OpenAddress(link.root.get(), link.url, link.request.method, link.request.headers,
                         link.request.flags);
  } else {
    opened.failure = AddressRequest::Failure::kConnect;
  }
  if (!EnterWorker(link)) return;
  bool more = link.sink->Answered(opened) && link.request.readBody;
  LeaveWorker(link);
  std::array<char, kBlockBytes> block;
  while (more) {
    DWORD read = 0;
    const bool readOk =
        sys::InternetReadFile(opened.request.get(), block.data(), kBlockBytes, &read) != FALSE;
    if (!EnterWorker(link)) return;
    if (readOk) {
      more = link.sink->Received(block.data(), read);
    } else {
      link.sink->ReadFailed();
      more = false;
    }
    LeaveWorker(link);
  }
}

DWORD WINAPI AttemptThread(LPVOID parameter) {
  AttemptLink* const link = static_cast<AttemptLink*>(parameter);
  RunAttempt(*link);
  link->root.reset();
  AcquireSRWLockExclusive(&link->lock);
  link->finished = true;
  ReleaseSRWLockExclusive(&link->lock);
  WakeAllConditionVariable(&link->changed);
  Release(link);
  return 0;
}

enum class Watch { kEnded, kStalled };

// Runs one attempt and waits while it makes progress. `root`, when given, goes to the attempt.
Watch RunWatched(AttemptSink& sink, const std::wstring& url, AttemptRequest request,
                 InternetHandle root = InternetHandle()) {
  auto* const link = new AttemptLink;
  link->url = url;
  link->request = std::move(request);
  link->root = std::move(root);
  link->sink = &sink;
  link->lastActivity = GetTickCount64();
  const HANDLE thread = CreateThread(nullptr, 0, AttemptThread, link, 0, nullptr);
  if (!thread) {  // no thread to spare: the attempt runs here, without a watchdog
    RunAttempt(*link);
    delete link;
    return Watch::kEnded;
  }
  CloseHandle(thread);
  bool stalled = false;
  AcquireSRWLockExclusive(&link->lock);
  while (!link->finished) {
    const ULONGLONG idle = GetTickCount64() - link->lastActivity;
    if (idle >= kStallLimitMs) {
      link->abandoned = true;
      stalled = true;
      break;
    }
    SleepConditionVariableSRW(&link->changed, &link->lock, static_cast<DWORD>(kStallLimitMs - idle),
                              0);
  }
  ReleaseSRWLockExclusive(&link->lock);
  Release(link);
  return stalled ? Watch::kStalled : Watch::kEnded;
}

std::optional<std::wstring> QueryText(HINTERNET request, DWORD query) {
  std::array<wchar_t, 512> text = {};
  DWORD bytes = sizeof(wchar_t) * (text.size() - 1);
  if (!sys::HttpQueryInfoW(request, query, text.data(), &bytes, nullptr)) return std::nullopt;
  return std::wstring(text.data(), bytes / sizeof(wchar_t));
}

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  for (const wchar_t c : text) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return narrow;
}

std::optional<std::uint64_t> QueryContentLength(HINTERNET request) {
  const std::optional<std::wstring> text = QueryText(request, HTTP_QUERY_CONTENT_LENGTH);
  if (!text) return std::nullopt;
  const std::optional<ContentRange> whole = ParseContentRange("bytes 0-0/" + Narrow(*text));
  if (!whole) return std::nullopt;
  return whole->total;
}

void TraceAttempt(const wchar_t* what, int attempt) {
  TraceFormat(128, L"DownloadThread: %s %d of %d.\n", what, attempt, kTransferAttempts);
}

void TraceStall() {
  TraceFormat(128, L"DownloadThread: Stalled, no data for %u seconds.\n", settings::kStallSeconds);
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
    m_answer.status = opened.status;  // a redirect that was not followed
    if (opened.failure != AddressRequest::Failure::kNone) return false;
    m_answer.status = QueryStatus(opened.request.get());
    DWORD size = 0;
    DWORD length = sizeof size;
    if (AnnouncesSize(m_answer.status) &&
        sys::HttpQueryInfoW(opened.request.get(), kQueryContentLengthNumber, &size, &length,
                            nullptr)) {
      m_answer.size = size;
    }
    return false;
  }
  bool Received(const char*, DWORD) override { return false; }
  void ReadFailed() override {}

  SizeAnswer m_answer;
};

// HEAD, tried again like the transfer when no connection can be made or it stalls. A server
// that answers with an error announces no size.
SizeAnswer AskSize(const std::wstring& url, InternetHandle root) {
  SizeAnswer answer;
  for (int attempt = 1; attempt <= kTransferAttempts; ++attempt) {
    if (attempt > 1) {
      Pause(RetryPauseMs(attempt));
      TraceAttempt(L"HEAD attempt", attempt);
    }
    SizeSink sink;
    AttemptRequest request;
    request.method = L"HEAD";
    const bool stalled =
        RunWatched(sink, url, std::move(request), std::move(root)) == Watch::kStalled;
    answer = stalled ? SizeAnswer() : sink.m_answer;
    answer.stalled = stalled;
    if (stalled) TraceStall();
    if (!stalled && (answer.failure == AddressRequest::Failure::kNone ||
                     answer.failure == AddressRequest::Failure::kCrackUrl ||
                     answer.failure == AddressRequest::Failure::kRedirect)) {
      break;
    }
  }
  return answer;
}

// ---------------------------------------------------------------------------------------------
// The transfer.

// The one signature check of the run, on the copy that will be started. A file that fails is
// deleted, cache and copy (the copy with its owner).
bool VerifyAndHandOver(HWND window, std::unique_ptr<LaunchCopy> copy, HANDLE cached,
                       const std::optional<Sha256Digest>& expectedDigest,
                       const std::optional<Sha256Digest>& copiedDigest) {
  PostStage(window, PipelineStage::kVerifying);
  if (copy->SealAndVerify(expectedDigest, copiedDigest)) {
    PostDownloadComplete(window, copy->HandOver());
    return true;
  }
  DeleteThrough(cached);
  return false;
}

// What the cache holds for this address when the transfer begins.
struct EarlierFile {
  enum class Use { kNone, kReused, kResume, kGiveUp };
  Use use = Use::kNone;
  Outcome outcome;           // kReused, kGiveUp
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
    TraceText(kCacheRedirected);
    earlier.use = EarlierFile::Use::kGiveUp;
    earlier.outcome = Failed(PipelineFailure::kCacheUnusable, 0, kGiveUp);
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
    TraceText(kNoLaunchFolder);
    earlier.use = EarlierFile::Use::kGiveUp;
    earlier.outcome = Failed(PipelineFailure::kBroken, 0, kGiveUp);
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
  earlier.outcome =
      VerifyAndHandOver(window, std::move(copy), file.file.get(), expectedDigest, digest)
          ? Done()
          : Failed(PipelineFailure::kUntrusted);
  return earlier;
}

// How one attempt of the transfer ended.
enum class AttemptEnd {
  kComplete,      // the body ended where it should
  kBroken,        // a read failed, or the body ended short of the total
  kStalled,       // no byte within the stall limit
  kNoConnection,  // the request could not be sent
  kRetryStatus,   // 408, 429, 5xx
  kPartMismatch,  // a 206 that does not go on where asked
  kFinalStatus,   // any other status
  kNoFile,        // the cache file or the launch copy could not be made
  kWriteFailed,
  kOversize,
};

bool IsTransient(AttemptEnd end) {
  switch (end) {
    case AttemptEnd::kBroken:
    case AttemptEnd::kStalled:
    case AttemptEnd::kNoConnection:
    case AttemptEnd::kRetryStatus:
    case AttemptEnd::kPartMismatch:
      return true;
    default:
      return false;
  }
}

// The cache file and the launch copy as the attempts fill them. Its calls come from the
// attempts' threads under their link's lock; the worker reads it between attempts.
class TransferSink final : public AttemptSink {
 public:
  TransferSink(HWND window, const CacheFolder& cache, const std::wstring& fileName,
               const std::wstring& url, DWORD remoteSize)
      : m_window(window), m_cache(cache), m_fileName(fileName), m_url(url),
        m_remoteSize(remoteSize), m_total(remoteSize) {}

  // Goes on from a download left unfinished: the bytes on disk are read back through the held
  // handle into the launch copy (the check of the whole copy decides on them). When they cannot
  // be, the file is deleted and the transfer starts from the first byte.
  void ResumeFrom(EarlierFile& earlier) {
    m_file = std::move(earlier.file);
    m_copy = LaunchCopy::Create(m_fileName);
    m_hash.emplace();
    LARGE_INTEGER end = {};
    if (!m_copy || !m_copy->CopyFrom(m_file.file.get(), *m_hash) ||
        !SetFilePointerEx(m_file.file.get(), end, nullptr, FILE_END)) {
      DeleteThrough(m_file.file.get());
      m_file = CheckedFile();
      m_copy.reset();
      ForgetPartialDownload();
      return;
    }
    m_received = earlier.offset;
    m_total = earlier.record.total;
    m_validator = earlier.record.validator;
    m_resumedFromDisk = true;
  }

  // The offset the next attempt asks from (0: the whole file).
  std::uint64_t NextOffset() const {
    return !m_startOver && CanResume(m_validator, m_total, m_received) ? m_received : 0;
  }

  void BeginAttempt(std::uint64_t offset) {
    m_asked = offset;
    m_end = AttemptEnd::kBroken;
    m_status = 0;
    m_startOver = false;
  }

  void Stalled() { m_end = AttemptEnd::kStalled; }

  bool Answered(const AddressRequest& opened) override {
    if (opened.failure == AddressRequest::Failure::kRedirect) {
      m_status = opened.status;
      m_end = AttemptEnd::kFinalStatus;
      return false;
    }
    if (opened.failure != AddressRequest::Failure::kNone) {
      m_end = AttemptEnd::kNoConnection;
      return false;
    }
    const HINTERNET request = opened.request.get();
    m_status = QueryStatus(request);
    std::optional<ContentRange> range;
    if (const std::optional<std::wstring> text = QueryText(request, HTTP_QUERY_CONTENT_RANGE)) {
      range = ParseContentRange(Narrow(*text));
    }
    switch (PlanAnswer(m_status, m_asked, range, m_total)) {
      case AnswerPlan::kFail:
        m_end = AttemptEnd::kFinalStatus;
        return false;
      case AnswerPlan::kRetry:
        m_end = AttemptEnd::kRetryStatus;
        return false;
      case AnswerPlan::kRetryFromStart:
        m_end = AttemptEnd::kPartMismatch;
        m_startOver = true;
        return false;
      case AnswerPlan::kWriteFromStart:
        return StartFile(request);
      case AnswerPlan::kAppend:
        break;
    }
    return true;
  }

  bool Received(const char* data, DWORD size) override {
    if (size == 0) {
      m_end = m_total != 0 && m_received < m_total ? AttemptEnd::kBroken : AttemptEnd::kComplete;
      return false;
    }
    if (ExceedsAnnouncedSize(m_received, size, m_remoteSize)) {
      m_end = AttemptEnd::kOversize;
      return false;
    }
    DWORD written = 0;
    if (!WriteFile(m_file.file.get(), data, size, &written, nullptr) || written != size ||
        !m_copy->Append(data, size)) {
      m_writeError = GetLastError();
      m_end = AttemptEnd::kWriteFailed;
      return false;
    }
    m_hash->Update(data, size);  // a failed hash costs only the record
    m_received += size;
    if (!m_downloading) {
      m_downloading = true;
      PostStage(m_window, PipelineStage::kDownloading);
    }
    PostProgress(m_window, DownloadPercent(m_received, m_remoteSize));
    const ULONGLONG now = GetTickCount64();
    if (BytesPostDue(now, m_lastBytesPost)) {
      m_lastBytesPost = now;
      PostBytes(m_window, m_received, m_total);
    }
    return true;
  }

  void ReadFailed() override { m_end = AttemptEnd::kBroken; }

  // Between attempts, on the worker's thread.
  const std::wstring& validator() const { return m_validator; }
  bool noLaunchFolder() const { return m_noLaunchFolder; }
  const CheckedFile& checkedFile() const { return m_file; }

  // The file and the copy are dropped; the next run starts afresh.
  void Discard() {
    if (m_file.file) DeleteThrough(m_file.file.get());
    m_copy.reset();
    ForgetPartialDownload();
  }

  AttemptEnd end() const { return m_end; }
  unsigned status() const { return m_status; }
  std::uint64_t received() const { return m_received; }
  std::uint64_t total() const { return m_total; }
  bool resumedFromDisk() const { return m_resumedFromDisk; }
  DWORD writeError() const { return m_writeError; }
  bool hasFile() const { return static_cast<bool>(m_file.file); }
  HANDLE file() const { return m_file.file.get(); }
  std::unique_ptr<LaunchCopy> TakeCopy() { return std::move(m_copy); }
  // The SHA-256 of the whole file: every block hashed as it was written, after the bytes an
  // earlier run left, hashed as they were read back.
  std::optional<Sha256Digest> FinishHash() { return m_hash ? m_hash->Finish() : std::nullopt; }

 private:
  // A whole file arrives: the cache file and the launch copy are made (at the first answer
  // taken, so that no error page is ever written) or emptied, and the record of what a later
  // run needs to go on is replaced.
  bool StartFile(HINTERNET request) {
    if (!m_file.file) {
      // No sharing: nothing else can open the file while it is written, or until the copy has
      // been verified.
      m_file = m_cache.Create(m_fileName);
      if (m_file.placement != Placement::kInside) {
        m_writeError = GetLastError();
        m_end = AttemptEnd::kNoFile;
        return false;
      }
      m_copy = LaunchCopy::Create(m_fileName);
      if (!m_copy) {
        m_writeError = GetLastError();
        m_noLaunchFolder = true;
        m_end = AttemptEnd::kNoFile;
        return false;
      }
    } else if (m_received > 0 || m_resumedFromDisk) {
      TraceText(L"DownloadThread: Starting over from the first byte.\n");
      LARGE_INTEGER start = {};
      if (!SetFilePointerEx(m_file.file.get(), start, nullptr, FILE_BEGIN) ||
          !SetEndOfFile(m_file.file.get()) || !m_copy->Restart()) {
        m_writeError = GetLastError();
        m_end = AttemptEnd::kWriteFailed;
        return false;
      }
    }
    m_received = 0;
    m_resumedFromDisk = false;
    m_hash.emplace();
    const std::optional<std::uint64_t> length = QueryContentLength(request);
    m_total = length ? *length : m_remoteSize;
    m_validator = ChooseValidator(QueryText(request, HTTP_QUERY_ETAG).value_or(L""),
                                  QueryText(request, HTTP_QUERY_LAST_MODIFIED).value_or(L""));
    if (!m_validator.empty() && m_total != 0) {
      WritePartialDownload(PartialDownload{m_url, m_validator, m_total});
    } else {
      ForgetPartialDownload();
    }
    return true;
  }

  HWND m_window;
  const CacheFolder& m_cache;
  const std::wstring& m_fileName;
  const std::wstring& m_url;
  DWORD m_remoteSize;
  CheckedFile m_file;
  std::unique_ptr<LaunchCopy> m_copy;
  std::optional<Sha256Hasher> m_hash;  // fresh whenever the file starts again
  std::uint64_t m_received = 0;
  std::uint64_t m_total = 0;
  std::wstring m_validator;
  bool m_resumedFromDisk = false;
  bool m_startOver = false;
  bool m_downloading = false;
  bool m_noLaunchFolder = false;
  std::optional<std::uint64_t> m_lastBytesPost;
  std::uint64_t m_asked = 0;
  AttemptEnd m_end = AttemptEnd::kBroken;
  unsigned m_status = 0;
  DWORD m_writeError = 0;
};

// Up to kTransferAttempts attempts, each going on where the last one stopped.
void RunAttempts(TransferSink& sink, const std::wstring& url) {
  for (int attempt = 1; attempt <= kTransferAttempts; ++attempt) {
    if (attempt > 1) {
      Pause(RetryPauseMs(attempt));
      TraceAttempt(L"Attempt", attempt);
    }
    const std::uint64_t offset = sink.NextOffset();
    if (offset > 0) {
      TraceFormat(128, L"DownloadThread: Resuming at %I64u bytes.\n",
                  static_cast<unsigned long long>(offset));
    }
    sink.BeginAttempt(offset);
    AttemptRequest request;
    request.headers = ResumeHeaders(offset, offset > 0 ? sink.validator() : std::wstring());
    // Nothing of the transfer goes into WinINet's own cache: the file is stored once, here.
    request.flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
    request.readBody = true;
    if (RunWatched(sink, url, std::move(request)) == Watch::kStalled) {
      sink.Stalled();
      TraceStall();
    }
    const AttemptEnd end = sink.end();
    if (end == AttemptEnd::kRetryStatus || end == AttemptEnd::kFinalStatus ||
        end == AttemptEnd::kPartMismatch) {
      TraceFormat(64, L"DownloadThread: HTTP status %u.\n", sink.status());
    } else if (end == AttemptEnd::kBroken) {
      TraceFormat(128, L"DownloadThread: Transfer broken after %I64u bytes.\n",
                  static_cast<unsigned long long>(sink.received()));
    }
    if (!IsTransient(end)) return;
  }
}

// What the last attempt's end means for the user, after the retries.
Outcome FailureOf(const TransferSink& sink) {
  switch (sink.end()) {
    case AttemptEnd::kStalled:
      return Failed(PipelineFailure::kStalled);
    case AttemptEnd::kNoConnection:
      return GiveUp(L"DownloadThread: InternetOpenUrl for GET failed.\n",
                    PipelineFailure::kNoConnection);
    case AttemptEnd::kRetryStatus:
    case AttemptEnd::kFinalStatus:
      // As when the transfer cannot be opened: an early failure.
      return Failed(PipelineFailure::kHttpStatus, sink.status(), kGiveUp);
    case AttemptEnd::kNoFile:
      if (sink.checkedFile().placement == Placement::kRedirected) {
        return GiveUp(kCacheRedirected, PipelineFailure::kCacheUnusable);
      }
      if (sink.noLaunchFolder()) {
        return GiveUp(kNoLaunchFolder, IsDiskFull(sink.writeError()) ? PipelineFailure::kDiskFull
                                                                     : PipelineFailure::kBroken);
      }
      return GiveUp(L"DownloadThread: CreateFile failed.\n",
                    IsDiskFull(sink.writeError())        ? PipelineFailure::kDiskFull
                    : sink.writeError() == ERROR_INVALID_NAME ? PipelineFailure::kBadFileName
                                                              : PipelineFailure::kCacheUnusable);
    case AttemptEnd::kWriteFailed:
      return Failed(IsDiskFull(sink.writeError()) ? PipelineFailure::kDiskFull
                                                  : PipelineFailure::kBroken,
                    0, 1);
    case AttemptEnd::kOversize:
      TraceText(kOversize);
      return Failed(PipelineFailure::kBroken);
    case AttemptEnd::kBroken:
    case AttemptEnd::kPartMismatch:
    case AttemptEnd::kComplete:
      break;
  }
  return Failed(PipelineFailure::kBroken);
}

enum class Checked { kHandedOver, kUntrusted, kFailed };

// The transfer: the file in the cache and the launch copy beside it, block by block over as
// many attempts as it takes; then the one check of the copy and the hand-over.
Checked Transfer(HWND window, const CacheFolder& cache, const std::wstring& fileName,
                 const std::wstring& url, const std::optional<Sha256Digest>& expectedDigest,
                 DWORD remoteSize, EarlierFile* earlier, Outcome& outcome) {
  TransferSink sink(window, cache, fileName, url, remoteSize);
  if (earlier) sink.ResumeFrom(*earlier);
  RunAttempts(sink, url);
  if (sink.end() != AttemptEnd::kComplete ||
      !IsTransferComplete(true, remoteSize, sink.received())) {
    outcome = FailureOf(sink);
    // What arrived stays for the next run when the server may yet send the rest.
    if (!IsTransient(sink.end())) sink.Discard();
    return Checked::kFailed;
  }
  PostBytes(window, sink.received(), sink.total());  // the last byte
  ForgetPartialDownload();
  std::unique_ptr<LaunchCopy> copy = sink.TakeCopy();
  const std::optional<Sha256Digest> sha256 = sink.FinishHash();
  PostStage(window, PipelineStage::kVerifying);
  if (!copy->SealAndVerify(expectedDigest, sha256)) {
    DeleteThrough(sink.file());
    outcome = Failed(PipelineFailure::kUntrusted);
    return sink.resumedFromDisk() ? Checked::kUntrusted : Checked::kFailed;
  }
  if (sha256) WriteVerifiedDownload(VerifiedDownload{url, sink.received(), *sha256});
  PostDownloadComplete(window, copy->HandOver());
  outcome = Done();
  return Checked::kHandedOver;
}

Outcome Download(HWND window, const std::wstring& url,
                 const std::optional<Sha256Digest>& expectedDigest) {
  if (url.empty()) {
    return GiveUp(L"DownloadThread: Download URL is empty.\n", PipelineFailure::kBroken);
  }
  TraceInThreeCalls(L"DownloadThread: Dynamic URL = ", url);

  InternetHandle root(sys::InternetOpenW(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!root) return GiveUp(L"DownloadThread: InternetOpen failed.\n", PipelineFailure::kBroken);

  const std::wstring fileName = FileNameFromAddress(url);
  TraceInThreeCalls(L"DownloadThread: File name extracted: ", fileName);
  // The launch copy's path must stay short enough for the system to start it.
  if (!IsPlainFileName(fileName, MaxFileNameLength(LaunchFolderBase().size()))) {
    return GiveUp(L"DownloadThread: File name is not a plain file name.\n",
                  PipelineFailure::kBadFileName);
  }

  std::array<wchar_t, MAX_PATH> appData = {};
  if (FAILED(sys::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT,
                                   appData.data()))) {
    return GiveUp(L"DownloadThread: SHGetFolderPath failed.\n", PipelineFailure::kCacheUnusable);
  }
  appData.back() = L'\0';
  const CacheFolder cache = CacheFolder::Prepare(appData.data());
  if (cache.state() == CacheFolder::State::kRedirected) {
    return GiveUp(kCacheRedirected, PipelineFailure::kCacheUnusable);
  }
  if (cache.state() != CacheFolder::State::kReady) {
    return GiveUp(kCacheUnavailable, PipelineFailure::kCacheUnusable);
  }

  PostStage(window, PipelineStage::kConnecting);
  const SizeAnswer size = AskSize(url, std::move(root));
  const PipelineFailure unreachable =
      size.stalled ? PipelineFailure::kStalled : PipelineFailure::kNoConnection;
  if (size.stalled) return GiveUp(L"DownloadThread: HEAD request failed.\n", unreachable);
  switch (size.failure) {
    case AddressRequest::Failure::kNone:
      break;
    case AddressRequest::Failure::kCrackUrl:
      return GiveUp(L"DownloadThread: InternetCrackUrl failed.\n", PipelineFailure::kBroken);
    case AddressRequest::Failure::kConnect:
      return GiveUp(L"DownloadThread: InternetConnect failed.\n", unreachable);
    case AddressRequest::Failure::kRequest:
      return GiveUp(L"DownloadThread: HEAD request failed.\n", unreachable);
    case AddressRequest::Failure::kRedirect:
      // A redirect that is not followed is the server's answer.
      return GiveUp(L"DownloadThread: HEAD request failed.\n", PipelineFailure::kHttpStatus,
                    size.status);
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
    case EarlierFile::Use::kGiveUp:
      return earlier.outcome;
    case EarlierFile::Use::kResume:
    case EarlierFile::Use::kNone:
      break;
  }
  Outcome outcome;
  const bool resuming = earlier.use == EarlierFile::Use::kResume;
  if (Transfer(window, cache, fileName, url, expectedDigest, remoteSize,
               resuming ? &earlier : nullptr, outcome) ==
      Checked::kUntrusted) {
    // The bytes an earlier run left were outside input: they failed the check with the rest,
    // so the file is fetched once more from its first byte, and that copy is checked alone.
    TraceText(L"DownloadThread: The resumed file failed the check, downloading it again.\n");
    ForgetPartialDownload();
    Transfer(window, cache, fileName, url, expectedDigest, remoteSize, nullptr, outcome);
  }
  return outcome;
}

}  // namespace

AddressRequest OpenAddress(HINTERNET root, const std::wstring& url, const wchar_t* method,
                           const std::wstring& extraHeaders, DWORD flags) {
  std::vector<std::wstring> visited{url};
  for (;;) {
    AddressRequest opened = OpenOnce(root, visited.back(), method, extraHeaders, flags);
    if (opened.failure != AddressRequest::Failure::kNone) return opened;
    const DWORD status = QueryStatus(opened.request.get());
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
  const std::unique_ptr<DownloadRequest> request(static_cast<DownloadRequest*>(parameter));
  if (!request || !request->window) {
    TraceText(L"DownloadThread: Invalid parameter.\n");
    EndPipelineRun();
    return 1;
  }
  LoadNetworkLibraries();  // a no-op after FetchJsonThread's
  const std::wstring url = request->url;
  const Outcome outcome = Download(request->window, url, request->sha256);
  // The last worker of the run: the run has ended before the wizard hears why.
  EndPipelineRun();
  if (outcome.failure) PostFailure(request->window, *outcome.failure, outcome.status);
  return outcome.exitCode;
}

}  // namespace ph
