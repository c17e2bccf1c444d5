#include "pipeline/hand_off.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "pipeline/messages.h"

namespace ph {
namespace {

std::unique_ptr<LaunchPayload> Payload() {
  auto payload = std::make_unique<LaunchPayload>();
  payload->path = L"C:\\x\\setup.exe";
  return payload;
}

// A wizard stand-in on a thread of its own that does not read its queue until told to.
class StalledWizard {
 public:
  StalledWizard() {
    m_thread = std::thread([this] {
      m_window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                nullptr);
      m_ready = true;
      while (!m_drain) Sleep(5);
      MSG msg;
      while (PeekMessageW(&msg, m_window, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_DOWNLOAD_COMPLETE && ClaimPayload(msg.lParam)) ++m_completions;
      }
      DestroyWindow(m_window);
    });
    while (!m_ready) Sleep(1);
  }
  ~StalledWizard() {
    m_drain = true;
    m_thread.join();
  }
  HWND window() const { return m_window; }
  void Drain() { m_drain = true; }
  int completions() const { return m_completions; }
  void Join() { m_thread.join(); }

 private:
  std::thread m_thread;
  HWND m_window = nullptr;
  std::atomic<bool> m_ready{false}, m_drain{false};
  std::atomic<int> m_completions{0};
};

TEST(PostDownloadComplete, WaitsOutAFullQueueAndDeliversThePath) {
  StalledWizard wizard;
  int filled = 0;
  while (filled < 20000 && PostMessageW(wizard.window(), WM_NULL, 0, 0)) ++filled;
  if (filled == 20000) GTEST_SKIP() << "this system's message queue never fills";

  std::atomic<bool> delivered{false};
  std::thread worker([&] {
    PostDownloadComplete(wizard.window(), Payload());
    delivered = true;
  });
  Sleep(100);
  EXPECT_FALSE(delivered) << "the post cannot have gone through a full queue";
  wizard.Drain();
  worker.join();
  EXPECT_TRUE(delivered);
}

TEST(PostDownloadComplete, ReturnsAtOnceWhenTheWindowIsGone) {
  const HWND window =
      CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(DestroyWindow(window));
  const LPARAM value = HandOverPayload(Payload());
  PostDownloadComplete(window, Payload());
  EXPECT_FALSE(IsWindow(window));
  // The undelivered payload was taken back; the earlier one was freed when it was replaced.
  EXPECT_EQ(ClaimPayload(value), nullptr);
}

TEST(ClaimPayload, TakesOnlyTheValueHandedOverAndOnlyOnce) {
  const LPARAM real = HandOverPayload(Payload());
  LaunchPayload stranger;
  const LPARAM foreign[] = {0, 1, 0x41414141, static_cast<LPARAM>(-1), real + 1,
                            reinterpret_cast<LPARAM>(&stranger)};
  for (const LPARAM value : foreign) EXPECT_EQ(ClaimPayload(value), nullptr) << value;
  const std::unique_ptr<LaunchPayload> claimed = ClaimPayload(real);
  ASSERT_NE(claimed, nullptr);
  EXPECT_EQ(claimed->path, L"C:\\x\\setup.exe");
  EXPECT_EQ(ClaimPayload(real), nullptr);
}

}  // namespace
}  // namespace ph
