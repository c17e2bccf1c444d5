#include "pipeline/completion_post.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "pipeline/messages.h"

namespace ph {
namespace {

// A wizard stand-in on a thread of its own that does not read its queue until told to.
class StalledWizard {
 public:
  StalledWizard() {
    thread_ = std::thread([this] {
      window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                nullptr);
      ready_ = true;
      while (!drain_) Sleep(5);
      MSG msg;
      while (PeekMessageW(&msg, window_, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_DOWNLOAD_COMPLETE) {
          delete reinterpret_cast<std::wstring*>(msg.lParam);
          ++completions_;
        }
      }
      DestroyWindow(window_);
    });
    while (!ready_) Sleep(1);
  }
  ~StalledWizard() {
    drain_ = true;
    thread_.join();
  }
  HWND window() const { return window_; }
  void Drain() { drain_ = true; }
  int completions() const { return completions_; }
  void Join() { thread_.join(); }

 private:
  std::thread thread_;
  HWND window_ = nullptr;
  std::atomic<bool> ready_{false}, drain_{false};
  std::atomic<int> completions_{0};
};

TEST(PostDownloadComplete, WaitsOutAFullQueueAndDeliversThePath) {
  StalledWizard wizard;
  int filled = 0;
  while (filled < 20000 && PostMessageW(wizard.window(), WM_NULL, 0, 0)) ++filled;
  if (filled == 20000) GTEST_SKIP() << "this system's message queue never fills";

  std::atomic<bool> delivered{false};
  std::thread worker([&] {
    PostDownloadComplete(wizard.window(), std::make_unique<std::wstring>(L"C:\\x\\setup.exe"));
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
  PostDownloadComplete(window, std::make_unique<std::wstring>(L"C:\\x\\setup.exe"));
  EXPECT_FALSE(IsWindow(window));
}

}  // namespace
}  // namespace ph
