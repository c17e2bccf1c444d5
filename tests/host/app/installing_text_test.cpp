#include "app/installing_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>


namespace ph {
namespace {

constexpr std::uint32_t Failure(PipelineFailure f) { return static_cast<std::uint32_t>(f); }
constexpr std::uint32_t Stage(PipelineStage s) { return static_cast<std::uint32_t>(s); }
constexpr std::uint32_t kMiB = 1024;  // in KiB

TEST(FailureText, OneLinePerFailureAndTheGenericTextForAnythingUnknown) {
  const struct {
    std::uint32_t failure, status;
    const wchar_t* text;
  } cases[] = {
      {Failure(PipelineFailure::kNoConnection), 0, L"无法连接到服务器，请检查网络后重试"},
      {Failure(PipelineFailure::kHttpStatus), 404, L"服务器上找不到安装程序（HTTP 404）"},
      {Failure(PipelineFailure::kHttpStatus), 410, L"服务器上找不到安装程序（HTTP 410）"},
      {Failure(PipelineFailure::kHttpStatus), 403, L"服务器拒绝提供安装程序（HTTP 403），请稍后重试"},
      {Failure(PipelineFailure::kHttpStatus), 401, L"服务器拒绝提供安装程序（HTTP 401），请稍后重试"},
      {Failure(PipelineFailure::kHttpStatus), 500,
       L"服务器暂时无法提供安装程序（HTTP 500），请稍后重试"},
      {Failure(PipelineFailure::kHttpStatus), 503,
       L"服务器暂时无法提供安装程序（HTTP 503），请稍后重试"},
      {Failure(PipelineFailure::kHttpStatus), 429,
       L"服务器暂时无法提供安装程序（HTTP 429），请稍后重试"},
      {Failure(PipelineFailure::kHttpStatus), 418, L"服务器返回了错误（HTTP 418），请稍后重试"},
      {Failure(PipelineFailure::kHttpStatus), 302, L"服务器返回了错误（HTTP 302），请稍后重试"},
      {Failure(PipelineFailure::kStalled), 0, L"服务器长时间没有响应，请检查网络后重试"},
      {Failure(PipelineFailure::kUntrusted), 0, L"安装程序未通过安全校验"},
      {Failure(PipelineFailure::kDiskFull), 0, L"磁盘空间不足"},
      {Failure(PipelineFailure::kCannotStart), 0, L"无法启动安装程序"},
      {Failure(PipelineFailure::kBadFileName), 0, L"下载地址无效，请稍后重试"},
      {Failure(PipelineFailure::kCacheUnusable), 0, L"无法使用下载文件夹，请检查后重试"},
      {Failure(PipelineFailure::kBroken), 0, L"下载未能完成，请重试"},
      // The status only counts for an HTTP failure.
      {Failure(PipelineFailure::kUntrusted), 404, L"安装程序未通过安全校验"},
      // Statuses no server sends, or that are no failure: the generic text.
      {Failure(PipelineFailure::kHttpStatus), 0, L"下载未能完成，请重试"},
      {Failure(PipelineFailure::kHttpStatus), 99, L"下载未能完成，请重试"},
      {Failure(PipelineFailure::kHttpStatus), 600, L"下载未能完成，请重试"},
      {Failure(PipelineFailure::kHttpStatus), 200, L"下载未能完成，请重试"},
      {Failure(PipelineFailure::kHttpStatus), 206, L"下载未能完成，请重试"},
      {Failure(PipelineFailure::kHttpStatus), 0xFFFFFFFFu, L"下载未能完成，请重试"},
      // Failures the worker never posts.
      {0, 0, L"下载未能完成，请重试"},
      {10, 0, L"下载未能完成，请重试"},
      {0xFFFFFFFFu, 404, L"下载未能完成，请重试"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureText(c.failure, c.status), c.text) << c.failure << " " << c.status;
  }
}

TEST(DownloadText, ReceivedTotalRateAndTimeLeftEachOnlyWhenKnown) {
  const struct {
    std::uint64_t received, total;
    std::optional<std::uint64_t> rate, left;
    const wchar_t* text;
  } cases[] = {
      {12595, 87040, 2150, 30, L"正在下载 12.2 MB / 85.0 MB · 2.0 MB/s · 剩余约 30 秒"},
      {12 * kMiB + 308, 85 * kMiB, 2 * kMiB + 103, 30,
       L"正在下载 12.3 MB / 85.0 MB · 2.1 MB/s · 剩余约 30 秒"},
      {12 * kMiB + 308, 0, 2 * kMiB + 103, std::nullopt, L"正在下载 12.3 MB · 2.1 MB/s"},
      {12 * kMiB + 308, 85 * kMiB, std::nullopt, std::nullopt, L"正在下载 12.3 MB / 85.0 MB"},
      {0, 0, std::nullopt, std::nullopt, L"正在下载 0.0 MB"},
      // Truncated: the received part never passes the total before the end.
      {85 * kMiB - 1, 85 * kMiB, std::nullopt, std::nullopt, L"正在下载 84.9 MB / 85.0 MB"},
      {1023, 2048, 1023, 2, L"正在下载 0.9 MB / 2.0 MB · 1023 KB/s · 剩余约 2 秒"},
      {1, 2048, 0, std::nullopt, L"正在下载 0.0 MB / 2.0 MB · 0 KB/s"},
      {0, 1, 1, 0, L"正在下载 0.0 MB / 0.0 MB · 1 KB/s · 剩余约 1 秒"},
      {0, 1, 1, 59, L"正在下载 0.0 MB / 0.0 MB · 1 KB/s · 剩余约 59 秒"},
      {0, 1, 1, 60, L"正在下载 0.0 MB / 0.0 MB · 1 KB/s · 剩余约 1 分钟"},
      {0, 1, 1, 61, L"正在下载 0.0 MB / 0.0 MB · 1 KB/s · 剩余约 2 分钟"},
      {0, 1, 1, 3600, L"正在下载 0.0 MB / 0.0 MB · 1 KB/s · 剩余约 1 小时"},
      {0, 1, 1, 3660, L"正在下载 0.0 MB / 0.0 MB · 1 KB/s · 剩余约 1 小时 1 分钟"},
      {4096ull * kMiB * 1024, 4096ull * kMiB * 1024, std::nullopt, std::nullopt,
       L"正在下载 4194304.0 MB / 4194304.0 MB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DownloadText(c.received, c.total, c.rate, c.left), c.text) << c.received;
  }
}

TEST(DownloadRate, KnownAfterASecondAndSmoothedOverTheLastSeconds) {
  DownloadRate rate;
  EXPECT_FALSE(rate.KiBPerSecond());
  // 2 MiB/s in reports four times a second.
  for (std::uint64_t t = 0; t <= 750; t += 250) rate.Add(t * 2 * kMiB / 1000, t);
  EXPECT_FALSE(rate.KiBPerSecond()) << "not a second of reports yet";
  rate.Add(2 * kMiB, 1000);
  ASSERT_TRUE(rate.KiBPerSecond());
  EXPECT_EQ(*rate.KiBPerSecond(), 2 * kMiB);

  // One burst moves the estimate only part of the way.
  rate.Add(2 * kMiB + 2 * kMiB, 1250);  // 8 MiB/s for a quarter second
  ASSERT_TRUE(rate.KiBPerSecond());
  EXPECT_GT(*rate.KiBPerSecond(), 2 * kMiB);
  EXPECT_LT(*rate.KiBPerSecond(), 3 * kMiB);

  // A steady new rate takes over within a few seconds.
  std::uint64_t received = 4 * kMiB;
  for (std::uint64_t t = 1500; t <= 20000; t += 250) {
    received += kMiB / 4;  // 1 MiB/s
    rate.Add(received, t);
  }
  EXPECT_NEAR(static_cast<double>(*rate.KiBPerSecond()), 1024.0, 8.0);

  // Going backwards (a download that starts over) starts the estimate over.
  rate.Add(100, 20250);
  EXPECT_FALSE(rate.KiBPerSecond());
  rate.Add(100 + 512, 21250);
  EXPECT_EQ(rate.KiBPerSecond(), std::optional<std::uint64_t>(512));
  // A clock going backwards as well; two reports at the same instant count once.
  rate.Add(700, 100);
  rate.Add(800, 100);
  rate.Add(800 + 300, 1100);
  EXPECT_EQ(rate.KiBPerSecond(), std::optional<std::uint64_t>(400));
}

TEST(InstallingStatus, StagesInOrderWithAtMostFourByteTextsASecond) {
  InstallingStatus status;
  EXPECT_EQ(status.OnStage(Stage(PipelineStage::kConnecting)), std::nullopt) << "options page";
  EXPECT_EQ(status.OnBytes(10, 100, 0), std::nullopt) << "options page";
  EXPECT_EQ(status.Start(), L"正在连接服务器…");
  EXPECT_EQ(status.phase(), InstallingStatus::Phase::kRunning);
  EXPECT_EQ(status.OnStage(Stage(PipelineStage::kConnecting)), L"正在连接服务器…");
  EXPECT_EQ(status.OnStage(Stage(PipelineStage::kDownloading)), std::nullopt)
      << "the first byte report says it";
  EXPECT_EQ(status.OnBytes(0, 4 * kMiB, 10000), L"正在下载 0.0 MB / 4.0 MB");
  EXPECT_EQ(status.OnBytes(128, 4 * kMiB, 10125), std::nullopt) << "within a quarter second";
  EXPECT_EQ(status.OnBytes(256, 4 * kMiB, 10250), L"正在下载 0.2 MB / 4.0 MB");
  EXPECT_EQ(status.OnBytes(512, 4 * kMiB, 10500), L"正在下载 0.5 MB / 4.0 MB");
  EXPECT_EQ(status.OnBytes(768, 4 * kMiB, 10750), L"正在下载 0.7 MB / 4.0 MB");
  // A second of reports at 1 MiB/s: rate and time left.
  EXPECT_EQ(status.OnBytes(1024, 4 * kMiB, 11000),
            L"正在下载 1.0 MB / 4.0 MB · 1.0 MB/s · 剩余约 3 秒");
  // Out of range: more than the total; nothing changes.
  EXPECT_EQ(status.OnBytes(5 * kMiB, 4 * kMiB, 12000), std::nullopt);
  EXPECT_EQ(status.OnBytes(2048, 0, 12000), L"正在下载 2.0 MB · 1.0 MB/s");
  EXPECT_EQ(status.OnStage(Stage(PipelineStage::kVerifying)), L"正在校验安装程序…");
  for (const std::uint32_t bad : {0u, 4u, 0xFFFFFFFFu}) {
    EXPECT_EQ(status.OnStage(bad), std::nullopt) << bad;
  }
  // A new attempt after a break: the rate starts over.
  EXPECT_EQ(status.OnStage(Stage(PipelineStage::kConnecting)), L"正在连接服务器…");
  EXPECT_EQ(status.OnBytes(2048, 4 * kMiB, 20000), L"正在下载 2.0 MB / 4.0 MB");
  EXPECT_EQ(status.OnSetupStart(true), L"正在安装，请稍等...");
  EXPECT_EQ(status.phase(), InstallingStatus::Phase::kSetupStarted);
  EXPECT_EQ(status.OnStage(Stage(PipelineStage::kConnecting)), std::nullopt);
  EXPECT_EQ(status.OnBytes(10, 100, 30000), std::nullopt);
}

TEST(InstallingStatus, FailureOnlyOnceThePipelineHasEndedThenRetry) {
  InstallingStatus status;
  EXPECT_EQ(status.OnFailed(Failure(PipelineFailure::kStalled), 0, false), std::nullopt)
      << "options page: another program's copy";
  EXPECT_EQ(status.OnClose(), InstallingStatus::CloseAction::kNone);
  status.Start();
  EXPECT_EQ(status.OnClose(), InstallingStatus::CloseAction::kAsk);
  EXPECT_FALSE(status.RetryAllowed(false));
  // While the worker runs, a copy from elsewhere changes nothing.
  EXPECT_EQ(status.OnFailed(Failure(PipelineFailure::kHttpStatus), 404, true), std::nullopt);
  EXPECT_EQ(status.phase(), InstallingStatus::Phase::kRunning);
  EXPECT_EQ(status.OnFailed(Failure(PipelineFailure::kHttpStatus), 404, false),
            L"服务器上找不到安装程序（HTTP 404）");
  EXPECT_EQ(status.phase(), InstallingStatus::Phase::kFailed);
  EXPECT_EQ(status.OnClose(), InstallingStatus::CloseAction::kCloseNow);
  // Later copies, stages and bytes leave the failure shown.
  EXPECT_EQ(status.OnFailed(Failure(PipelineFailure::kDiskFull), 0, false), std::nullopt);
  EXPECT_EQ(status.OnStage(Stage(PipelineStage::kVerifying)), std::nullopt);
  EXPECT_EQ(status.OnBytes(1, 2, 0), std::nullopt);
  EXPECT_FALSE(status.RetryAllowed(true)) << "a pipeline still runs";
  EXPECT_TRUE(status.RetryAllowed(false));
  EXPECT_EQ(status.Start(), L"正在连接服务器…");
  EXPECT_FALSE(status.RetryAllowed(false));
  // The setup that cannot be started fails the same way, and can be retried.
  EXPECT_EQ(status.OnSetupStart(false), L"无法启动安装程序");
  EXPECT_EQ(status.phase(), InstallingStatus::Phase::kFailed);
  EXPECT_TRUE(status.RetryAllowed(false));
  EXPECT_EQ(status.OnClose(), InstallingStatus::CloseAction::kCloseNow);
  EXPECT_EQ(status.OnSetupStart(true), L"正在安装，请稍等...");
  EXPECT_EQ(status.OnClose(), InstallingStatus::CloseAction::kAsk);
  EXPECT_FALSE(status.RetryAllowed(false));
}

}  // namespace
}  // namespace ph
