// The single instance's Win32 side under Wine 8: no boundary descriptors (so the session's mutex,
// without calling the namespace functions that would end the process), and every process's
// token elevated unless started with the linked one.
#include "app/single_instance.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "pipeline/messages.h"

namespace {

TEST(SingleInstance, TheSecondClaimInOneSessionDoesNotRun) {
  ph::SingleInstance first;
  EXPECT_TRUE(first.ShouldRun());
  ph::SingleInstance second;
  EXPECT_FALSE(second.ShouldRun());
}

TEST(SingleInstance, TheClaimEndsWithItsHolder) {
  { ph::SingleInstance held; }
  ph::SingleInstance next;
  EXPECT_TRUE(next.ShouldRun());
}

TEST(WindowProcessElevation, ThisProcessIsElevatedAndAGoneWindowCannotTell) {
  const HWND window = CreateWindowExW(0, L"STATIC", L"probe", WS_POPUP, 0, 0, 10, 10, nullptr,
                                      nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(ph::WindowProcessElevation(window), ph::ProcessElevation::kElevated);
  DestroyWindow(window);
  EXPECT_EQ(ph::WindowProcessElevation(window), ph::ProcessElevation::kUnknown);
}

// A wizard window of this (elevated) process is a running wizard: the second claim brings it
// forward from its minimised state.
TEST(SingleInstance, AGenuineWizardIsRestored) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kWizardWindowClass;
  ASSERT_TRUE(RegisterClassW(&windowClass));
  const HWND wizard = CreateWindowExW(0, kWizardWindowClass, kWizardWindowTitle,
                                      WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100, nullptr,
                                      nullptr, windowClass.hInstance, nullptr);
  ASSERT_NE(wizard, nullptr);
  ShowWindow(wizard, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(wizard));
  {
    ph::SingleInstance first;
    ph::SingleInstance second;
    EXPECT_FALSE(second.ShouldRun());
  }
  EXPECT_FALSE(IsIconic(wizard));
  DestroyWindow(wizard);
  UnregisterClassW(kWizardWindowClass, windowClass.hInstance);
}

}  // namespace
