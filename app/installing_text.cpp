#include "app/installing_text.h"

#include <algorithm>
#include <cmath>

#include "common/decimal_text.h"
#include "pipeline/request_rules.h"

namespace ph {

namespace {

constexpr std::uint64_t kKiBPerMB = 1024;
// Text updates from byte reports: at most four a second.
constexpr std::uint64_t kBytesTextIntervalMs = 250;
// The rate follows the reports of about the last three seconds, and is shown once they span one.
constexpr double kRateTimeConstantMs = 3000.0;
constexpr std::uint64_t kRateKnownAfterMs = 1000;
// The time left: a weighted rate over about the last twenty seconds, half and half with the
// attempt's average once that spans a second.
constexpr double kTimeLeftTimeConstantMs = 20000.0;
constexpr double kAverageShare = 0.5;
constexpr double kAverageKnownAfterMs = 1000.0;
// A shown value moves to a neighbouring step only once the estimate is a quarter step past
// the boundary between them.
constexpr double kDeadBandSteps = 0.25;
// Beyond this the estimate says nothing useful.
constexpr std::uint64_t kLongestSecondsLeft = 100ull * 3600;

constexpr wchar_t kSeparator[] = L" · ";
constexpr wchar_t kBrokenText[] = L"下载未能完成，请检查网络后重试";
// When nothing else helps: the full installer from the vendor's site (the line has room for
// no more words).
constexpr wchar_t kOrFromSite[] = L"或从官网下载";

// Tenths, truncated: "12.3".
std::wstring OneDecimal(std::uint64_t tenths) {
  return DecimalText(tenths / 10) + L"." + DecimalText(tenths % 10);
}

std::wstring MegabytesText(std::uint64_t kiB) { return OneDecimal(kiB * 10 / kKiBPerMB) + L" MB"; }

std::wstring RateText(std::uint64_t kiBPerSecond) {
  if (kiBPerSecond < kKiBPerMB) return DecimalText(kiBPerSecond) + L" KB/s";
  return OneDecimal(kiBPerSecond * 10 / kKiBPerMB) + L" MB/s";
}

std::wstring SecondsLeftText(std::uint64_t seconds) {
  if (seconds < 60) return L"剩余约 " + DecimalText(seconds == 0 ? 1 : seconds) + L" 秒";
  if (seconds < 3600) {
    std::wstring text = L"剩余约 " + DecimalText(seconds / 60) + L" 分钟";
    if (seconds % 60 != 0) text += L" " + DecimalText(seconds % 60) + L" 秒";
    return text;
  }
  const std::uint64_t minutes = seconds / 60;
  std::wstring text = L"剩余约 " + DecimalText(minutes / 60) + L" 小时";
  if (minutes % 60 != 0) text += L" " + DecimalText(minutes % 60) + L" 分钟";
  return text;
}

std::wstring ReceivedText(std::uint64_t receivedKiB, std::uint64_t totalKiB) {
  std::wstring text = MegabytesText(receivedKiB);
  if (totalKiB != 0) text += L" / " + MegabytesText(totalKiB);
  return text;
}

// The time left is shown in steps of about a tenth of it.
double TimeLeftStep(double seconds) {
  if (seconds < 10) return 1;
  if (seconds < 60) return 5;
  if (seconds < 180) return 10;
  if (seconds < 600) return 30;
  if (seconds < 3600) return 60;
  return 300;
}

std::uint64_t RoundedToStep(double seconds) {
  const double step = TimeLeftStep(seconds);
  const double rounded = std::round(seconds / step) * step;
  return rounded < 1 ? 1 : static_cast<std::uint64_t>(rounded);
}

std::wstring HttpStatusText(std::uint32_t status) {
  const std::wstring code = L"（HTTP " + DecimalText(status) + L"）";
  if (status == 404 || status == 410) {
    return L"服务器上找不到安装程序" + code + L"，请稍后重试" + kOrFromSite;
  }
  if (status == 401 || status == 403) {
    return L"服务器拒绝提供安装程序" + code + L"，请稍后重试" + kOrFromSite;
  }
  if (status == 408 || status == 429 || status >= 500) {
    return L"服务器暂时无法提供安装程序" + code + L"，请稍后重试";
  }
  return L"服务器返回了错误" + code + L"，请稍后重试";
}

}  // namespace

std::wstring FailureText(std::uint32_t failure, std::uint32_t httpStatus) {
  switch (static_cast<PipelineFailure>(failure)) {
    case PipelineFailure::kNoConnection:
      return L"无法连接到服务器，请检查网络后重试";
    case PipelineFailure::kHttpStatus:
      // Only a status an HTTP server can send is named; 200 and 206 are not failures.
      if (httpStatus < 100 || httpStatus > 599 || httpStatus == 200 || httpStatus == 206) break;
      return HttpStatusText(httpStatus);
    case PipelineFailure::kStalled:
      return L"服务器长时间没有响应，请检查网络后重试";
    case PipelineFailure::kUntrusted:
      return std::wstring(L"安装程序未通过安全校验，请重新下载") + kOrFromSite;
    case PipelineFailure::kDiskFull:
      return L"磁盘空间不足，请清理磁盘后重试";
    case PipelineFailure::kCannotStart:
      return std::wstring(L"无法启动安装程序，请重试") + kOrFromSite;
    case PipelineFailure::kBadFileName:
      return std::wstring(L"下载地址无效，请稍后重试") + kOrFromSite;
    case PipelineFailure::kCacheUnusable:
      return std::wstring(L"无法使用下载文件夹，请稍后重试") + kOrFromSite;
    case PipelineFailure::kBroken:
      break;
  }
  return kBrokenText;
}

std::wstring RetryText(std::uint32_t failure) {
  // The untrusted file is gone: the retry fetches it again from its first byte.
  if (failure == static_cast<std::uint32_t>(PipelineFailure::kUntrusted)) return L"重新下载";
  return L"重试";
}

std::wstring DownloadText(std::uint64_t receivedKiB, std::uint64_t totalKiB,
                          std::optional<std::uint64_t> kiBPerSecond,
                          std::optional<std::uint64_t> secondsLeft) {
  std::wstring text = L"正在下载 " + ReceivedText(receivedKiB, totalKiB);
  if (kiBPerSecond) text += kSeparator + RateText(*kiBPerSecond);
  if (secondsLeft) text += kSeparator + SecondsLeftText(*secondsLeft);
  return text;
}

std::wstring WaitingText(std::uint64_t receivedKiB, std::uint64_t totalKiB) {
  return L"网络连接缓慢或已中断，正在等待数据" + std::wstring(kSeparator) + L"已下载 " +
         ReceivedText(receivedKiB, totalKiB);
}

std::wstring ReconnectingText(std::uint32_t attempt, std::uint32_t attempts,
                              std::uint64_t receivedKiB, std::uint64_t totalKiB) {
  std::wstring text = L"正在重新连接服务器（第 " + DecimalText(attempt) + L" 次，共 " +
                      DecimalText(attempts) + L" 次）";
  if (receivedKiB != 0) text += kSeparator + (L"已下载 " + ReceivedText(receivedKiB, totalKiB));
  return text;
}

// ---- rate ----

void DownloadRate::Restart() { *this = DownloadRate(); }

void DownloadRate::Add(std::uint64_t receivedKiB, std::uint64_t nowMs) {
  if (!m_started || nowMs < m_lastMs) {
    m_started = true;
    m_firstMs = m_lastMs = nowMs;
    m_lastKiB = receivedKiB;
    m_smoothed = 0.0;
    return;
  }
  if (receivedKiB < m_lastKiB) {
    // A block sent again or a download that starts over: the line is the same, only the point
    // from which bytes are counted moves.
    m_firstMs += nowMs - m_lastMs;
    m_lastMs = nowMs;
    m_lastKiB = receivedKiB;
    return;
  }
  const std::uint64_t elapsedMs = nowMs - m_lastMs;
  if (elapsedMs == 0) {
    // Same instant: the bytes count in the next interval.
    return;
  }
  if (elapsedMs > kWaitingAfterMs) {
    // After a wait the line's rate is what it was: the wait is no part of it.
    m_firstMs += elapsedMs;
    m_lastMs = nowMs;
    m_lastKiB = receivedKiB;
    return;
  }
  const double instant = static_cast<double>(receivedKiB - m_lastKiB) * 1000.0 /
                         static_cast<double>(elapsedMs);
  const bool first = m_lastMs == m_firstMs;
  const double weight = first ? 1.0 : 1.0 - std::exp(-static_cast<double>(elapsedMs) /
                                                     kRateTimeConstantMs);
  m_smoothed += weight * (instant - m_smoothed);
  m_lastMs = nowMs;
  m_lastKiB = receivedKiB;
}

std::optional<std::uint64_t> DownloadRate::KiBPerSecond() const {
  if (!m_started || m_lastMs - m_firstMs < kRateKnownAfterMs) return std::nullopt;
  return static_cast<std::uint64_t>(m_smoothed);
}

// ---- time left ----

void TimeLeft::Restart() { *this = TimeLeft(); }

void TimeLeft::StartAttempt() {
  m_attemptKiB = 0.0;
  m_attemptMs = 0.0;
}

void TimeLeft::Add(std::uint64_t receivedKiB, std::uint64_t nowMs) {
  const bool baseline = !m_started || receivedKiB < m_lastKiB || nowMs < m_lastMs ||
                        nowMs - m_lastMs > kWaitingAfterMs;
  if (nowMs == m_lastMs && !baseline) return;  // the bytes count in the next interval
  // Going backwards (a block sent again, a fresh start) or after a wait, only the point from
  // which bytes are counted moves: the line is the same.
  if (!baseline) {
    const double kiB = static_cast<double>(receivedKiB - m_lastKiB);
    const double ms = static_cast<double>(nowMs - m_lastMs);
    const double keep = std::exp(-ms / kTimeLeftTimeConstantMs);
    m_weightedRate = keep * m_weightedRate + (1.0 - keep) * (kiB * 1000.0 / ms);
    m_weight = keep * m_weight + (1.0 - keep);
    m_flowMs += ms;
    m_attemptKiB += kiB;
    m_attemptMs += ms;
  }
  m_started = true;
  m_lastMs = nowMs;
  m_lastKiB = receivedKiB;
}

std::optional<double> TimeLeft::KiBPerSecond() const {
  if (m_flowMs < kAverageKnownAfterMs || m_weight <= 0.0) return std::nullopt;
  const double weighted = m_weightedRate / m_weight;
  // Right after a reconnection the longer view stands alone.
  if (m_attemptMs < kAverageKnownAfterMs) return weighted;
  const double average = m_attemptKiB * 1000.0 / m_attemptMs;
  return (1.0 - kAverageShare) * weighted + kAverageShare * average;
}

std::optional<std::uint64_t> TimeLeft::Shown(std::uint64_t receivedKiB, std::uint64_t totalKiB) {
  const std::optional<double> rate = KiBPerSecond();
  if (totalKiB == 0 || receivedKiB > totalKiB || !rate || *rate <= 0.0) {
    m_shown.reset();
    return std::nullopt;
  }
  const double seconds = static_cast<double>(totalKiB - receivedKiB) / *rate;
  if (seconds > static_cast<double>(kLongestSecondsLeft)) {
    m_shown.reset();
    return std::nullopt;
  }
  const std::uint64_t rounded = RoundedToStep(seconds);
  if (m_shown && rounded != *m_shown) {
    // Neighbouring steps: the shown one stays while the estimate is near their boundary.
    const double shown = static_cast<double>(*m_shown);
    const double next = static_cast<double>(rounded);
    const double step = std::min(TimeLeftStep(shown), TimeLeftStep(next));
    const bool neighbours =
        std::fabs(next - shown) <= std::max(TimeLeftStep(shown), TimeLeftStep(next));
    if (neighbours && std::fabs(seconds - (shown + next) / 2.0) < kDeadBandSteps * step) {
      return m_shown;
    }
  }
  m_shown = rounded;
  return m_shown;
}

// ---- phases ----

void InstallingStatus::StartOver() {
  m_rate.Restart();
  m_timeLeft.Restart();
  m_lastBytesTextMs.reset();
  m_downloading = false;
  m_waiting = false;
  m_attempt = 0;
}

std::wstring InstallingStatus::Start() {
  m_phase = Phase::kRunning;
  StartOver();
  m_receivedKiB = 0;
  m_totalKiB = 0;
  m_totalUnknown = false;
  m_failure = 0;
  return kConnectingText;
}

std::optional<std::wstring> InstallingStatus::OnStage(std::uint32_t stage, std::uint32_t attempt,
                                                      std::uint64_t nowMs) {
  if (m_phase != Phase::kRunning) return std::nullopt;
  switch (static_cast<PipelineStage>(stage)) {
    case PipelineStage::kConnecting:
      StartOver();
      return std::wstring(kConnectingText);
    case PipelineStage::kDownloading:
      // The first byte report follows at once and is shown whatever the interval.
      m_downloading = true;
      m_lastByteMs = nowMs;
      m_attempt = 0;
      m_waiting = false;
      m_timeLeft.StartAttempt();
      m_lastBytesTextMs.reset();
      return std::nullopt;
    case PipelineStage::kVerifying:
      m_downloading = false;
      m_waiting = false;
      m_attempt = 0;
      return std::wstring(kVerifyingText);
    case PipelineStage::kReconnecting:
      if (attempt < 2 || attempt > static_cast<std::uint32_t>(kAttemptsPerRequest)) break;
      m_downloading = false;
      m_waiting = false;
      m_attempt = attempt;
      return ReconnectingText(attempt, static_cast<std::uint32_t>(kAttemptsPerRequest),
                              m_receivedKiB, m_totalKiB);
  }
  return std::nullopt;
}

std::optional<std::wstring> InstallingStatus::OnBytes(std::uint32_t receivedKiB,
                                                      std::uint32_t totalKiB,
                                                      std::uint64_t nowMs) {
  if (m_phase != Phase::kRunning) return std::nullopt;
  if (totalKiB != 0 && receivedKiB > totalKiB) return std::nullopt;
  m_receivedKiB = receivedKiB;
  m_totalKiB = totalKiB;
  m_totalUnknown = totalKiB == 0;
  m_rate.Add(receivedKiB, nowMs);
  m_timeLeft.Add(receivedKiB, nowMs);
  // Bytes flow: a wait or a reconnection ends, and its text gives way at once.
  const bool wasWaiting = m_waiting || m_attempt != 0;
  m_downloading = true;
  m_lastByteMs = nowMs;
  m_waiting = false;
  m_attempt = 0;
  if (!wasWaiting && m_lastBytesTextMs && nowMs - *m_lastBytesTextMs < kBytesTextIntervalMs) {
    return std::nullopt;
  }
  m_lastBytesTextMs = nowMs;

  const std::optional<std::uint64_t> rate = m_rate.KiBPerSecond();
  const std::optional<std::uint64_t> secondsLeft = m_timeLeft.Shown(receivedKiB, totalKiB);
  // A stalled transfer has no rate to show.
  return DownloadText(receivedKiB, totalKiB, rate && *rate > 0 ? rate : std::nullopt,
                      secondsLeft);
}

std::optional<std::wstring> InstallingStatus::OnTick(std::uint64_t nowMs) {
  if (m_phase != Phase::kRunning || !m_downloading || m_waiting || m_attempt != 0) {
    return std::nullopt;
  }
  if (nowMs < m_lastByteMs || nowMs - m_lastByteMs < kWaitingAfterMs) return std::nullopt;
  m_waiting = true;
  return WaitingText(m_receivedKiB, m_totalKiB);
}

std::optional<std::wstring> InstallingStatus::OnFailed(std::uint32_t failure,
                                                       std::uint32_t httpStatus,
                                                       bool pipelineRunning) {
  if (m_phase != Phase::kRunning || pipelineRunning) return std::nullopt;
  m_phase = Phase::kFailed;
  m_failure = failure;
  return FailureText(failure, httpStatus);
}

std::wstring InstallingStatus::OnSetupStart(bool started) {
  if (!started) {
    m_phase = Phase::kFailed;
    m_failure = static_cast<std::uint32_t>(PipelineFailure::kCannotStart);
    return FailureText(m_failure, 0);
  }
  m_phase = Phase::kSetupStarted;
  return kSetupRunningText;
}

bool InstallingStatus::RetryAllowed(bool pipelineRunning) const {
  return m_phase == Phase::kFailed && !pipelineRunning;
}

InstallingStatus::CloseAction InstallingStatus::OnClose() const {
  switch (m_phase) {
    case Phase::kRunning:
    case Phase::kSetupStarted:
      return CloseAction::kAsk;
    case Phase::kFailed:
      return CloseAction::kCloseNow;
    case Phase::kOptions:
      break;
  }
  return CloseAction::kNone;
}

}  // namespace ph
