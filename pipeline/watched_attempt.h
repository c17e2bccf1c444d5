// Attempts under a watchdog, and the one retry loop of every request. WinINet's own time-outs
// are set, but Wine ignores them and neither Windows nor Wine ends a blocked read when its
// handle is closed from another thread. So each attempt (one request and, where asked, the
// reading of its body) runs on a thread of its own with handles of its own, and the worker stops
// waiting for it once no byte has come for the stall limit. The attempt's thread only reads: it
// reads ahead into a few slots of the link they share, and the worker's own thread, which
// watches meanwhile, gives each read to its sink in order. An abandoned attempt touches nothing
// but the link and its own handles, and ends whenever its blocked call returns (or with the
// process).
#pragma once

#include <windows.h>

#include <string>

#include "common/system_handles.h"
#include "pipeline/http_request.h"
#include "pipeline/request_rules.h"

namespace ph {

// The worker's side of one attempt.
class AttemptSink {
 public:
  // The request was sent, or could not be: false ends the attempt without reading the body.
  // Called on the attempt's thread under the link's lock, while the worker waits.
  virtual bool Answered(const AddressRequest& opened) = 0;
  // A block of the body (size 0 at its end); false ends the attempt. On the worker's thread,
  // in the order of the reads, as is ReadFailed.
  virtual bool Received(const char* data, DWORD size) = 0;
  // A read failed: the connection broke.
  virtual void ReadFailed() = 0;

 protected:
  ~AttemptSink() = default;
};

struct AttemptRequest {
  const wchar_t* agent = nullptr;  // for the attempt's own root handle
  const wchar_t* method = L"GET";
  std::wstring headers;
  bool readBody = false;
  DWORD readBytes = 4096;  // asked of each read of the body, at most kLargestRead
};

// The largest read of a body.
inline constexpr DWORD kLargestRead = 65536;

enum class Watch { kEnded, kStalled };

// Runs one attempt and waits while it makes progress. `root`, when given, goes to the attempt;
// else the attempt opens its own with the request's agent.
Watch RunWatched(AttemptSink& sink, const std::wstring& url, AttemptRequest request,
                 InternetHandle root = InternetHandle());

// Who traces the retries, and how it names its attempts ("Attempt", "HEAD attempt").
struct RetryLabel {
  const wchar_t* worker;
  const wchar_t* attempt;
};

// The pause before attempt `attempt` (2..kAttemptsPerRequest) of a request: the wizard is told
// that the worker reconnects, the pause is waited, the attempt traced.
void PrepareRetry(HWND window, const RetryLabel& label, int attempt);

// "<worker>: Stalled, no data for <stall limit> seconds."
void TraceStall(const RetryLabel& label);

// The one retry loop: `tryOnce(attempt)` runs attempt 1, 2, ... and says whether the request
// is to be tried again; at most kAttemptsPerRequest attempts.
template <typename TryOnce>
void TryWhileTransient(HWND window, const RetryLabel& label, TryOnce tryOnce) {
  for (int attempt = 1; attempt <= kAttemptsPerRequest; ++attempt) {
    if (attempt > 1) PrepareRetry(window, label, attempt);
    if (!tryOnce(attempt)) return;
  }
}

}  // namespace ph
