// What the installing page says and when: the pipeline's stage, the download's progress with a
// smoothed rate and a steady time left, a wait or a reconnection, a failure with what to do,
// and which of the page's messages and buttons count in which phase. Portable: the wizard feeds it the messages' raw values and
// the times they arrived (milliseconds of a monotonic clock), so tests need not wait.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pipeline/messages.h"

namespace ph {

inline constexpr wchar_t kConnectingText[] = L"正在连接服务器…";
inline constexpr wchar_t kVerifyingText[] = L"正在校验安装程序…";
// The skin's own text of the label, shown again once the full setup runs.
inline constexpr wchar_t kSetupRunningText[] = L"正在安装，请稍等...";

// Without a byte for this long the line says that it waits: a pause of a healthy line is
// shorter, and the worker's stall limit (at least 5 s) is longer.
inline constexpr std::uint64_t kWaitingAfterMs = 3000;

// The text of a failure from WM_PIPELINE_FAILED's values as they arrived: one line saying what
// went wrong and what to do. An unknown failure or status gets the text of any other break.
std::wstring FailureText(std::uint32_t failure, std::uint32_t httpStatus);
// The retry button's text after that failure: "重试", or what it does where that differs.
std::wstring RetryText(std::uint32_t failure);

// "正在下载 12.3 MB / 85.0 MB · 2.1 MB/s · 剩余约 30 秒": sizes in MB of 1024 KiB with one
// decimal (truncated, so the received part never shows more than the total); the total, the
// rate and the time left only when known. A rate below 1 MB/s is shown in whole KB/s; the time
// left in seconds, minutes and seconds, or hours and minutes.
std::wstring DownloadText(std::uint64_t receivedKiB, std::uint64_t totalKiB,
                          std::optional<std::uint64_t> kiBPerSecond,
                          std::optional<std::uint64_t> secondsLeft);
// No byte for a while: the line says so, with what has arrived, and no rate or time left.
std::wstring WaitingText(std::uint64_t receivedKiB, std::uint64_t totalKiB);
// A retry's pause and its new attempt `attempt` of `attempts`; what has arrived when anything has.
std::wstring ReconnectingText(std::uint32_t attempt, std::uint32_t attempts,
                              std::uint64_t receivedKiB, std::uint64_t totalKiB);

// The download's rate, smoothed over the last few seconds from the arrival times of the byte
// reports. Known once the reports span a second.
class DownloadRate {
 public:
  void Restart();
  void Add(std::uint64_t receivedKiB, std::uint64_t nowMs);
  std::optional<std::uint64_t> KiBPerSecond() const;

 private:
  bool m_started = false;
  std::uint64_t m_firstMs = 0;
  std::uint64_t m_lastMs = 0;
  std::uint64_t m_lastKiB = 0;
  double m_smoothed = 0.0;  // KiB per second
};

// The time left from a longer view than the shown rate: a rate weighted over the last tens of
// seconds, blended with the average since this attempt began, so that a line whose speed swings
// gives a value that holds still; rounded to steps of about a tenth of it, with a dead band at
// each step so that the shown value does not flicker between two neighbours. A wait longer than
// kWaitingAfterMs counts as no part of the line's rate.
class TimeLeft {
 public:
  void Restart();
  // Bytes flow in a new attempt: its average starts over, the longer view stays.
  void StartAttempt();
  void Add(std::uint64_t receivedKiB, std::uint64_t nowMs);
  // Whole seconds to show for what is left of `totalKiB`; none while unknown (no total, less
  // than a second of flow, nothing flows) or beyond a useful estimate.
  std::optional<std::uint64_t> Shown(std::uint64_t receivedKiB, std::uint64_t totalKiB);

 private:
  std::optional<double> KiBPerSecond() const;

  bool m_started = false;
  std::uint64_t m_lastMs = 0;
  std::uint64_t m_lastKiB = 0;
  // The weighted rate's sums, so that its first seconds are the plain average.
  double m_weightedRate = 0.0;
  double m_weight = 0.0;
  double m_flowMs = 0.0;
  double m_attemptKiB = 0.0;
  double m_attemptMs = 0.0;
  std::optional<std::uint64_t> m_shown;
};

class InstallingStatus {
 public:
  enum class Phase { kOptions, kRunning, kFailed, kSetupStarted };
  enum class CloseAction { kNone, kAsk, kCloseNow };

  Phase phase() const { return m_phase; }

  // The install button or the retry button started the pipeline.
  std::wstring Start();
  // WM_PIPELINE_STAGE, WM_DOWNLOAD_BYTES: the new text, or nothing when it stays (another
  // phase, a value out of range, or a byte report within a quarter second of the last text,
  // unless it ends a wait).
  std::optional<std::wstring> OnStage(std::uint32_t stage, std::uint32_t attempt,
                                      std::uint64_t nowMs);
  std::optional<std::wstring> OnBytes(std::uint32_t receivedKiB, std::uint32_t totalKiB,
                                      std::uint64_t nowMs);
  // The page's clock while the pipeline runs: the waiting text once no byte came for
  // kWaitingAfterMs in the download.
  std::optional<std::wstring> OnTick(std::uint64_t nowMs);
  // The download waits for bytes (the waiting or reconnecting text shows).
  bool waiting() const { return m_phase == Phase::kRunning && (m_waiting || m_attempt != 0); }
  // The server announced no total for this download (a byte report said so).
  bool totalUnknown() const { return m_totalUnknown; }
  // The failure shown, or 0 while none shows.
  std::uint32_t failure() const { return m_phase == Phase::kFailed ? m_failure : 0; }
  // WM_PIPELINE_FAILED: taken only while the page waits for a pipeline that has ended, so a
  // copy posted by another program while the worker runs changes nothing.
  std::optional<std::wstring> OnFailed(std::uint32_t failure, std::uint32_t httpStatus,
                                       bool pipelineRunning);
  // The verified setup was handed to the system: started, or it could not be.
  std::wstring OnSetupStart(bool started);

  bool RetryAllowed(bool pipelineRunning) const;
  // The installing page's close icon: asks while something still runs, closes after a failure.
  CloseAction OnClose() const;

 private:
  void StartOver();

  Phase m_phase = Phase::kOptions;
  DownloadRate m_rate;
  TimeLeft m_timeLeft;
  std::optional<std::uint64_t> m_lastBytesTextMs;
  // Bytes flow in this stage; when the last came; whether the line says it waits.
  bool m_downloading = false;
  std::uint64_t m_lastByteMs = 0;
  bool m_waiting = false;
  // The attempt being reconnected (0: none), and what had arrived by then.
  std::uint32_t m_attempt = 0;
  std::uint64_t m_receivedKiB = 0;
  std::uint64_t m_totalKiB = 0;
  bool m_totalUnknown = false;
  std::uint32_t m_failure = 0;
};

}  // namespace ph
