/*
 * Checks four decisions about install folders, working on plain values instead of a real file
 * system. FolderAndParents splits a path into a chain with the folder first and its root last, and
 * FolderToJudge takes the state of such a chain in the same order and picks the index of the
 * folder whose security counts. IsSafeForElevatedInstall judges a folder's owner and entries
 * strictly, while IsSafeAboveInstall asks only whether others could move or replace what lies
 * below. The security cases mostly start from ProgramFiles and change one thing, so a failing row
 * points at one rule.
 */
#include "location/folder_trust.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ph::AccessEntry;
using ph::AccessEntryKind;
using ph::FolderSecurity;

// The first three SIDs are the ones accepted as owners and as holders of write access. The others
// stand for accounts whose write access to the folder itself must fail the check.
const std::wstring kAdministrators = L"S-1-5-32-544";
const std::wstring kSystem = L"S-1-5-18";
const std::wstring kTrustedInstaller =
    L"S-1-5-80-956008885-3418522649-1831038044-1850970229-4021055749";
const std::wstring kUsers = L"S-1-5-32-545";
const std::wstring kAuthenticatedUsers = L"S-1-5-11";
const std::wstring kEveryone = L"S-1-1-0";
const std::wstring kCreatorOwner = L"S-1-3-0";
const std::wstring kAllAppPackages = L"S-1-15-2-1";
const std::wstring kSomeUser = L"S-1-5-21-1004336348-1177238915-682003330-1001";

constexpr std::uint32_t kFullControl = 0x001F01FF;
// Differs from kFullControl by 0x000C0040: no deleting of children, no changing of permissions, no
// taking of ownership. The data drive rows of IsSafeAboveInstall depend on exactly this
// difference.
constexpr std::uint32_t kModify = 0x001301BF;
constexpr std::uint32_t kReadExecute = 0x001200A9;
// Generic rights sit in the top four bits and share none with the specific masks above, so a check
// has to test for them separately.
constexpr std::uint32_t kGenericAll = 0x10000000;
constexpr std::uint32_t kGenericRead = 0x80000000;
constexpr std::uint32_t kGenericExecute = 0x20000000;

// An inherit-only entry is handed down to children and does not apply to the folder that carries
// it.
AccessEntry Allow(const std::wstring& sid, std::uint32_t mask, bool inheritOnly = false) {
  return {AccessEntryKind::kAllow, sid, mask, inheritOnly};
}
AccessEntry Deny(const std::wstring& sid, std::uint32_t mask) {
  return {AccessEntryKind::kDeny, sid, mask, false};
}

// C:\Program Files as Windows 10 ships it.
FolderSecurity ProgramFiles() {
  // The values are owner, whether a DACL exists, then the entries. Each entry with kGenericAll is
  // inherit-only, so it must not count against the folder; the entries for users and app packages
  // that do apply only read and execute.
  return {kTrustedInstaller,
          true,
          {Allow(kTrustedInstaller, kFullControl), Allow(kTrustedInstaller, kGenericAll, true),
           Allow(kSystem, kModify), Allow(kSystem, kGenericAll, true),
           Allow(kAdministrators, kModify), Allow(kAdministrators, kGenericAll, true),
           Allow(kUsers, kReadExecute), Allow(kUsers, kGenericRead | kGenericExecute, true),
           Allow(kCreatorOwner, kGenericAll, true), Allow(kAllAppPackages, kReadExecute),
           Allow(kAllAppPackages, kGenericRead | kGenericExecute, true)}};
}

// Takes the folder by value, so the caller's copy stays as it was and calls can be nested. The
// inner call's entry comes first, which puts the deny ahead of the allow in the row that combines
// them.
FolderSecurity With(FolderSecurity security, const AccessEntry& entry) {
  security.entries.push_back(entry);
  return security;
}

struct Case {
  const char* name;
  FolderSecurity security;
  bool safe;
};

TEST(IsSafeForElevatedInstall, OwnerAndEntriesDecide) {
  FolderSecurity ownedByUser = ProgramFiles();
  ownedByUser.owner = kSomeUser;
  FolderSecurity noOwner = ProgramFiles();
  noOwner.owner.clear();
  // A missing DACL and an empty one are opposites on Windows: without a DACL everybody has full
  // access, with an empty one nobody is granted any. Both have no entries, so only hasDacl tells
  // them apart.
  FolderSecurity nullDacl = ProgramFiles();
  nullDacl.hasDacl = false;
  nullDacl.entries.clear();
  // The root of a system drive: any signed-in user may create folders in it.
  const FolderSecurity driveRoot = {
      kTrustedInstaller,
      true,
      {Allow(kAdministrators, kFullControl), Allow(kSystem, kFullControl),
       Allow(kUsers, kReadExecute), Allow(kAuthenticatedUsers, 0x00000004),
       Allow(kAuthenticatedUsers, kModify & ~0x00000004u, true)}};

  // Rows with a single bit show that each of these rights is enough on its own to fail. The drive
  // root fails through its applying 0x00000004 entry; its other entry for signed-in users,
  // 0x001301BB, is inherit-only and would pass. Deny entries never change the result: one for a
  // single user cannot cancel what a group is allowed. An entry of unknown kind fails as soon as
  // it applies, even with the harmless-looking mask 0x1.
  const std::vector<Case> cases = {
      {"Program Files as shipped", ProgramFiles(), true},
      {"owned by Administrators", [] { auto s = ProgramFiles(); s.owner = kAdministrators; return s; }(), true},
      {"owned by SYSTEM", [] { auto s = ProgramFiles(); s.owner = kSystem; return s; }(), true},
      {"owned by a user", ownedByUser, false},
      {"no owner", noOwner, false},
      {"NULL DACL", nullDacl, false},
      {"empty DACL: nobody may do anything", {kAdministrators, true, {}}, true},
      {"drive root: users create folders", driveRoot, false},
      {"users may read only", With(ProgramFiles(), Allow(kUsers, kReadExecute)), true},
      {"a user may write data", With(ProgramFiles(), Allow(kSomeUser, 0x00000002)), false},
      {"users may append (add subfolders)", With(ProgramFiles(), Allow(kUsers, 0x00000004)), false},
      {"everyone may write extended attributes", With(ProgramFiles(), Allow(kEveryone, 0x00000010)), false},
      {"users may delete children", With(ProgramFiles(), Allow(kUsers, 0x00000040)), false},
      {"users may write attributes", With(ProgramFiles(), Allow(kUsers, 0x00000100)), false},
      {"users may delete the folder", With(ProgramFiles(), Allow(kUsers, 0x00010000)), false},
      {"users may change permissions", With(ProgramFiles(), Allow(kUsers, 0x00040000)), false},
      {"users may take ownership", With(ProgramFiles(), Allow(kUsers, 0x00080000)), false},
      {"users: generic write", With(ProgramFiles(), Allow(kUsers, 0x40000000)), false},
      {"users: generic all", With(ProgramFiles(), Allow(kUsers, kGenericAll)), false},
      {"authenticated users: modify", With(ProgramFiles(), Allow(kAuthenticatedUsers, kModify)), false},
      {"users: modify for children only", With(ProgramFiles(), Allow(kUsers, kModify, true)), true},
      {"creator owner applies to the folder itself", With(ProgramFiles(), Allow(kCreatorOwner, kGenericAll)), false},
      {"a deny does not make up for an allow",
       With(With(ProgramFiles(), Deny(kSomeUser, kFullControl)), Allow(kUsers, kModify)), false},
      {"a deny alone takes nothing away", With(ProgramFiles(), Deny(kUsers, kFullControl)), true},
      {"an unknown entry that applies", With(ProgramFiles(), {AccessEntryKind::kUnknown, kUsers, 0x1, false}), false},
      {"an unknown entry for children only", With(ProgramFiles(), {AccessEntryKind::kUnknown, kUsers, 0x1, true}), true},
      {"SID compared whole, not by prefix", With(ProgramFiles(), Allow(L"S-1-5-32-5440", kModify)), false},
      {"SYSTEM's look-alike", With(ProgramFiles(), Allow(L"S-1-5-180", kModify)), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ph::IsSafeForElevatedInstall(c.security), c.safe) << c.name;
  }
}

// An empty folders list means that the path is refused as a whole, not that it has no parents.
struct ChainCase {
  const wchar_t* path;
  std::vector<std::wstring> folders;
};

TEST(FolderAndParents, ClimbsToTheRootWithItsBackslash) {
  const std::vector<ChainCase> cases = {
      {L"C:\\Program Files\\Pixelharbour", {L"C:\\Program Files\\Pixelharbour", L"C:\\Program Files", L"C:\\"}},
      {L"C:\\Apps\\", {L"C:\\Apps", L"C:\\"}},
      {L"C:\\", {L"C:\\"}},
      {L"d:\\a", {L"d:\\a", L"d:\\"}},
      {L"\\\\server\\share\\apps\\x", {L"\\\\server\\share\\apps\\x", L"\\\\server\\share\\apps", L"\\\\server\\share\\"}},
      {L"\\\\server\\share", {L"\\\\server\\share\\"}},
      {L"\\\\?\\C:\\apps", {L"\\\\?\\C:\\apps", L"\\\\?\\C:\\"}},
      {L"\\\\?\\UNC\\server\\share\\apps", {L"\\\\?\\UNC\\server\\share\\apps", L"\\\\?\\UNC\\server\\share\\"}},
      {L"C:\\应用\\像素港湾", {L"C:\\应用\\像素港湾", L"C:\\应用", L"C:\\"}},
      // What cannot be judged as written.
      {L"", {}},
      {L"Apps\\Pixelharbour", {}},
      {L"C:", {}},
      {L"C:Apps", {}},
      {L"\\Apps", {}},
      {L"\\\\server", {}},
      {L"\\\\server\\", {}},
      {L"\\\\?\\", {}},
      {L"\\\\.\\C:\\x", {}},
      {L"C:\\a\\\\b", {}},
      {L"C:\\a\\\\", {}},
  };
  for (const ChainCase& c : cases) {
    EXPECT_EQ(ph::FolderAndParents(c.path), c.folders) << testing::PrintToString(std::wstring(c.path));
  }
}

}  // namespace

namespace {

using ph::PathEntry;

struct JudgeCase {
  const char* name;
  std::vector<PathEntry> entries;  // the folder first, its root last
  // An index into entries. Index 0 is a valid answer, so it must not be confused with the empty
  // value that means refusal.
  std::optional<std::size_t> judged;
};

TEST(FolderToJudge, NearestExistingPlainFolderWithNoLinkAbove) {
  const PathEntry missing = PathEntry::kMissing;
  const PathEntry folder = PathEntry::kFolder;
  const PathEntry link = PathEntry::kLink;
  // Leading missing entries are skipped; from the first other entry up to the root everything must
  // be a plain folder. In {missing, folder, link, folder} index 1 is the nearest existing folder,
  // yet the link at index 2 spoils the answer. A missing entry above an existing folder
  // contradicts itself and is refused too.
  const std::vector<JudgeCase> cases = {
      {"the folder exists", {folder, folder, folder}, 0},
      {"judged by its parent", {missing, folder, folder}, 1},
      {"judged by the root", {missing, missing, folder}, 2},
      {"nothing exists (no such drive)", {missing, missing, missing}, std::nullopt},
      {"nothing to look at", {}, std::nullopt},
      {"the folder is a link", {link, folder, folder}, std::nullopt},
      {"the nearest is a link", {missing, link, folder}, std::nullopt},
      {"a link higher up", {folder, link, folder}, std::nullopt},
      {"a link above a missing folder", {missing, folder, link, folder}, std::nullopt},
      {"a file in the way", {missing, PathEntry::kNotAFolder, folder}, std::nullopt},
      {"the nearest cannot be read", {missing, PathEntry::kUnreadable, folder}, std::nullopt},
      {"a parent cannot be read", {folder, PathEntry::kUnreadable, folder}, std::nullopt},
      {"a gap above an existing folder", {folder, missing, folder}, std::nullopt},
  };
  for (const JudgeCase& c : cases) {
    EXPECT_EQ(ph::FolderToJudge(c.entries), c.judged) << c.name;
  }
}

}  // namespace

namespace {

struct HolderCase {
  const char* name;
  FolderSecurity security;
  bool isRoot;
  bool safe;
};

TEST(IsSafeAboveInstall, NobodyElseCanMoveTheFolderAway) {
  // The strict check rejects a root with these applying entries, because users may add folders.
  // Here that is allowed, since adding something does not move what already exists.
  const FolderSecurity systemDriveRoot = {
      kTrustedInstaller,
      true,
      {Allow(kAdministrators, kFullControl), Allow(kSystem, kFullControl),
       Allow(kUsers, kReadExecute), Allow(kAuthenticatedUsers, 0x00000004),
       Allow(kAuthenticatedUsers, kModify, true)}};
  // A data drive as Windows formats it: signed-in users may modify the root itself.
  const FolderSecurity dataDriveRoot = {
      kAdministrators,
      true,
      {Allow(kAdministrators, kFullControl), Allow(kSystem, kFullControl),
       Allow(kAuthenticatedUsers, kModify), Allow(kUsers, kReadExecute)}};
  // The entries are unchanged, so the owner alone decides: on Windows an owner can rewrite the
  // permissions whatever the entries say.
  FolderSecurity userOwned = ProgramFiles();
  userOwned.owner = kSomeUser;
  // kModify contains the delete right 0x00010000 but not 0x00000040, 0x00040000 or 0x00080000. So
  // the data drive's entries pass with isRoot set and fail without it. The exemption covers only
  // deletion of the root itself: the rows for deleting children, permissions, ownership and
  // generic all have isRoot set and still fail.
  const std::vector<HolderCase> cases = {
      {"Program Files", ProgramFiles(), false, true},
      {"the system drive's root", systemDriveRoot, true, true},
      {"a data drive's root: deleting a root is no threat", dataDriveRoot, true, true},
      {"the same entries below the root", dataDriveRoot, false, false},
      {"owned by a user", userOwned, false, false},
      {"NULL DACL", {kAdministrators, false, {}}, true, false},
      {"users may add files: not a way to move the folder", With(ProgramFiles(), Allow(kUsers, 0x6)), false, true},
      {"users may delete children", With(ProgramFiles(), Allow(kUsers, 0x00000040)), true, false},
      {"users may delete it", With(ProgramFiles(), Allow(kUsers, 0x00010000)), false, false},
      {"users may change permissions", With(ProgramFiles(), Allow(kUsers, 0x00040000)), true, false},
      {"users may take ownership", With(ProgramFiles(), Allow(kUsers, 0x00080000)), true, false},
      {"users: generic all", With(ProgramFiles(), Allow(kUsers, kGenericAll)), true, false},
      {"users: full control for children only", With(ProgramFiles(), Allow(kUsers, kFullControl, true)), false, true},
      {"an unknown entry", With(ProgramFiles(), {AccessEntryKind::kUnknown, kUsers, 0x1, false}), true, false},
  };
  for (const HolderCase& c : cases) {
    EXPECT_EQ(ph::IsSafeAboveInstall(c.security, c.isRoot), c.safe) << c.name;
  }
}

}  // namespace
