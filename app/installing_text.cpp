#include "app/installing_text.h"

#include <cmath>

#include "common/decimal_text.h"

namespace ph {

namespace {

constexpr std::uint64_t kKiBPerMB = 1024;
// Text updates from byte reports: at most four a second.
constexpr std::uint64_t kBytesTextIntervalMs = 250;
// The rate follows the reports of about the last three seconds, and is shown once they span one.
constexpr double kRateTimeConstantMs = 3000.0;
constexpr std::uint64_t kRateKnownAfterMs = 1000;
// Beyond this the estimate says nothing useful.
constexpr std::uint64_t kLongestSecondsLeft = 100ull * 3600;

constexpr wchar_t kSeparator[] = L" · ";
constexpr wchar_t kBrokenText[] = L"下载未能完成，请重试";

// Tenths, truncated: "12.3".
std::wstring OneDecimal(std::uint64_t tenths) {
  return DecimalText(tenths / 10) + L"." + DecimalText(tenths % 10);
}

std::wstring MegabytesText(std::uint64_t kiB) { return OneDecimal(kiB * 10 / kKiBPerMB) + L" MB"; }

std::wstring RateText(std::uint64_t kiBPerSecond) {
  if (kiBPerSecond < kKiBPerMB) return DecimalText(kiBPerSecond) + L" KB/s";
  return OneDecimal(kiBPerSecond * 10 / kKiBPerMB) + L" MB/s";
}

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

std::wstring SecondsLeftText(std::uint64_t seconds) {
  if (seconds < 60) return L"剩余约 " + DecimalText(seconds == 0 ? 1 : seconds) + L" 秒";
  const std::uint64_t minutes = CeilDiv(seconds, 60);
  if (minutes < 60) return L"剩余约 " + DecimalText(minutes) + L" 分钟";
  std::wstring text = L"剩余约 " + DecimalText(minutes / 60) + L" 小时";
  if (minutes % 60 != 0) text += L" " + DecimalText(minutes % 60) + L" 分钟";
  return text;
}

std::wstring HttpStatusText(std::uint32_t status) {
  const std::wstring code = L"（HTTP " + DecimalText(status) + L"）";
  if (status == 404 || status == 410) return L"服务器上找不到安装程序" + code;
  if (status == 401 || status == 403) return L"服务器拒绝提供安装程序" + code + L"，请稍后重试";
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
      return L"安装程序未通过安全校验";
    case PipelineFailure::kDiskFull:
      return L"磁盘空间不足";
    case PipelineFailure::kCannotStart:
      return L"无法启动安装程序";
    case PipelineFailure::kBadFileName:
      return L"下载地址无效，请稍后重试";
    case PipelineFailure::kCacheUnusable:
      return L"无法使用下载文件夹，请检查后重试";
    case PipelineFailure::kBroken:
      break;
  }
  return kBrokenText;
}

std::wstring DownloadText(std::uint64_t receivedKiB, std::uint64_t totalKiB,
                          std::optional<std::uint64_t> kiBPerSecond,
                          std::optional<std::uint64_t> secondsLeft) {
  std::wstring text = L"正在下载 " + MegabytesText(receivedKiB);
  if (totalKiB != 0) text += L" / " + MegabytesText(totalKiB);
  if (kiBPerSecond) text += kSeparator + RateText(*kiBPerSecond);
  if (secondsLeft) text += kSeparator + SecondsLeftText(*secondsLeft);
  return text;
}

// ---- rate ----

void DownloadRate::Restart() { *this = DownloadRate(); }

void DownloadRate::Add(std::uint64_t receivedKiB, std::uint64_t nowMs) {
  // A download that starts over (or a report from elsewhere going backwards) starts the
  // estimate over too.
  if (!m_started || receivedKiB < m_lastKiB || nowMs < m_lastMs) {
    m_started = true;
    m_firstMs = m_lastMs = nowMs;
    m_lastKiB = receivedKiB;
    m_smoothed = 0.0;
    return;
  }
  const std::uint64_t elapsedMs = nowMs - m_lastMs;
  if (elapsedMs == 0) {
    // Same instant: the bytes count in the next interval.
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

// ---- phases ----

std::wstring InstallingStatus::Start() {
  m_phase = Phase::kRunning;
  m_rate.Restart();
  m_lastBytesTextMs.reset();
  return kConnectingText;
}

std::optional<std::wstring> InstallingStatus::OnStage(std::uint32_t stage) {
  if (m_phase != Phase::kRunning) return std::nullopt;
  switch (static_cast<PipelineStage>(stage)) {
    case PipelineStage::kConnecting:
      m_rate.Restart();
      m_lastBytesTextMs.reset();
      return std::wstring(kConnectingText);
    case PipelineStage::kDownloading:
      // The first byte report follows at once and is shown whatever the interval.
      m_rate.Restart();
      m_lastBytesTextMs.reset();
      return std::nullopt;
    case PipelineStage::kVerifying:
      return std::wstring(kVerifyingText);
  }
  return std::nullopt;
}

std::optional<std::wstring> InstallingStatus::OnBytes(std::uint32_t receivedKiB,
                                                      std::uint32_t totalKiB,
                                                      std::uint64_t nowMs) {
  if (m_phase != Phase::kRunning) return std::nullopt;
  if (totalKiB != 0 && receivedKiB > totalKiB) return std::nullopt;
  m_rate.Add(receivedKiB, nowMs);
  if (m_lastBytesTextMs && nowMs - *m_lastBytesTextMs < kBytesTextIntervalMs) return std::nullopt;
  m_lastBytesTextMs = nowMs;

  const std::optional<std::uint64_t> rate = m_rate.KiBPerSecond();
  std::optional<std::uint64_t> secondsLeft;
  if (rate && *rate > 0 && totalKiB != 0) {
    const std::uint64_t seconds = CeilDiv(totalKiB - receivedKiB, *rate);
    if (seconds <= kLongestSecondsLeft) secondsLeft = seconds;
  }
  // A stalled transfer has no rate to show.
  return DownloadText(receivedKiB, totalKiB, rate && *rate > 0 ? rate : std::nullopt, secondsLeft);
}

std::optional<std::wstring> InstallingStatus::OnFailed(std::uint32_t failure,
                                                       std::uint32_t httpStatus,
                                                       bool pipelineRunning) {
  if (m_phase != Phase::kRunning || pipelineRunning) return std::nullopt;
  m_phase = Phase::kFailed;
  return FailureText(failure, httpStatus);
}

std::wstring InstallingStatus::OnSetupStart(bool started) {
  if (!started) {
    m_phase = Phase::kFailed;
    return FailureText(static_cast<std::uint32_t>(PipelineFailure::kCannotStart), 0);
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
