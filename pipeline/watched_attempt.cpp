#include "pipeline/watched_attempt.h"

#include <algorithm>
#include <array>
#include <memory>

#include "common/build_settings.h"
#include "common/clock.h"
#include "common/system_functions.h"
#include "common/trace.h"
#include "pipeline/hand_off.h"

namespace ph {

namespace {

constexpr DWORD kStallLimitMs = settings::kStallSeconds * 1000;
constexpr DWORD kSmallRead = 4096;

// Shared by the worker and the attempt's thread; freed by whichever lets go of it last.
struct AttemptLink {
  std::wstring url;
  AttemptRequest request;
  InternetHandle root;  // the attempt's own; opened by the attempt when the worker gives none
  AttemptSink* sink = nullptr;  // the worker's; used only under the lock while not abandoned
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
  bool finished = false;
  bool abandoned = false;
  ULONGLONG lastActivity = 0;
  // The attempt's thread's share, held from its start until it ends.
  std::shared_ptr<AttemptLink> threadsShare;
};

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

// What the next read asks for. A read waits until it has all it asks for, so a large one takes
// only what has arrived: bytes that came before a stall are never held back in an unfinished read.
DWORD ArrivedUpTo(HINTERNET request, DWORD largest) {
  DWORD arrived = 0;
  if (largest > kSmallRead && sys::InternetQueryDataAvailable(request, &arrived, 0, 0) &&
      arrived > 0) {
    return std::min(arrived, largest);
  }
  return largest;
}

void RunAttempt(AttemptLink& link) {
  if (!link.root) link.root = OpenInternet(link.request.agent);
  AddressRequest opened;
  if (link.root) {
    SetTimeOuts(link.root.get());
    opened = OpenAddress(link.root.get(), link.url, link.request.method, link.request.headers);
  } else {
    opened.failure = AddressRequest::Failure::kConnect;
  }
  if (!EnterWorker(link)) return;
  bool more = link.sink->Answered(opened) && link.request.readBody;
  LeaveWorker(link);
  std::array<char, kLargestRead> block;
  const DWORD largest = std::min(link.request.readBytes, kLargestRead);
  while (more) {
    DWORD read = 0;
    const bool readOk =
        sys::InternetReadFile(opened.request.get(), block.data(),
                              ArrivedUpTo(opened.request.get(), largest), &read) != FALSE;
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
  AttemptLink& link = *static_cast<AttemptLink*>(parameter);
  const std::shared_ptr<AttemptLink> held = std::move(link.threadsShare);
  RunAttempt(link);
  link.root.reset();
  AcquireSRWLockExclusive(&link.lock);
  link.finished = true;
  ReleaseSRWLockExclusive(&link.lock);
  WakeAllConditionVariable(&link.changed);
  return 0;
}

}  // namespace

Watch RunWatched(AttemptSink& sink, const std::wstring& url, AttemptRequest request,
                 InternetHandle root) {
  const auto link = std::make_shared<AttemptLink>();
  link->url = url;
  link->request = std::move(request);
  link->root = std::move(root);
  link->sink = &sink;
  link->lastActivity = GetTickCount64();
  link->threadsShare = link;
  // The attempt is never waited for by its handle: the link tells when it has finished.
  const KernelHandle thread(CreateThread(nullptr, 0, AttemptThread, link.get(), 0, nullptr));
  if (!thread) {  // no thread to spare: the attempt runs here, without a watchdog
    link->threadsShare.reset();
    RunAttempt(*link);
    return Watch::kEnded;
  }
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
  return stalled ? Watch::kStalled : Watch::kEnded;
}

void PrepareRetry(HWND window, const RetryLabel& label, int attempt) {
  PostStage(window, PipelineStage::kReconnecting, attempt);
  Pause(RetryPauseMs(attempt));
  TraceFormat(128, L"%s: %s %d of %d.\n", label.worker, label.attempt, attempt,
              kAttemptsPerRequest);
}

void TraceStall(const RetryLabel& label) {
  TraceFormat(128, L"%s: Stalled, no data for %u seconds.\n", label.worker,
              settings::kStallSeconds);
}

}  // namespace ph
