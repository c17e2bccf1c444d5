#include "pipeline/manifest.h"

#include <array>
#include <memory>

#include "common/system_functions.h"
#include "common/system_handles.h"
#include "common/system_library.h"
#include "common/trace.h"
#include "pipeline/http_request.h"
#include "pipeline/manifest_rules.h"
#include "pipeline/messages.h"
#include "pipeline/run_state.h"
#include "pipeline/transfer.h"

namespace ph {

namespace {

// Reads of at most 4095 bytes into a buffer of 4096.
constexpr DWORD kReadChunkBytes = 4095;
constexpr std::size_t kParsedLineChars = 512;
// The agent the vendor's server log tells the manifest by (the download's is another).
constexpr wchar_t kAgent[] = L"VersionFetcher";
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
  static_cast<void>(window);
  BoundedBody body;
  {
    const InternetHandle root = OpenInternet(kAgent);
    if (!root) {
      TraceText(L"FetchVersionJson: InternetOpen failed.\n");
      return std::wstring();
    }
    const AddressRequest manifest =
        OpenAddress(root.get(), ManifestAddress(), L"GET", std::wstring(), INTERNET_FLAG_RELOAD);
    if (manifest.failure != AddressRequest::Failure::kNone) {
      TraceText(L"FetchVersionJson: InternetOpenUrl failed.\n");
      return std::wstring();
    }
    // Whatever the status, the body is searched; a failed read ends it like its end does.
    std::array<char, kReadChunkBytes + 1> buffer;
    DWORD read = 0;
    while (sys::InternetReadFile(manifest.request.get(), buffer.data(), kReadChunkBytes, &read) &&
           read > 0) {
      if (!body.Append(buffer.data(), read)) break;
    }
    // URL handle, then root.
  }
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
    TraceText(L"FetchVersionJson: sha256 is not 64 hex digits.\n");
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
