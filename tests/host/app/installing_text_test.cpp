#include "app/installing_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>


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
      {Failure(PipelineFailure::kHttpStatus), 404,
       L"服务器上找不到安装程序（HTTP 404），请稍后重试或从官网下载"},
      {Failure(PipelineFailure::kHttpStatus), 410,
       L"服务器上找不到安装程序（HTTP 410），请稍后重试或从官网下载"},
      {Failure(PipelineFailure::kHttpStatus), 403,
       L"服务器拒绝提供安装程序（HTTP 403），请稍后重试或从官网下载"},
      {Failure(PipelineFailure::kHttpStatus), 401,
       L"服务器拒绝提供安装程序（HTTP 401），请稍后重试或从官网下载"},
      {Failure(PipelineFailure::kHttpStatus), 500,
       L"服务器暂时无法提供安装程序（HTTP 500），请稍后重试"},
      {Failure(PipelineFailure::kHttpStatus), 503,
       L"服务器暂时无法提供安装程序（HTTP 503），请稍后重试"},
      {Failure(PipelineFailure::kHttpStatus), 429,
       L"服务器暂时无法提供安装程序（HTTP 429），请稍后重试"},
      {Failure(PipelineFailure::kHttpStatus), 418, L"服务器返回了错误（HTTP 418），请稍后重试"},
      {Failure(PipelineFailure::kHttpStatus), 302, L"服务器返回了错误（HTTP 302），请稍后重试"},
      {Failure(PipelineFailure::kStalled), 0, L"服务器长时间没有响应，请检查网络后重试"},
      {Failure(PipelineFailure::kUntrusted), 0,
       L"安装程序未通过安全校验，请重新下载或从官网下载"},
      {Failure(PipelineFailure::kDiskFull), 0, L"磁盘空间不足，请清理磁盘后重试"},
      {Failure(PipelineFailure::kCannotStart), 0,
       L"无法启动安装程序，请重试或从官网下载"},
      {Failure(PipelineFailure::kBadFileName), 0,
       L"下载地址无效，请稍后重试或从官网下载"},
      {Failure(PipelineFailure::kCacheUnusable), 0,
       L"无法使用下载文件夹，请稍后重试或从官网下载"},
      {Failure(PipelineFailure::kBroken), 0, L"下载未能完成，请检查网络后重试"},
      // The status only counts for an HTTP failure.
      {Failure(PipelineFailure::kUntrusted), 404,
       L"安装程序未通过安全校验，请重新下载或从官网下载"},
      // Statuses no server sends, or that are no failure: the generic text.
      {Failure(PipelineFailure::kHttpStatus), 0, L"下载未能完成，请检查网络后重试"},
      {Failure(PipelineFailure::kHttpStatus), 99, L"下载未能完成，请检查网络后重试"},
      {Failure(PipelineFailure::kHttpStatus), 600, L"下载未能完成，请检查网络后重试"},
      {Failure(PipelineFailure::kHttpStatus), 200, L"下载未能完成，请检查网络后重试"},
      {Failure(PipelineFailure::kHttpStatus), 206, L"下载未能完成，请检查网络后重试"},
      {Failure(PipelineFailure::kHttpStatus), 0xFFFFFFFFu, L"下载未能完成，请检查网络后重试"},
      // Failures the worker never posts.
      {0, 0, L"下载未能完成，请检查网络后重试"},
      {10, 0, L"下载未能完成，请检查网络后重试"},
      {0xFFFFFFFFu, 404, L"下载未能完成，请检查网络后重试"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureText(c.failure, c.status), c.text) << c.failure << " " << c.status;
  }
  // Only the untrusted file's retry does something else than try again: it fetches afresh.
  EXPECT_EQ(RetryText(Failure(PipelineFailure::kUntrusted)), L"重新下载");
  for (const std::uint32_t failure : {1u, 2u, 3u, 5u, 6u, 7u, 8u, 9u, 0u, 0xFFFFFFFFu}) {
    EXPECT_EQ(RetryText(failure), L"重试") << failure;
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
      {0, 1, 1, 61, L"正在下载 0.0 MB / 0.0 MB · 1 KB/s · 剩余约 1 分钟 1 秒"},
      {0, 1, 1, 150, L"正在下载 0.0 MB / 0.0 MB · 1 KB/s · 剩余约 2 分钟 30 秒"},
      {0, 1, 1, 3599, L"正在下载 0.0 MB / 0.0 MB · 1 KB/s · 剩余约 59 分钟 59 秒"},
      {0, 1, 1, 3600, L"正在下载 0.0 MB / 0.0 MB · 1 KB/s · 剩余约 1 小时"},
      {0, 1, 1, 3660, L"正在下载 0.0 MB / 0.0 MB · 1 KB/s · 剩余约 1 小时 1 分钟"},
      {4096ull * kMiB * 1024, 4096ull * kMiB * 1024, std::nullopt, std::nullopt,
       L"正在下载 4194304.0 MB / 4194304.0 MB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DownloadText(c.received, c.total, c.rate, c.left), c.text) << c.received;
  }
}

TEST(WaitingText, SaysItWaitsOrWhichAttemptItIsWithWhatArrived) {
  EXPECT_EQ(WaitingText(1843, 21197), L"网络连接缓慢或已中断，正在等待数据 · 已下载 1.7 MB / 20.7 MB");
  EXPECT_EQ(WaitingText(1843, 0), L"网络连接缓慢或已中断，正在等待数据 · 已下载 1.7 MB");
  EXPECT_EQ(ReconnectingText(2, 4, 1843, 21197),
            L"正在重新连接服务器（第 2 次，共 4 次） · 已下载 1.7 MB / 20.7 MB");
  EXPECT_EQ(ReconnectingText(4, 4, 1843, 0),
            L"正在重新连接服务器（第 4 次，共 4 次） · 已下载 1.7 MB");
  // Nothing arrived yet (the manifest, the first request): only the attempt.
  EXPECT_EQ(ReconnectingText(3, 4, 0, 0), L"正在重新连接服务器（第 3 次，共 4 次）");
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

  // Going backwards (a block sent again, a download that starts over) moves only the point the
  // bytes count from: the line is the same.
  rate.Add(100, 20250);
  EXPECT_NEAR(static_cast<double>(*rate.KiBPerSecond()), 1024.0, 8.0);
  for (std::uint64_t t = 20500; t <= 40000; t += 250) rate.Add(100 + (t - 20250) / 2, t);
  EXPECT_NEAR(static_cast<double>(*rate.KiBPerSecond()), 500.0, 4.0);
  // A wait is no part of the rate: after 20 s without a byte it is what it was.
  rate.Add(100 + (40000 - 20250) / 2 + 128, 60000);
  EXPECT_NEAR(static_cast<double>(*rate.KiBPerSecond()), 500.0, 4.0);
  // A clock going backwards starts it over; two reports at the same instant count once.
  rate.Add(700, 100);
  rate.Add(800, 100);
  rate.Add(800 + 300, 1100);
  EXPECT_EQ(rate.KiBPerSecond(), std::optional<std::uint64_t>(400));
}

// ---- the time left on shaped lines ----

// A line: its rate in KiB/s at each moment, the size, and what was there before this run.
struct ShapedLine {
  const char* name;
  std::function<double(double seconds)> kiBPerSecond;
  std::uint64_t totalKiB;
  std::uint64_t resumedKiB;
  // The estimate is judged from here on (after the first byte), and where the truth includes
  // a stall nobody can foresee, only once it is over.
  double judgedFromS;
  // A block sent again at a reconnection, at this second (0: none).
  double blockAgainAtS;
};

constexpr double kMB = 1024.0;  // KiB

double Alternating(double t) { return std::fmod(t, 12.0) < 6.0 ? 2.9 * kMB : 0.48 * kMB; }

const ShapedLine kLines[] = {
    {"steady", [](double) { return 2.0 * kMB; }, 120 * kMiB, 0, 2.0, 0},
    {"alternating", Alternating, 300 * kMiB, 0, 20.0, 0},
    {"stall", [](double t) { return t >= 20.0 && t < 45.0 ? 0.0 : 1.5 * kMB; }, 120 * kMiB, 0,
     45.0, 0},
    {"resume", [](double) { return 1.0 * kMB; }, 100 * kMiB, 40 * kMiB, 2.0, 30.0},
    {"very slow", [](double) { return 8.0; }, 4 * kMiB, 0, 5.0, 0},
    {"very fast", [](double) { return 100.0 * kMB; }, 300 * kMiB, 0, 1.0, 0},
};

struct Update {
  double atS, trueS;
  std::optional<std::uint64_t> shownS;
};

// The worker's reports (whole KiB, at most four a second, only when bytes came) fed to the
// estimate; the true time left is when the line's bytes are all there.
std::vector<Update> RunLine(const ShapedLine& line) {
  constexpr double kStepS = 0.001;
  std::vector<double> receivedAt;  // KiB of this run at each millisecond
  double received = 0;
  const double wanted = static_cast<double>(line.totalKiB - line.resumedKiB);
  for (double t = 0; received < wanted; t += kStepS) {
    receivedAt.push_back(received);
    received += line.kiBPerSecond(t) * kStepS;
  }
  const double endS = static_cast<double>(receivedAt.size()) * kStepS;
  TimeLeft timeLeft;
  std::vector<Update> updates;
  std::uint64_t lastKiB = 0;
  bool first = true;
  bool blockSent = false;
  for (std::size_t ms = 0;; ms += 250) {
    const bool end = ms >= receivedAt.size();
    std::uint64_t kiB = end ? line.totalKiB
                            : line.resumedKiB + static_cast<std::uint64_t>(receivedAt[ms]);
    if (!first && kiB == lastKiB && !end) continue;
    if (line.blockAgainAtS != 0 && !blockSent && static_cast<double>(ms) / 1000 >= line.blockAgainAtS) {
      blockSent = true;
      timeLeft.Add(kiB - 4, ms);  // the reconnection's first report, a block behind
      timeLeft.StartAttempt();
    }
    first = false;
    lastKiB = kiB;
    timeLeft.Add(kiB, ms);
    const double atS = static_cast<double>(ms) / 1000;
    updates.push_back({atS, endS - atS, timeLeft.Shown(kiB, line.totalKiB)});
    if (end) break;
  }
  return updates;
}

TEST(TimeLeft, HoldsStillAndNearTheTruthOnShapedLines) {
  for (const ShapedLine& line : kLines) {
    const std::vector<Update> updates = RunLine(line);
    const bool table = std::getenv("PH_TIME_LEFT_TABLE") && std::string(line.name) ==
                                                                std::getenv("PH_TIME_LEFT_TABLE");
    std::optional<std::uint64_t> previous;
    double worst = 0, worstJump = 1;
    for (const Update& u : updates) {
      if (table && u.shownS != previous) {
        std::printf("%7.2f s  true %6.1f s  shown %s\n", u.atS, u.trueS,
                    u.shownS ? std::to_string(*u.shownS).c_str() : "-");
      }
      if (u.atS < line.judgedFromS || u.trueS <= 0) {
        previous = u.shownS;
        continue;
      }
      ASSERT_TRUE(u.shownS) << line.name << " at " << u.atS;
      const double shown = static_cast<double>(*u.shownS);
      // Within 35 % while 20 s or more are left; in the last seconds, where a swinging line's
      // next few seconds decide everything, within 8 s.
      const double allowed = u.trueS >= 20 ? 0.35 * u.trueS : 8.0;
      EXPECT_LE(std::fabs(shown - u.trueS), allowed)
          << line.name << " at " << u.atS << " s: shown " << shown << ", true " << u.trueS;
      if (u.trueS >= 20) worst = std::max(worst, std::fabs(shown / u.trueS - 1));
      if (previous && *previous >= 10 && *u.shownS >= 10) {
        const double jump = std::max(shown / static_cast<double>(*previous),
                                     static_cast<double>(*previous) / shown);
        worstJump = std::max(worstJump, jump);
        EXPECT_LE(jump, 1.5) << line.name << " at " << u.atS << " s: " << *previous << " -> "
                             << shown;
      }
      previous = u.shownS;
    }
    if (table) std::printf("worst %.0f %%, largest step x%.2f\n", worst * 100, worstJump);
  }
}

TEST(TimeLeft, UnknownWithoutATotalOrAFullSecondAndSteadyAcrossNeighbours) {
  TimeLeft timeLeft;
  timeLeft.Add(0, 0);
  timeLeft.Add(256, 250);
  EXPECT_EQ(timeLeft.Shown(256, 10 * kMiB), std::nullopt) << "a quarter second";
  for (std::uint64_t t = 500; t <= 2000; t += 250) timeLeft.Add(t * 1024 / 1000, t);
  EXPECT_EQ(timeLeft.Shown(2048, 0), std::nullopt) << "no total";
  EXPECT_EQ(timeLeft.Shown(2048, 2048 + 30 * 1024), std::optional<std::uint64_t>(30));
  // 33.5 s would round to 35, but within a quarter step (1.25 s) of the boundary 30 stays;
  // 34 s is past it. And back: 31.5 s stays 35, 31 s returns to 30.
  auto left = [&](double seconds) {
    return timeLeft.Shown(2048, 2048 + static_cast<std::uint64_t>(seconds * 1024));
  };
  EXPECT_EQ(left(33.5), std::optional<std::uint64_t>(30));
  EXPECT_EQ(left(34.0), std::optional<std::uint64_t>(35));
  EXPECT_EQ(left(31.5), std::optional<std::uint64_t>(35));
  EXPECT_EQ(left(31.0), std::optional<std::uint64_t>(30));
  // Further than a neighbour: at once.
  EXPECT_EQ(left(41.0), std::optional<std::uint64_t>(40));
  // Far beyond a useful estimate: nothing.
  EXPECT_EQ(timeLeft.Shown(2048, 0xFFFFFFFFull * 1024), std::nullopt);
}

TEST(InstallingStatus, StagesInOrderWithAtMostFourByteTextsASecond) {
  InstallingStatus status;
  EXPECT_EQ(status.OnStage(Stage(PipelineStage::kConnecting), 0, 0), std::nullopt) << "options page";
  EXPECT_EQ(status.OnBytes(10, 100, 0), std::nullopt) << "options page";
  EXPECT_EQ(status.Start(), L"正在连接服务器…");
  EXPECT_EQ(status.phase(), InstallingStatus::Phase::kRunning);
  EXPECT_EQ(status.OnStage(Stage(PipelineStage::kConnecting), 0, 0), L"正在连接服务器…");
  EXPECT_EQ(status.OnStage(Stage(PipelineStage::kDownloading), 0, 0), std::nullopt)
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
  EXPECT_EQ(status.OnStage(Stage(PipelineStage::kVerifying), 0, 0), L"正在校验安装程序…");
  for (const std::uint32_t bad : {0u, 5u, 0xFFFFFFFFu}) {
    EXPECT_EQ(status.OnStage(bad, 0, 0), std::nullopt) << bad;
  }
  // A new attempt after a break: the rate starts over.
  EXPECT_EQ(status.OnStage(Stage(PipelineStage::kConnecting), 0, 0), L"正在连接服务器…");
  EXPECT_EQ(status.OnBytes(2048, 4 * kMiB, 20000), L"正在下载 2.0 MB / 4.0 MB");
  EXPECT_EQ(status.OnSetupStart(true), L"正在安装，请稍等...");
  EXPECT_EQ(status.phase(), InstallingStatus::Phase::kSetupStarted);
  EXPECT_EQ(status.OnStage(Stage(PipelineStage::kConnecting), 0, 0), std::nullopt);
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
            L"服务器上找不到安装程序（HTTP 404），请稍后重试或从官网下载");
  EXPECT_EQ(status.failure(), Failure(PipelineFailure::kHttpStatus));
  EXPECT_EQ(status.phase(), InstallingStatus::Phase::kFailed);
  EXPECT_EQ(status.OnClose(), InstallingStatus::CloseAction::kCloseNow);
  // Later copies, stages and bytes leave the failure shown.
  EXPECT_EQ(status.OnFailed(Failure(PipelineFailure::kDiskFull), 0, false), std::nullopt);
  EXPECT_EQ(status.OnStage(Stage(PipelineStage::kVerifying), 0, 0), std::nullopt);
  EXPECT_EQ(status.OnBytes(1, 2, 0), std::nullopt);
  EXPECT_FALSE(status.RetryAllowed(true)) << "a pipeline still runs";
  EXPECT_TRUE(status.RetryAllowed(false));
  EXPECT_EQ(status.Start(), L"正在连接服务器…");
  EXPECT_FALSE(status.RetryAllowed(false));
  // The setup that cannot be started fails the same way, and can be retried.
  EXPECT_EQ(status.failure(), 0u) << "none shows";
  EXPECT_EQ(status.OnSetupStart(false), L"无法启动安装程序，请重试或从官网下载");
  EXPECT_EQ(status.failure(), Failure(PipelineFailure::kCannotStart));
  EXPECT_EQ(status.phase(), InstallingStatus::Phase::kFailed);
  EXPECT_TRUE(status.RetryAllowed(false));
  EXPECT_EQ(status.OnClose(), InstallingStatus::CloseAction::kCloseNow);
  EXPECT_EQ(status.OnSetupStart(true), L"正在安装，请稍等...");
  EXPECT_EQ(status.OnClose(), InstallingStatus::CloseAction::kAsk);
  EXPECT_FALSE(status.RetryAllowed(false));
}

TEST(InstallingStatus, WaitsAfterThreeSecondsWithoutAByteAndReconnectsByAttempt) {
  const std::uint32_t reconnecting = Stage(PipelineStage::kReconnecting);
  InstallingStatus status;
  status.Start();
  EXPECT_EQ(status.OnTick(60000), std::nullopt) << "connecting: nothing to wait for yet";
  status.OnStage(Stage(PipelineStage::kDownloading), 0, 1000);
  std::uint64_t now = 1000;
  for (std::uint32_t kiB = 0; kiB <= 2048; kiB += 256, now += 250) {
    status.OnBytes(kiB, 20 * kMiB, now);
  }
  const std::uint64_t lastByte = now - 250;
  EXPECT_FALSE(status.waiting());
  EXPECT_EQ(status.OnTick(lastByte + 2900), std::nullopt);
  EXPECT_EQ(status.OnTick(lastByte + 3000),
            L"网络连接缓慢或已中断，正在等待数据 · 已下载 2.0 MB / 20.0 MB");
  EXPECT_TRUE(status.waiting());
  EXPECT_EQ(status.OnTick(lastByte + 4000), std::nullopt) << "said once";
  // Bytes again: the old line at once, with the rate and time left of before the wait.
  EXPECT_EQ(status.OnBytes(2048 + 64, 20 * kMiB, lastByte + 4100),
            L"正在下载 2.0 MB / 20.0 MB · 1.0 MB/s · 剩余约 20 秒");
  EXPECT_FALSE(status.waiting());
  // The worker gives the attempt up and tries again: which attempt of how many.
  EXPECT_EQ(status.OnStage(reconnecting, 2, 20000),
            L"正在重新连接服务器（第 2 次，共 4 次） · 已下载 2.0 MB / 20.0 MB");
  EXPECT_TRUE(status.waiting());
  EXPECT_EQ(status.OnTick(40000), std::nullopt) << "reconnecting says so until bytes come";
  EXPECT_EQ(status.OnStage(reconnecting, 4, 40000),
            L"正在重新连接服务器（第 4 次，共 4 次） · 已下载 2.0 MB / 20.0 MB");
  for (const std::uint32_t bad : {0u, 1u, 5u, 0xFFFFFFFFu}) {
    EXPECT_EQ(status.OnStage(reconnecting, bad, 40000), std::nullopt) << bad;
  }
  EXPECT_EQ(status.OnStage(Stage(PipelineStage::kDownloading), 0, 41000), std::nullopt);
  EXPECT_EQ(status.OnBytes(2048 + 64, 20 * kMiB, 41000),
            L"正在下载 2.0 MB / 20.0 MB · 1.0 MB/s · 剩余约 20 秒");
  EXPECT_FALSE(status.waiting());
  // The total: unknown once a report says there is none; a new run forgets it.
  EXPECT_FALSE(status.totalUnknown());
  status.OnBytes(4096, 0, 41500);
  EXPECT_TRUE(status.totalUnknown());
  EXPECT_EQ(status.OnStage(Stage(PipelineStage::kVerifying), 0, 42000), L"正在校验安装程序…");
  EXPECT_EQ(status.OnTick(50000), std::nullopt) << "checking is no wait for bytes";
  status.OnFailed(Failure(PipelineFailure::kUntrusted), 0, false);
  EXPECT_FALSE(status.waiting());
  EXPECT_EQ(status.OnStage(reconnecting, 2, 50000), std::nullopt) << "failed: stays";
  status.Start();
  EXPECT_FALSE(status.totalUnknown());
  // Reconnecting before any byte (the manifest): only the attempt.
  EXPECT_EQ(status.OnStage(reconnecting, 3, 60000), L"正在重新连接服务器（第 3 次，共 4 次）");
}

}  // namespace
}  // namespace ph
