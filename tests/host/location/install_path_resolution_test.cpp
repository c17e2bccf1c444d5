/*
 * Checks how the install folder is chosen, using a platform double that logs calls and trace lines
 * in one list. ResolveInstallPath starts from the typed text, turns to the registry folder when
 * that is empty or relative, and ends at the default; it also creates the folder and falls back
 * the same way when creation fails. PrefillInstallPath only proposes a path and creates nothing.
 * Most tests compare the whole list, so the order of steps, the exact wording and the absence of
 * extra calls are all part of what is fixed here.
 */
#include "location/install_path_resolution.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The last resort of both functions. It differs from the double's program files folder, so a
// result shows which of the two sources was used.
const std::wstring kDefault = L"C:\\Program Files\\Pixelharbour";

// Stands in for the registry, the shell's relative test and the file system, and records every
// call in order, so a test sees which lines are traced between which platform steps.
class RecordingPlatform : public ph::LocationPlatform {
 public:
  // Left empty, it stands for a registry without a stored folder.
  std::wstring registry;
  // Only PrefillInstallPath asks for this; the full event lists of ResolveInstallPath contain no
  // such call. An empty optional plays a shell that gives no answer.
  std::optional<std::wstring> programFiles = std::wstring(L"C:\\Program Files (x86)");
  // A path listed here fails on every attempt with the same error; any other path succeeds, and
  // nothing is remembered about folders already created.
  std::map<std::wstring, std::int32_t> failingFolders;  // path -> error
  std::set<std::wstring> unsafeFolders;
  std::vector<std::wstring> events;

  std::wstring RegistryInstallDir() override {
    events.push_back(L"registry");
    return registry;
  }
  bool IsSafeForElevatedInstall(const std::wstring& folder) override {
    events.push_back(L"judge " + folder);
    return unsafeFolders.count(folder) == 0;
  }
  // As PathIsRelativeW: absolute when it starts with "\" or has a drive colon.
  bool IsRelativePath(const std::wstring& path) override {
    // Indexing an empty wstring at 0 yields a null character, so empty text counts as relative
    // here. This test is not logged, which is why no expected list mentions it.
    return !(path[0] == L'\\' || (path.size() >= 2 && path[1] == L':'));
  }
  ph::FolderCreation CreateFolder(const std::wstring& path) override {
    events.push_back(L"create " + path);
    const auto failing = failingFolders.find(path);
    if (failing == failingFolders.end()) return {true, 0};
    return {false, failing->second};
  }
  std::optional<std::wstring> ProgramFilesFolder() override {
    events.push_back(L"program files");
    return programFiles;
  }
  // Trace lines enter the list unchanged, including the newline that the traced code appends,
  // while calls are logged without one.
  void Trace(const std::wstring& line) override { events.push_back(line); }
};

std::wstring Line(const std::wstring& lead, const std::wstring& path) { return lead + path + L"\n"; }

TEST(ResolveInstallPath, EmptyEditWithoutRegistryCreatesTheDefaultFolder) {
  RecordingPlatform platform;
  EXPECT_EQ(ph::ResolveInstallPath(L"", platform), kDefault);
  // The typed text is traced before anything is decided, so the first line appears even when
  // nothing was typed.
  const std::vector<std::wstring> expected = {
      L"[DEBUG] 用户输入路径: \n",
      L"registry",
      Line(L"[DEBUG] 使用默认路径: ", kDefault),
      Line(L"[DEBUG] 尝试创建目录: ", kDefault),
      L"create " + kDefault,
      Line(L"[DEBUG] 目录创建成功: ", kDefault),
  };
  EXPECT_EQ(platform.events, expected);
}

TEST(ResolveInstallPath, EmptyEditTakesTheRegistryFolderWithoutTheProductFolder) {
  RecordingPlatform platform;
  // The stored folder is used as it is: only typed folders get the product folder appended. It is
  // judged before the line that says it is used.
  platform.registry = L"D:\\Apps\\Tools";
  EXPECT_EQ(ph::ResolveInstallPath(L"", platform), L"D:\\Apps\\Tools");
  const std::vector<std::wstring> expected = {
      L"[DEBUG] 用户输入路径: \n",
      L"registry",
      L"judge D:\\Apps\\Tools",
      L"[DEBUG] 使用注册表路径: D:\\Apps\\Tools\n",
      L"[DEBUG] 尝试创建目录: D:\\Apps\\Tools\n",
      L"create D:\\Apps\\Tools",
      L"[DEBUG] 目录创建成功: D:\\Apps\\Tools\n",
  };
  EXPECT_EQ(platform.events, expected);
}

TEST(ResolveInstallPath, RelativeTextIsDiscarded) {
  RecordingPlatform platform;
  EXPECT_EQ(ph::ResolveInstallPath(L"Apps\\Pixelharbour", platform), kDefault);
  const std::vector<std::wstring> expected = {
      L"[DEBUG] 用户输入路径: Apps\\Pixelharbour\n",
      L"[DEBUG] 用户输入的路径不是绝对路径: Apps\\Pixelharbour\n",
      L"registry",
      Line(L"[DEBUG] 使用默认路径: ", kDefault),
      Line(L"[DEBUG] 尝试创建目录: ", kDefault),
      L"create " + kDefault,
      Line(L"[DEBUG] 目录创建成功: ", kDefault),
  };
  EXPECT_EQ(platform.events, expected);

  // A fresh double, because events accumulate over the life of one object.
  RecordingPlatform withRegistry;
  withRegistry.registry = L"E:\\Old";
  EXPECT_EQ(ph::ResolveInstallPath(L"Apps", withRegistry), L"E:\\Old");
}

TEST(ResolveInstallPath, TypedFolderIsCompletedAndTracedOnlyWhenCompleted) {
  struct Case {
    const wchar_t* typed;
    const wchar_t* result;
  };
  const Case cases[] = {
      {L"D:\\Apps", L"D:\\Apps\\Pixelharbour"},
      {L"D:\\Apps\\", L"D:\\Apps\\Pixelharbour"},
      {L"D:\\", L"D:\\Pixelharbour"},
      {L"D:\\Apps\\PIXELHARBOUR", nullptr},
      {L"D:\\Pixelharbour\\", L"D:\\Pixelharbour\\Pixelharbour"},
      {L"D:\\MyPixelharbour", L"D:\\MyPixelharbour\\Pixelharbour"},
  };
  for (const Case& c : cases) {
    RecordingPlatform platform;
    const std::wstring result = c.result ? c.result : c.typed;
    EXPECT_EQ(ph::ResolveInstallPath(c.typed, platform), result);
    std::vector<std::wstring> expected = {Line(L"[DEBUG] 用户输入路径: ", c.typed)};
    // The completion line exists only if something was appended. No row expects a registry event,
    // since the typed folder could be created.
    if (c.result) expected.push_back(Line(L"[DEBUG] 用户路径补充后: ", result));
    expected.push_back(Line(L"[DEBUG] 尝试创建目录: ", result));
    expected.push_back(L"create " + result);
    expected.push_back(Line(L"[DEBUG] 目录创建成功: ", result));
    EXPECT_EQ(platform.events, expected) << testing::PrintToString(std::wstring(c.typed));
  }
}

TEST(ResolveInstallPath, FailedFolderWithoutRegistryFallsBackToTheDefault) {
  RecordingPlatform platform;
  platform.failingFolders[L"Q:\\Apps\\Pixelharbour"] = 3;
  EXPECT_EQ(ph::ResolveInstallPath(L"Q:\\Apps", platform), kDefault);
  // The registry is read only after the creation has failed. The fallback to the default logs its
  // creation without the attempt and success lines that surround the first one.
  const std::vector<std::wstring> expected = {
      L"[DEBUG] 用户输入路径: Q:\\Apps\n",
      L"[DEBUG] 用户路径补充后: Q:\\Apps\\Pixelharbour\n",
      L"[DEBUG] 尝试创建目录: Q:\\Apps\\Pixelharbour\n",
      L"create Q:\\Apps\\Pixelharbour",
      L"[DEBUG] 创建目录失败: Q:\\Apps\\Pixelharbour, 错误码: 3\n",
      L"registry",
      Line(L"[DEBUG] 无注册表路径，使用默认路径: ", kDefault),
      L"create " + kDefault,
  };
  EXPECT_EQ(platform.events, expected);
}

TEST(ResolveInstallPath, FailedFolderFallsBackToTheRegistryFolder) {
  RecordingPlatform platform;
  platform.registry = L"E:\\Old";
  platform.failingFolders[L"Q:\\Pixelharbour"] = 3;
  EXPECT_EQ(ph::ResolveInstallPath(L"Q:\\", platform), L"E:\\Old");
  // The registry folder is judged on the fallback path too, and again it gets no product folder.
  const std::vector<std::wstring> expected = {
      L"[DEBUG] 用户输入路径: Q:\\\n",
      L"[DEBUG] 用户路径补充后: Q:\\Pixelharbour\n",
      L"[DEBUG] 尝试创建目录: Q:\\Pixelharbour\n",
      L"create Q:\\Pixelharbour",
      L"[DEBUG] 创建目录失败: Q:\\Pixelharbour, 错误码: 3\n",
      L"registry",
      L"judge E:\\Old",
      L"[DEBUG] 回退到注册表路径: E:\\Old\n",
      L"create E:\\Old",
  };
  EXPECT_EQ(platform.events, expected);
}

TEST(ResolveInstallPath, RegistryFolderThatCannotBeCreatedIsTriedTwiceThenTheDefault) {
  RecordingPlatform platform;
  platform.registry = L"Q:\\Old";
  platform.failingFolders[L"Q:\\Old"] = 3;
  platform.failingFolders[kDefault] = 5;  // the default is returned even when it fails
  EXPECT_EQ(ph::ResolveInstallPath(L"", platform), kDefault);
  // The second half repeats the registry read, the judgement and the creation, because the
  // fallback does not know that the failed folder came from the registry. The list ends with the
  // default's creation: its error 5 is neither traced nor passed on.
  const std::vector<std::wstring> expected = {
      L"[DEBUG] 用户输入路径: \n",
      L"registry",
      L"judge Q:\\Old",
      L"[DEBUG] 使用注册表路径: Q:\\Old\n",
      L"[DEBUG] 尝试创建目录: Q:\\Old\n",
      L"create Q:\\Old",
      L"[DEBUG] 创建目录失败: Q:\\Old, 错误码: 3\n",
      L"registry",
      L"judge Q:\\Old",
      L"[DEBUG] 回退到注册表路径: Q:\\Old\n",
      L"create Q:\\Old",
      L"[DEBUG] 注册表路径创建失败: Q:\\Old, 错误码: 3\n",
      Line(L"[DEBUG] 回退到默认路径: ", kDefault),
      L"create " + kDefault,
  };
  EXPECT_EQ(platform.events, expected);
}

TEST(ResolveInstallPath, LongTypedTextIsTracedCutButUsedWhole) {
  RecordingPlatform platform;
  // 3 + 252 = 255 characters typed; a backslash and the 12 letters of the product folder make 268.
  const std::wstring typed = L"D:\\" + std::wstring(252, L'a');  // 255, the edit's limit
  const std::wstring completed = typed + L"\\Pixelharbour";
  platform.failingFolders[completed] = 206;
  EXPECT_EQ(ph::ResolveInstallPath(typed, platform), kDefault);
  // Guards the access to index 3 below: two lines for the text and its completion and one for the
  // attempt come before the creation.
  ASSERT_GE(platform.events.size(), 5u);
  for (const std::wstring& event : platform.events) {
    // Only trace lines are bound to 255 characters, and the newline must survive the cut. The
    // creation event is longer on purpose.
    if (event.rfind(L"[DEBUG]", 0) == 0) {
      EXPECT_LE(event.size(), 255u);
      EXPECT_EQ(event.back(), L'\n');
    }
  }
  EXPECT_EQ(platform.events[3], L"create " + completed);  // the folder itself is not cut
}

TEST(PrefillInstallPath, RegistryFolderAsStoredElseProgramFilesElseDefault) {
  RecordingPlatform stored;
  // The variable stays unexpanded, both in the result and in the path handed to the judgement.
  stored.registry = L"%ProgramFiles%\\Apps";
  EXPECT_EQ(ph::PrefillInstallPath(stored), L"%ProgramFiles%\\Apps");
  // No shell call.
  EXPECT_EQ(stored.events, (std::vector<std::wstring>{L"registry", L"judge %ProgramFiles%\\Apps"}));

  RecordingPlatform relative;
  relative.registry = L"Apps";  // no relative test, no suffix rule
  EXPECT_EQ(ph::PrefillInstallPath(relative), L"Apps");

  RecordingPlatform none;
  EXPECT_EQ(ph::PrefillInstallPath(none), L"C:\\Program Files (x86)\\Pixelharbour");

  // Without a registry folder and without an answer from the shell only the built-in default
  // remains.
  RecordingPlatform noShell;
  noShell.programFiles.reset();
  EXPECT_EQ(ph::PrefillInstallPath(noShell), kDefault);
}

// Shared by the tests with an unsafe registry folder; its path must match the one they store.
const std::wstring kUnsafeLine = L"[DEBUG] 注册表路径可被非管理员更改，不予采用: C:\\Users\\Public\\Pixelharbour\n";

TEST(ResolveInstallPath, UnsafeRegistryFolderIsTreatedAsMissing) {
  RecordingPlatform platform;
  platform.registry = L"C:\\Users\\Public\\Pixelharbour";
  platform.unsafeFolders.insert(platform.registry);
  EXPECT_EQ(ph::ResolveInstallPath(L"", platform), kDefault);
  // The refusal line replaces the one that announces the registry folder, and no creation of that
  // folder is logged. From there on the list is the same as with an empty registry.
  const std::vector<std::wstring> expected = {
      L"[DEBUG] 用户输入路径: \n",
      L"registry",
      L"judge C:\\Users\\Public\\Pixelharbour",
      kUnsafeLine,
      Line(L"[DEBUG] 使用默认路径: ", kDefault),
      Line(L"[DEBUG] 尝试创建目录: ", kDefault),
      L"create " + kDefault,
      Line(L"[DEBUG] 目录创建成功: ", kDefault),
  };
  EXPECT_EQ(platform.events, expected);
}

TEST(ResolveInstallPath, UnsafeRegistryFolderIsNoFallBackEither) {
  RecordingPlatform platform;
  platform.registry = L"C:\\Users\\Public\\Pixelharbour";
  platform.unsafeFolders.insert(platform.registry);
  platform.failingFolders[L"Q:\\Pixelharbour"] = 3;
  EXPECT_EQ(ph::ResolveInstallPath(L"Q:\\", platform), kDefault);
  // After the refusal the fallback line is the one used when no registry folder exists, so later
  // steps do not tell the two situations apart.
  const std::vector<std::wstring> expected = {
      L"[DEBUG] 用户输入路径: Q:\\\n",
      L"[DEBUG] 用户路径补充后: Q:\\Pixelharbour\n",
      L"[DEBUG] 尝试创建目录: Q:\\Pixelharbour\n",
      L"create Q:\\Pixelharbour",
      L"[DEBUG] 创建目录失败: Q:\\Pixelharbour, 错误码: 3\n",
      L"registry",
      L"judge C:\\Users\\Public\\Pixelharbour",
      kUnsafeLine,
      Line(L"[DEBUG] 无注册表路径，使用默认路径: ", kDefault),
      L"create " + kDefault,
  };
  EXPECT_EQ(platform.events, expected);
}

TEST(ResolveInstallPath, TypedFolderIsTheUsersChoiceAndNotJudged) {
  RecordingPlatform platform;
  platform.registry = L"C:\\Users\\Public\\Pixelharbour";
  platform.unsafeFolders.insert(platform.registry);
  // The typed text already ends in the product folder, so it comes back unchanged although the
  // same path is marked unsafe.
  EXPECT_EQ(ph::ResolveInstallPath(L"C:\\Users\\Public\\Pixelharbour", platform),
            L"C:\\Users\\Public\\Pixelharbour");
  for (const std::wstring& event : platform.events) {
    // rfind with position 0 matches only at the start, so a path that merely contains the word
    // would not trip this.
    EXPECT_NE(event.rfind(L"judge", 0), 0u) << testing::PrintToString(event);
    EXPECT_NE(event, L"registry");
  }
}

TEST(PrefillInstallPath, UnsafeRegistryFolderGivesProgramFiles) {
  RecordingPlatform platform;
  platform.registry = L"C:\\Users\\Public\\Pixelharbour";
  platform.unsafeFolders.insert(platform.registry);
  EXPECT_EQ(ph::PrefillInstallPath(platform), L"C:\\Program Files (x86)\\Pixelharbour");
  // The shell is asked last, and only because the registry folder was turned down.
  const std::vector<std::wstring> expected = {
      L"registry", L"judge C:\\Users\\Public\\Pixelharbour", kUnsafeLine, L"program files"};
  EXPECT_EQ(platform.events, expected);
}

}  // namespace
