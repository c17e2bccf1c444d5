#include "pipeline/hand_off_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace ph {
namespace {

FullSetupChoices Choices(bool desktop, bool taskbar, bool startMenu, bool experience,
                         std::wstring directory) {
  FullSetupChoices choices;
  choices.desktopShortcut = desktop;
  choices.taskbarShortcut = taskbar;
  choices.startMenuShortcut = startMenu;
  choices.userExperienceProgram = experience;
  choices.directory = std::move(directory);
  return choices;
}

TEST(BuildFullSetupParameters, SixSwitchesInOrderWithTheFolderVerbatim) {
  const struct {
    FullSetupChoices choices;
    std::wstring line;
  } cases[] = {
      {Choices(true, true, true, true, L"C:\\Program Files\\Pixelharbour"),
       L"/silent /desktop=true /taskbar=true /startmenu=true /agree=true "
       L"/directory=\"C:\\Program Files\\Pixelharbour\""},
      {Choices(true, false, true, false, L"C:\\Program Files\\Pixelharbour"),
       L"/silent /desktop=true /taskbar=false /startmenu=true /agree=false "
       L"/directory=\"C:\\Program Files\\Pixelharbour\""},
      {Choices(false, false, false, false, L"D:\\Apps\\Pixelharbour"),
       L"/silent /desktop=false /taskbar=false /startmenu=false /agree=false "
       L"/directory=\"D:\\Apps\\Pixelharbour\""},
      // The folder read from the registry by the location code, in Chinese.
      {Choices(true, true, false, true, L"E:\\游戏\\像素港湾"),
       L"/silent /desktop=true /taskbar=true /startmenu=false /agree=true "
       L"/directory=\"E:\\游戏\\像素港湾\""},
      {Choices(true, true, true, true, L" C:\\a "),
       L"/silent /desktop=true /taskbar=true /startmenu=true /agree=true /directory=\" C:\\a \""},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildFullSetupParameters(c.choices), c.line);
}

// The switch as the parameters end: backslashes doubled only where the command-line rules would
// otherwise read them as escaping a quote, so the full setup reads the folder's own text.
TEST(BuildFullSetupParameters, DirectorySwitchReadsBackAsTheSameFolder) {
  const struct {
    std::wstring folder;
    std::wstring directorySwitch;
  } cases[] = {
      {L"C:\\Apps", L"/directory=\"C:\\Apps\""},
      {L"C:\\Apps\\", L"/directory=\"C:\\Apps\\\\\""},
      {L"C:\\Apps\\\\", L"/directory=\"C:\\Apps\\\\\\\\\""},
      // A drive root stays a root: C: alone would be the drive's current folder.
      {L"C:\\", L"/directory=\"C:\\\\\""},
      {L"\\\\server\\share\\", L"/directory=\"\\\\server\\share\\\\\""},
      {L"D:\\游戏\\", L"/directory=\"D:\\游戏\\\\\""},
      {L"", L"/directory=\"\""},
      // Windows folders hold no quote; should one get here, it stays inside the switch.
      {L"C:\\a\" /x \"", L"/directory=\"C:\\a\\\" /x \\\"\""},
      {L"C:\\a\\\"b", L"/directory=\"C:\\a\\\\\\\"b\""},
  };
  const std::wstring head = L"/silent /desktop=true /taskbar=true /startmenu=true /agree=true ";
  for (const auto& c : cases) {
    EXPECT_EQ(BuildFullSetupParameters(Choices(true, true, true, true, c.folder)),
              head + c.directorySwitch);
  }
}

// A queue that refuses a number of posts, and a window that disappears after some checks.
struct Wizard {
  int refusals = 0;
  int aliveChecks = 1000;
  int posts = 0;
  int pauses = 0;
  bool Post() {
    ++posts;
    return refusals-- <= 0;
  }
  bool Alive() { return aliveChecks-- > 0; }
};

bool Deliver(Wizard& w) {
  return PostUntilDeliveredOrGone([&] { return w.Post(); }, [&] { return w.Alive(); },
                                  [&] { ++w.pauses; });
}

TEST(PostUntilDeliveredOrGone, FirstPostThatSucceedsEndsIt) {
  Wizard w;
  EXPECT_TRUE(Deliver(w));
  EXPECT_EQ(w.posts, 1);
  EXPECT_EQ(w.pauses, 0);
}

TEST(PostUntilDeliveredOrGone, AFullQueueIsRetriedWithPausesUntilItTakesThePost) {
  Wizard w;
  w.refusals = 5;
  EXPECT_TRUE(Deliver(w));
  EXPECT_EQ(w.posts, 6);
  EXPECT_EQ(w.pauses, 5);
}

TEST(PostUntilDeliveredOrGone, GivesUpOnceTheWindowIsGone) {
  Wizard w;
  w.refusals = 1000000;
  w.aliveChecks = 3;
  EXPECT_FALSE(Deliver(w));
  EXPECT_EQ(w.posts, 4);
  EXPECT_EQ(w.pauses, 3);
}

}  // namespace
}  // namespace ph
