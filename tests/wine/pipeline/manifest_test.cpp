// StartPipeline and IsPipelineRunning: a run is over when its last worker has ended, whichever
// way it ends. Nothing serves the build's port while this runs (the test is locked against the
// program tests), so the manifest fetch falls back and the download gives up at its size query.
#include "pipeline/manifest.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace ph {
namespace {

constexpr DWORD kRunLimitMs = 60000;

bool WaitForTheRunToEnd() {
  const DWORD start = GetTickCount();
  while (IsPipelineRunning() && GetTickCount() - start < kRunLimitMs) Sleep(10);
  return !IsPipelineRunning();
}

TEST(StartPipeline, TheRunLastsUntilTheDownloadWorkerHasGivenUp) {
  // The workers post into its queue, which nobody reads; they end all the same.
  const HWND wizard = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      nullptr, nullptr);
  ASSERT_NE(wizard, nullptr);
  EXPECT_FALSE(IsPipelineRunning());
  ASSERT_TRUE(StartPipeline(wizard));
  // Set before the first worker starts: the manifest's network work has not even begun.
  EXPECT_TRUE(IsPipelineRunning());
  EXPECT_TRUE(WaitForTheRunToEnd());
  DestroyWindow(wizard);
}

TEST(StartPipeline, TheRunEndsWhenTheManifestWorkerStartsNoDownload) {
  ASSERT_TRUE(StartPipeline(nullptr));  // the worker refuses the missing window at once
  EXPECT_TRUE(WaitForTheRunToEnd());
}

}  // namespace
}  // namespace ph
