/*
 * Checks the text rules behind the install path, mostly as tables of input and expected output.
 * Completion adds the product folder only if the path does not already end with it, while a picked
 * folder gets it in any case. The other tests cover reading text from a fixed buffer, the length
 * limit for creation, and cutting a path to its parent.
 */
#include "location/install_path_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  const wchar_t* input;
  const wchar_t* expected;
};

TEST(CompleteWithProductFolder, AppendsTheProductFolderOnlyWhenTheTailLacksIt) {
  // The check compares the last 13 characters, a backslash plus the 12 letters of the product
  // folder. So "D:\MyPixelharbour" fails on the "y" where the backslash should be, and a trailing
  // backslash shifts the whole tail by one.
  const std::vector<Case> cases = {
      {L"D:\\Apps", L"D:\\Apps\\Pixelharbour"},
      {L"D:\\Apps\\", L"D:\\Apps\\Pixelharbour"},  // no doubled backslash
      {L"D:\\", L"D:\\Pixelharbour"},
      {L"D:\\Apps\\PIXELHARBOUR", L"D:\\Apps\\PIXELHARBOUR"},  // case ignored
      {L"D:\\Apps\\pixelharbour", L"D:\\Apps\\pixelharbour"},
      {L"D:\\Apps\\Pixelharbour", L"D:\\Apps\\Pixelharbour"},
      {L"\\Pixelharbour", L"\\Pixelharbour"},  // exactly the 13 characters
      {L"D:\\Pixelharbour\\", L"D:\\Pixelharbour\\Pixelharbour"},  // tail is "ixelharbour\"
      {L"D:\\MyPixelharbour", L"D:\\MyPixelharbour\\Pixelharbour"},  // the tail includes "\"
      {L"Pixelharbour", L"Pixelharbour\\Pixelharbour"},  // 12 characters: shorter than the tail
      {L"D:", L"D:\\Pixelharbour"},
      {L"D:\\Apps/Pixelharbour", L"D:\\Apps/Pixelharbour\\Pixelharbour"},  // only "\" separates
      {L"D:\\应用", L"D:\\应用\\Pixelharbour"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ph::CompleteWithProductFolder(c.input), c.expected) << "input: " << testing::PrintToString(std::wstring(c.input));
  }
}

TEST(CompleteWithProductFolder, NonAsciiLettersAreNotFoldedIntoTheSuffix) {
  // Fullwidth "Ｐ" is not the letter P, whatever the case rules of other alphabets say.
  EXPECT_FALSE(ph::EndsWithProductFolder(L"D:\\Ｐixelharbour"));
  EXPECT_TRUE(ph::EndsWithProductFolder(L"D:\\pIXELHARBOUR"));
}

TEST(PickedFolderInstallPath, AlwaysAppendsTheProductFolder) {
  // The end of the picked folder is not examined, so "D:\Pixelharbour" gets a second level. A
  // trailing backslash is reused, and an empty pick gives the bare name without one.
  const std::vector<Case> cases = {
      {L"D:\\Apps", L"D:\\Apps\\Pixelharbour"},
      {L"D:\\", L"D:\\Pixelharbour"},
      {L"D:\\Pixelharbour", L"D:\\Pixelharbour\\Pixelharbour"},
      {L"C:\\Program Files\\", L"C:\\Program Files\\Pixelharbour"},
      {L"", L"Pixelharbour"},
      {L"\\\\server\\share", L"\\\\server\\share\\Pixelharbour"},
  };
  for (const Case& c : cases) {
    const std::wstring text = ph::PickedFolderInstallPath(c.input);
    EXPECT_EQ(text, c.expected);
    // What the picker writes passes the install-time completion unchanged.
    if (!std::wstring(c.input).empty()) {
      // The empty pick is left out because its text, "Pixelharbour", is one character shorter than
      // the tail and would be completed once more.
      EXPECT_EQ(ph::CompleteWithProductFolder(text), text);
    }
  }
}

TEST(BufferText, StopsAtTheFirstNullOrAtTheBufferEnd) {
  wchar_t buffer[ph::kInstallDirBufferChars] = {};
  EXPECT_EQ(ph::BufferText(buffer, ph::kInstallDirBufferChars), L"");

  const std::wstring folder = L"D:\\Apps\\Tools";
  // copy writes no terminator; the zero-filled array supplies it at index 13, just before the
  // stray "X" at 14.
  folder.copy(buffer, folder.size());
  buffer[folder.size() + 1] = L'X';  // after the terminator: not part of the text
  EXPECT_EQ(ph::BufferText(buffer, ph::kInstallDirBufferChars), folder);

  // Data filling the buffer with no terminator: all 260 characters, nothing beyond.
  wchar_t full[ph::kInstallDirBufferChars + 1];
  for (wchar_t& c : full) c = L'a';
  full[ph::kInstallDirBufferChars] = L'Z';
  EXPECT_EQ(ph::BufferText(full, ph::kInstallDirBufferChars), std::wstring(ph::kInstallDirBufferChars, L'a'));
}

TEST(FitsCreationBuffer, HoldsAtMost259Characters) {
  // The buffer must also hold the terminator: 259 characters plus the null make 260.
  EXPECT_TRUE(ph::FitsCreationBuffer(L""));
  EXPECT_TRUE(ph::FitsCreationBuffer(std::wstring(259, L'a')));
  EXPECT_FALSE(ph::FitsCreationBuffer(std::wstring(260, L'a')));
  EXPECT_FALSE(ph::FitsCreationBuffer(std::wstring(1000, L'a')));
}

TEST(CreationParent, DropsOneTrailingBackslashThenCutsAtTheLast) {
  struct ParentCase {
    const wchar_t* path;
    const wchar_t* parent;  // null: none
  };
  // "D:\" loses its backslash and becomes "D:", which has none left to cut at, so there is no
  // parent. "D:\Apps" still has one and gives "D:".
  const std::vector<ParentCase> cases = {
      {L"D:\\Apps\\Pixelharbour", L"D:\\Apps"},
      {L"D:\\Apps\\Pixelharbour\\", L"D:\\Apps"},
      {L"D:\\Apps\\\\", L"D:\\Apps"},  // only one backslash dropped, then the cut
      {L"D:\\Apps", L"D:"},
      {L"D:\\", nullptr},
      {L"D:", nullptr},
      {L"Apps", nullptr},
      {L"\\", nullptr},
      {L"", nullptr},
      {L"\\\\server\\share\\x", L"\\\\server\\share"},
  };
  for (const ParentCase& c : cases) {
    const std::optional<std::wstring> parent = ph::CreationParent(c.path);
    if (c.parent) {
      // Stops the test before an empty result is dereferenced.
      ASSERT_TRUE(parent.has_value()) << testing::PrintToString(std::wstring(c.path));
      EXPECT_EQ(*parent, c.parent);
    } else {
      EXPECT_FALSE(parent.has_value()) << testing::PrintToString(std::wstring(c.path));
    }
  }
}

}  // namespace
