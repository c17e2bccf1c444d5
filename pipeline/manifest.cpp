#include "pipeline/manifest.h"

#include <memory>
#include <optional>

#include "common/system_functions.h"
#include "common/system_handles.h"
#include "common/system_library.h"
#include "common/trace.h"
#include "pipeline/http_request.h"
#include "pipeline/manifest_rules.h"
#include "pipeline/messages.h"
#include "pipeline/run_state.h"
#include "pipeline/transfer.h"
#include "pipeline/watched_attempt.h"

namespace ph {

namespace {

// Reads of at most 4095 bytes into a buffer of 4096.
constexpr DWORD kReadChunkBytes = 4095;
constexpr std::size_t kParsedLineChars = 512;
// The agent the vendor's server log tells the manifest by (the download's is another).
constexpr wchar_t kAgent[] = L"VersionFetcher";
constexpr RetryLabel kManifestRetry{L"FetchVersionJson", L"Attempt"};

// One attempt's answer: whatever the status, its body is kept (up to kMaxManifestBytes).
class ManifestSink final : public AttemptSink {
 public:
  bool Answered(const AddressRequest& opened) override {
    m_failure = opened.failure;
    if (opened.failure != AddressRequest::Failure::kNone) return false;
    m_status = opened.status;
    return true;
  }
  bool Received(const char* data, DWORD size) override {
    return size > 0 && m_body.Append(data, size);
  }
  void ReadFailed() override { m_broken = true; }

  // A fault that the next attempt may not meet: no connection, a reset, 408, 429, 5xx.
  bool MayPass() const {
    return m_failure == AddressRequest::Failure::kConnect ||
           m_failure == AddressRequest::Failure::kRequest || m_broken ||
           (m_failure == AddressRequest::Failure::kNone && IsRetryStatus(m_status));
  }
  bool answered() const { return m_failure == AddressRequest::Failure::kNone; }
  unsigned status() const { return m_status; }
  const BoundedBody& body() const { return m_body; }

 private:
  AddressRequest::Failure m_failure = AddressRequest::Failure::kConnect;
  unsigned m_status = 0;
  bool m_broken = false;
  BoundedBody m_body;
};

// The manifest's body, asked for like the download: an attempt that meets a fault that may pass
// (or stalls) is followed by up to three more. The last answer counts, whatever its status;
// none (no connection, or a stall) when there is none.
std::optional<BoundedBody> FetchManifestBody(HWND window, InternetHandle root) {
  std::optional<BoundedBody> body;
  TryWhileTransient(window, kManifestRetry, [&](int) {
    ManifestSink sink;
    AttemptRequest request;
    request.agent = kAgent;
    request.readBody = true;
    request.readBytes = kReadChunkBytes;
    if (RunWatched(sink, ManifestAddress(), std::move(request), std::move(root)) ==
        Watch::kStalled) {
      TraceStall(kManifestRetry);
      body.reset();
      return true;
    }
    if (sink.answered() && IsRetryStatus(sink.status())) {
      TraceFormat(64, L"FetchVersionJson: HTTP status %u.\n", sink.status());
    }
    body.reset();
    if (sink.answered()) body = sink.body();
    return sink.MayPass();
  });
  return body;
}

}  // namespace

bool StartPipeline(HWND wizard) {
  BeginPipelineRun();
  // The worker is never waited for: its handle is closed once it is started.
  const KernelHandle thread(CreateThread(nullptr, 0, FetchJsonThread, wizard, 0, nullptr));
  if (!thread) EndPipelineRun(wizard, WorkerEnd{});
  return static_cast<bool>(thread);
}

std::wstring FetchVersionJson(HWND window, DigestReading& digest) {
  digest = DigestReading();
  InternetHandle root = OpenInternet(kAgent);
  if (!root) {
    TraceText(L"FetchVersionJson: InternetOpen failed.\n");
    return std::wstring();
  }
  // Whatever the status, the body is searched; a failed read ends it like its end does.
  const std::optional<BoundedBody> answer = FetchManifestBody(window, std::move(root));
  if (!answer) {
    TraceText(L"FetchVersionJson: InternetOpenUrl failed.\n");
    return std::wstring();
  }
  const BoundedBody& body = *answer;
  if (body.too_large()) {
    TraceText(L"FetchVersionJson: Manifest larger than 1 MiB.\n");
    return std::wstring();
  }

  const ManifestReading reading = ReadDownloadUrl(body.bytes());
  switch (reading.outcome) {
    case ManifestOutcome::kKeyNotFound:
      TraceText(L"FetchVersionJson: download_url key not found.\n");
      return std::wstring();
    case ManifestOutcome::kNoOpeningQuote:
      return std::wstring();
    case ManifestOutcome::kNoClosingQuote:
      TraceText(L"FetchVersionJson: Failed to find end of download_url.\n");
      return std::wstring();
    case ManifestOutcome::kFound:
      break;
  }
  const std::wstring address = WidenAddressBytes(reading.value);
  TraceFormat(kParsedLineChars, L"FetchVersionJson: Parsed download_url = %s\n", address.c_str());
  digest = ReadSha256Member(body.bytes());
  if (digest.member == DigestMember::kFound) {
    TraceFormat(kParsedLineChars, L"FetchVersionJson: Parsed sha256 = %s\n",
                DigestHex(digest.digest).c_str());
  } else if (digest.member == DigestMember::kMalformed) {
    TraceText(DigestProblemLine(digest.problem));
  }
  return address;
}

DWORD WINAPI FetchJsonThread(LPVOID parameter) {
  const HWND window = static_cast<HWND>(parameter);
  if (!window) {
    TraceText(L"FetchJsonThread: Invalid parameter.\n");
    EndPipelineRun(nullptr, WorkerEnd{});
    return 0;
  }
  // Before the first connection, on the worker: nothing TLS or the check needs is then ever
  // looked for beside the program.
  LoadNetworkLibraries();
  DigestReading digest;
  std::wstring address = FetchVersionJson(window, digest);
  if (address.empty()) {
    TraceText(L"FetchJsonThread: Failed to fetch download URL, using fallback.\n");
    address = FallbackDownloadAddress();
    digest = DigestReading();
  } else if (digest.member == DigestMember::kMalformed) {
    // The vendor meant to name the one setup to accept: nothing is started unchecked.
    TraceText(L"FetchJsonThread: The manifest's sha256 is malformed, giving up.\n");
    EndPipelineRun(window, FailedWith(PipelineFailure::kUntrusted));
    return 0;
  }
  auto request = std::make_unique<DownloadRequest>();
  request->window = window;
  request->url = address;
  if (digest.member == DigestMember::kFound) request->sha256 = digest.digest;
  // The download worker is never waited for: its handle is closed once it is started.
  const KernelHandle thread(CreateThread(nullptr, 0, DownloadThread, request.get(), 0, nullptr));
  if (!thread) {
    TraceText(L"FetchJsonThread: Failed to create DownloadThread.\n");
    EndPipelineRun(window, FailedWith(PipelineFailure::kBroken));
    return 0;  // the record is freed here
  }
  request.release();  // DownloadThread owns it now, and the end of the run
  return 0;
}

}  // namespace ph
