// What the installing page says and when: the pipeline's stage, the download's progress with a
// smoothed rate and the time left, a failure with what to do, and which of the page's messages
// and buttons count in which phase. Portable: the wizard feeds it the messages' raw values and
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

// The text of a failure from WM_PIPELINE_FAILED's values as they arrived: one line saying what
// went wrong and what to do. An unknown failure or status gets the text of any other break.
std::wstring FailureText(std::uint32_t failure, std::uint32_t httpStatus);

// "正在下载 12.3 MB / 85.0 MB · 2.1 MB/s · 剩余约 30 秒": sizes in MB of 1024 KiB with one
// decimal (truncated, so the received part never shows more than the total); the total, the
// rate and the time left only when known. A rate below 1 MB/s is shown in whole KB/s.
std::wstring DownloadText(std::uint64_t receivedKiB, std::uint64_t totalKiB,
                          std::optional<std::uint64_t> kiBPerSecond,
                          std::optional<std::uint64_t> secondsLeft);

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

class InstallingStatus {
 public:
  enum class Phase { kOptions, kRunning, kFailed, kSetupStarted };
  enum class CloseAction { kNone, kAsk, kCloseNow };

  Phase phase() const { return m_phase; }

  // The install button or the retry button started the pipeline.
  std::wstring Start();
  // WM_PIPELINE_STAGE, WM_DOWNLOAD_BYTES: the new text, or nothing when it stays (another
  // phase, a value out of range, or a byte report within a quarter second of the last text).
  std::optional<std::wstring> OnStage(std::uint32_t stage);
  std::optional<std::wstring> OnBytes(std::uint32_t receivedKiB, std::uint32_t totalKiB,
                                      std::uint64_t nowMs);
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
  Phase m_phase = Phase::kOptions;
  DownloadRate m_rate;
  std::optional<std::uint64_t> m_lastBytesTextMs;
};

}  // namespace ph
