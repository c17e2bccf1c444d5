#include "pipeline/watched_attempt.h"

#include <algorithm>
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
// Reads that the attempt may make ahead of the worker.
constexpr unsigned kSlots = 4;

// One read of the body, as the worker is to hear of it.
struct ReadBlock {
  DWORD size = 0;  // 0: the body's end
  bool failed = false;
};

// Shared by the worker and the attempt's thread; freed by whichever lets go of it last.
struct AttemptLink {
  std::wstring url;
  AttemptRequest request;
  InternetHandle root;  // the attempt's own; opened by the attempt when the worker gives none
  AttemptSink* sink = nullptr;  // the worker's; the attempt calls Answered under the lock only
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
  bool finished = false;
  bool abandoned = false;  // the worker no longer waits: the attempt touches nothing but the link
  bool stopped = false;    // the worker wants no more of the body
  ULONGLONG lastActivity = 0;
  // The reads the worker has not taken yet, in order from `next`; the slot after them is the
  // attempt's to read into. Only an attempt that reads a body has them.
  std::unique_ptr<char[]> slots;
  ReadBlock blocks[kSlots];
  unsigned next = 0;
  unsigned filled = 0;
  // The attempt's thread's share, held from its start until it ends.
  std::shared_ptr<AttemptLink> threadsShare;

  char* Slot(unsigned index) { return slots.get() + index * kLargestRead; }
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

// The slot to read into once the worker has taken enough; nullptr when it wants no more.
char* FreeSlot(AttemptLink& link) {
  AcquireSRWLockExclusive(&link.lock);
  while (link.filled == kSlots && !link.abandoned && !link.stopped) {
    SleepConditionVariableSRW(&link.changed, &link.lock, INFINITE, 0);
  }
  char* const slot = link.abandoned || link.stopped
                         ? nullptr
                         : link.Slot((link.next + link.filled) % kSlots);
  ReleaseSRWLockExclusive(&link.lock);
  return slot;
}

// Hands the read just made to the worker; false once the body has ended or the worker wants
// no more of it.
bool HandOver(AttemptLink& link, ReadBlock block) {
  AcquireSRWLockExclusive(&link.lock);
  const bool wanted = !link.abandoned && !link.stopped;
  if (wanted) {
    link.blocks[(link.next + link.filled) % kSlots] = block;
    ++link.filled;
    link.lastActivity = GetTickCount64();
  }
  ReleaseSRWLockExclusive(&link.lock);
  WakeAllConditionVariable(&link.changed);
  return wanted && !block.failed && block.size > 0;
}

// On the worker's thread, with the lock held (released while the sink works): gives the sink
// every read handed over so far, in order.
void DeliverHandedOver(AttemptLink& link) {
  while (link.filled > 0 && !link.stopped) {
    const ReadBlock block = link.blocks[link.next];
    const char* const data = link.Slot(link.next);
    ReleaseSRWLockExclusive(&link.lock);
    bool more = false;
    if (block.failed) {
      link.sink->ReadFailed();
    } else {
      more = link.sink->Received(data, block.size);
    }
    AcquireSRWLockExclusive(&link.lock);
    link.next = (link.next + 1) % kSlots;
    --link.filled;
    // Waiting for the worker is no silence of the server's.
    link.lastActivity = GetTickCount64();
    link.stopped = !more;
    WakeAllConditionVariable(&link.changed);
  }
}

// The attempt: the request and, where asked, its body read into the link's slots. `inWorker`:
// run on the worker's own thread, which then takes each read at once.
void RunAttempt(AttemptLink& link, bool inWorker) {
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
  const DWORD largest = std::min(link.request.readBytes, kLargestRead);
  while (more) {
    char* const slot = FreeSlot(link);
    if (!slot) break;
    ReadBlock block;
    block.failed = sys::InternetReadFile(opened.request.get(), slot,
                                         ArrivedUpTo(opened.request.get(), largest),
                                         &block.size) == FALSE;
    more = HandOver(link, block);
    if (inWorker) {
      AcquireSRWLockExclusive(&link.lock);
      DeliverHandedOver(link);
      ReleaseSRWLockExclusive(&link.lock);
    }
  }
}

DWORD WINAPI AttemptThread(LPVOID parameter) {
  AttemptLink& link = *static_cast<AttemptLink*>(parameter);
  const std::shared_ptr<AttemptLink> held = std::move(link.threadsShare);
  RunAttempt(link, false);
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
  if (link->request.readBody) link->slots.reset(new char[kSlots * kLargestRead]);
  link->lastActivity = GetTickCount64();
  link->threadsShare = link;
  // The attempt is never waited for by its handle: the link tells when it has finished.
  const KernelHandle thread(CreateThread(nullptr, 0, AttemptThread, link.get(), 0, nullptr));
  if (!thread) {  // no thread to spare: the attempt runs here, without a watchdog
    link->threadsShare.reset();
    RunAttempt(*link, true);
    return Watch::kEnded;
  }
  bool stalled = false;
  AcquireSRWLockExclusive(&link->lock);
  for (;;) {
    DeliverHandedOver(*link);
    // Once the worker wants no more, a read the attempt may still be blocked in is not waited for.
    if (link->finished || link->stopped) break;
    const ULONGLONG idle = GetTickCount64() - link->lastActivity;
    if (idle >= kStallLimitMs) {
      stalled = true;
      break;
    }
    SleepConditionVariableSRW(&link->changed, &link->lock, static_cast<DWORD>(kStallLimitMs - idle),
                              0);
  }
  link->abandoned = true;
  ReleaseSRWLockExclusive(&link->lock);
  WakeAllConditionVariable(&link->changed);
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
