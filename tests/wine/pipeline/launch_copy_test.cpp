#include "pipeline/launch_copy.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/wine/common/scratch_folder.h"

namespace ph {
namespace {

std::wstring DaclText(PSECURITY_DESCRIPTOR descriptor) {
  wchar_t* text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                            DACL_SECURITY_INFORMATION, &text,
                                                            nullptr)) {
    return L"<unconvertible>";
  }
  std::wstring result = text;
  LocalFree(text);
  return result;
}

// Wine does not enforce ACLs, so what is tested is the descriptor the folder carries.
std::wstring DaclOf(const std::wstring& path) {
  DWORD needed = 0;
  GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  if (needed == 0) return L"<none>";
  std::wstring buffer(needed, L'\0');
  auto* descriptor = reinterpret_cast<PSECURITY_DESCRIPTOR>(buffer.data());
  if (!GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor,
                        static_cast<DWORD>(buffer.size() * sizeof(wchar_t)), &needed)) {
    return L"<unreadable>";
  }
  return DaclText(descriptor);
}

// Whether this system keeps a DACL that a program sets on a folder (Wine 8 does not: it answers
// with one made from the Unix mode bits).
bool SystemKeepsFolderDacls() {
  const ph_test::ScratchFolder scratch(L"C:\\windows\\temp\\ph-dacl-probe");
  if (!scratch.Made()) return false;
  const LocalMemory descriptor = AdminOnlyFolderDescriptor();
  SetFileSecurityW(scratch.Path().c_str(), DACL_SECURITY_INFORMATION, descriptor.get());
  return DaclOf(scratch.Path()) == DaclText(descriptor.get());
}

struct Folder {
  std::wstring path = CreateAdminOnlyFolder();
  ~Folder() {
    if (!path.empty()) RemoveDirectoryW(path.c_str());
  }
};

TEST(AdminOnlyFolder, IsANewFolderUnderTheSystemTemporaryFolder) {
  const Folder a, b;
  ASSERT_FALSE(a.path.empty());
  ASSERT_FALSE(b.path.empty());
  EXPECT_NE(a.path, b.path);
  EXPECT_EQ(a.path.back(), L'\\');
  wchar_t windows[MAX_PATH] = {};
  GetSystemWindowsDirectoryW(windows, MAX_PATH);
  EXPECT_EQ(_wcsnicmp(a.path.c_str(), (std::wstring(windows) + L"\\Temp\\").c_str(),
                      wcslen(windows) + 6), 0)
      << a.path;
  const DWORD attributes = GetFileAttributesW(a.path.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(AdminOnlyFolder, TheDescriptorGivesWriteAccessOnlyToSystemAndAdministrators) {
  const LocalMemory descriptor = AdminOnlyFolderDescriptor();
  ASSERT_TRUE(descriptor);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor.get(), &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED);  // nothing inherited from the temporary folder
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted));
  ASSERT_TRUE(present);
  ASSERT_NE(dacl, nullptr);

  const struct {
    WELL_KNOWN_SID_TYPE who;
    DWORD mask;
  } expected[] = {{WinLocalSystemSid, FILE_ALL_ACCESS},
                  {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS},
                  {WinBuiltinUsersSid, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE}};
  ASSERT_EQ(dacl->AceCount, 3u);
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, &ace));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(allowed->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    EXPECT_EQ(allowed->Mask, expected[i].mask) << i;
    EXPECT_TRUE(IsWellKnownSid(&allowed->SidStart, expected[i].who)) << i;
  }
  // Users may read and run, never write, append or change permissions.
  const DWORD usersMask = expected[2].mask;
  EXPECT_EQ(usersMask & (FILE_WRITE_DATA | FILE_APPEND_DATA | WRITE_DAC | WRITE_OWNER | DELETE), 0u);
}

TEST(AdminOnlyFolder, TheFolderCarriesThatDescriptor) {
  if (!SystemKeepsFolderDacls()) GTEST_SKIP() << "this system does not keep folder DACLs";
  const Folder folder;
  ASSERT_FALSE(folder.path.empty());
  const LocalMemory descriptor = AdminOnlyFolderDescriptor();
  EXPECT_EQ(DaclOf(folder.path), DaclText(descriptor.get()));
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void WriteFile(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  ::WriteFile(file, "MZ", 2, &written, nullptr);
  CloseHandle(file);
}

TEST(RemoveUnusedAdminOnlyFolders, RemovesEarlierFoldersThatNothingUses) {
  const std::wstring unused = CreateAdminOnlyFolder();
  const std::wstring inUse = CreateAdminOnlyFolder();
  const std::wstring withSubfolder = CreateAdminOnlyFolder();
  wchar_t windows[MAX_PATH] = {};
  GetSystemWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring otherName = std::wstring(windows) + L"\\Temp\\Pixelharbour-mine\\";
  ASSERT_FALSE(unused.empty() || inUse.empty() || withSubfolder.empty());
  CreateDirectoryW(otherName.c_str(), nullptr);
  WriteFile(unused + L"setup.exe");
  WriteFile(inUse + L"setup.exe");
  WriteFile(otherName + L"setup.exe");
  ASSERT_TRUE(CreateDirectoryW((withSubfolder + L"sub").c_str(), nullptr));
  // As a running program's file is held: shared for reading, not for deletion.
  const HANDLE running = CreateFileW((inUse + L"setup.exe").c_str(), GENERIC_READ,
                                     FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(running, INVALID_HANDLE_VALUE);

  RemoveUnusedAdminOnlyFolders();

  EXPECT_FALSE(Exists(unused + L"setup.exe"));
  EXPECT_FALSE(Exists(unused));
  EXPECT_TRUE(Exists(inUse + L"setup.exe"));
  EXPECT_TRUE(Exists(withSubfolder + L"sub"));  // never emptied below its own files
  EXPECT_TRUE(Exists(otherName + L"setup.exe"));  // not a name this program makes

  CloseHandle(running);
  RemoveUnusedAdminOnlyFolders();
  EXPECT_FALSE(Exists(inUse));
  EXPECT_TRUE(Exists(withSubfolder + L"sub"));

  RemoveDirectoryW((withSubfolder + L"sub").c_str());
  RemoveDirectoryW(withSubfolder.c_str());
  DeleteFileW((otherName + L"setup.exe").c_str());
  RemoveDirectoryW(otherName.c_str());
}

// Another program of the user renames a launch folder away while the clean-up removes its
// entries, as a swap for a link would begin: the clean-up holds the folder, so every attempt
// fails until the folder is gone, and nothing is ever removed from where the folder went.
TEST(RemoveUnusedAdminOnlyFolders, NobodyCanMoveAFolderWhileItsEntriesGo) {
  const std::wstring folder = CreateAdminOnlyFolder();
  ASSERT_FALSE(folder.empty());
  const std::wstring name = folder.substr(0, folder.size() - 1);
  const std::wstring moved = name + L".moved";
  constexpr int kFiles = 1500;
  for (int i = 0; i < kFiles; ++i) WriteFile(folder + L"f" + std::to_wstring(i) + L".exe");

  std::atomic<bool> done{false};
  std::atomic<int> attempts{0};
  std::atomic<int> movedAway{0};
  std::thread attacker([&] {
    // Waits until the clean-up is inside the folder (its first entries gone), then tries.
    while (!done && Exists(folder + L"f0.exe") && Exists(folder + L"f1.exe")) Sleep(0);
    while (!done && Exists(name)) {
      ++attempts;
      if (MoveFileExW(name.c_str(), moved.c_str(), 0)) {
        ++movedAway;
        MoveFileExW(moved.c_str(), name.c_str(), 0);
      }
    }
  });
  RemoveUnusedAdminOnlyFolders();
  done = true;
  attacker.join();

  EXPECT_GT(attempts.load(), 0);
  EXPECT_EQ(movedAway.load(), 0);
  EXPECT_FALSE(Exists(name));
  EXPECT_FALSE(Exists(moved));
}

}  // namespace
}  // namespace ph
