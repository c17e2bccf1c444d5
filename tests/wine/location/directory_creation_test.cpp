/*
 * Checks ph::CreateDirectoryRecursive on a real file system: what it accepts as present, which
 * levels it makes, and which error it leaves when it fails. Paths are built below a scratch
 * folder, apart from the drive root and the missing drive. Where an exact error code is expected,
 * the last error is cleared before the first call so that an old value cannot pass for the result.
 */
#include "location/install_location.h"

#include <gtest/gtest.h>

#include <string>

#include "location_fixture.h"

namespace {

using ph_test::IsFolder;

class CreateDirectoryRecursiveTest : public testing::Test {
 protected:
  // Googletest builds a new fixture object for each test, so each one has its own ScratchFolder
  // object.
  ph_test::ScratchFolder m_scratch{ph_test::kLocationScratch};
};

TEST_F(CreateDirectoryRecursiveTest, ExistingFolderAndDriveRootAreAccepted) {
  SetLastError(0);
  EXPECT_TRUE(ph::CreateDirectoryRecursive(m_scratch.Path()));
  EXPECT_TRUE(ph::CreateDirectoryRecursive(L"C:\\"));
  EXPECT_TRUE(ph::CreateDirectoryRecursive(m_scratch.Path() + L"\\"));
}

TEST_F(CreateDirectoryRecursiveTest, MissingChainIsCreatedLevelByLevel) {
  const std::wstring deepest = m_scratch / L"a\\b\\c\\d";
  EXPECT_TRUE(ph::CreateDirectoryRecursive(deepest));
  // Each prefix is checked separately, so a failure names the level that is missing.
  for (const wchar_t* level : {L"a", L"a\\b", L"a\\b\\c", L"a\\b\\c\\d"}) {
    EXPECT_TRUE(IsFolder(m_scratch / level)) << testing::PrintToString(std::wstring(level));
  }
}

TEST_F(CreateDirectoryRecursiveTest, TrailingBackslashIsKeptForTheLastLevel) {
  EXPECT_TRUE(ph::CreateDirectoryRecursive(m_scratch / L"x\\y\\"));
  EXPECT_TRUE(IsFolder(m_scratch / L"x\\y"));
}

TEST_F(CreateDirectoryRecursiveTest, ExistingFileCountsAsCreated) {
  const std::wstring file = m_scratch / L"taken";
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  CloseHandle(handle);
  EXPECT_TRUE(ph::CreateDirectoryRecursive(file));
  // Success therefore does not prove that a folder exists; a caller that needs one must check for
  // it.
  EXPECT_FALSE(IsFolder(file));
  // Below a file nothing can be made: that is a failure with the platform's error.
  EXPECT_FALSE(ph::CreateDirectoryRecursive(file + L"\\below"));
  EXPECT_NE(GetLastError(), 0u);
}

TEST_F(CreateDirectoryRecursiveTest, MissingDriveFailsWithTheCreationError) {
  // The test relies on Q: being unmapped, so a prefix that has it stops here with the reason.
  ASSERT_FALSE(ph_test::Exists(L"Q:\\")) << "the prefix maps Q:";
  SetLastError(0);
  EXPECT_FALSE(ph::CreateDirectoryRecursive(L"Q:\\Apps\\Pixelharbour"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(CreateDirectoryRecursiveTest, PathsOf260CharactersOrMoreAreRefusedBeforeAnythingIsMade) {
  const std::wstring first = m_scratch / L"long";
  std::wstring path = first;
  while (path.size() < 260) path += L"\\segment";
  // The loop adds eight characters at a time and can overshoot; the cut makes it exactly 260, one
  // more than MAX_PATH holds beside the terminator.
  path.resize(260);
  SetLastError(0);
  EXPECT_FALSE(ph::CreateDirectoryRecursive(path));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_FALSE(ph_test::Exists(first));  // not even the parents

  // Far beyond the limit, at 2260 characters, the answer must be the same.
  EXPECT_FALSE(ph::CreateDirectoryRecursive(path + std::wstring(2000, L'z')));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}

TEST_F(CreateDirectoryRecursiveTest, LongestPathThatFitsIsWorkedOn) {
  // 259 characters fit the working copy; whether the platform creates such a folder is its own
  // affair, but the climb runs and makes the parents.
  const std::wstring first = m_scratch / L"fits";
  std::wstring path = first;
  while (path.size() < 259) path += L"\\d";
  path.resize(259);
  // Two characters are added at a time, so an even starting length goes from 258 to 260 and the
  // cut leaves a trailing backslash. Replacing it makes the 259th character part of a name.
  if (path.back() == L'\\') path.back() = L'e';
  ph::CreateDirectoryRecursive(path);
  EXPECT_TRUE(IsFolder(first));
}

}  // namespace
