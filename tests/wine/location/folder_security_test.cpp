// The folder rule's Win32 side: descriptors built from SDDL read into the rule's terms, and the
// folders of the prefix as Wine describes them.
#include "location/folder_security.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "location_fixture.h"

namespace {

using ph::AccessEntryKind;

// SDDL has no two-letter alias for this service account, so the descriptors below spell out its
// SID.
const std::wstring kTrustedInstaller =
    L"S-1-5-80-956008885-3418522649-1831038044-1850970229-4021055749";

// Owns a security descriptor built from SDDL text. The conversion allocates it and LocalFree
// releases it, so a pointer from get() is valid only while this object lives. Text that does not
// parse leaves it null, which is why the tests assert on get() before they use it.
class Descriptor {
 public:
  explicit Descriptor(const std::wstring& sddl) {
    ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &m_sd,
                                                          nullptr);
  }
  ~Descriptor() { LocalFree(m_sd); }
  // A copy would free the same descriptor twice.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  PSECURITY_DESCRIPTOR get() const { return m_sd; }

 private:
  PSECURITY_DESCRIPTOR m_sd = nullptr;
};

// C:\Program Files as Windows 10 ships it.
const std::wstring kProgramFilesSddl =
    L"O:" + kTrustedInstaller + L"G:" + kTrustedInstaller +
    L"D:PAI(A;;FA;;;" + kTrustedInstaller + L")(A;CIIO;GA;;;" + kTrustedInstaller +
    L")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)"
    L"(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)(A;;0x1200a9;;;AC)"
    L"(A;OICIIO;GXGR;;;AC)";

// The SDDL lists eleven entries, and the indexes below follow its order: 0 and 1 are the owner's,
// 2 and 3 SYSTEM's, 4 and 5 Administrators', 6 and 7 Users', 8 CREATOR OWNER's, 9 and 10 the app
// packages'.
TEST(DescribeFolderSecurity, ReadsOwnerKindsMasksSidsAndInheritOnly) {
  const Descriptor built(kProgramFilesSddl);
  ASSERT_NE(built.get(), nullptr);
  const ph::FolderSecurity security = ph::DescribeFolderSecurity(built.get());
  EXPECT_EQ(security.owner, kTrustedInstaller);
  EXPECT_TRUE(security.hasDacl);
  ASSERT_EQ(security.entries.size(), 11u);
  EXPECT_EQ(security.entries[0].kind, AccessEntryKind::kAllow);
  EXPECT_EQ(security.entries[0].sid, kTrustedInstaller);
  // FA in SDDL is FILE_ALL_ACCESS, 0x1F01FF.
  EXPECT_EQ(security.entries[0].mask, 0x001F01FFu);
  EXPECT_FALSE(security.entries[0].inheritOnly);
  // GA stays the generic bit 0x10000000 and is not mapped to file rights, so the rule has to
  // understand generic masks as well as specific ones.
  EXPECT_EQ(security.entries[1].mask, 0x10000000u);
  EXPECT_TRUE(security.entries[1].inheritOnly);
  EXPECT_EQ(security.entries[2].sid, L"S-1-5-18");
  EXPECT_EQ(security.entries[2].mask, 0x001301BFu);
  EXPECT_EQ(security.entries[4].sid, L"S-1-5-32-544");
  EXPECT_EQ(security.entries[6].sid, L"S-1-5-32-545");
  EXPECT_EQ(security.entries[6].mask, 0x001200A9u);
  EXPECT_EQ(security.entries[8].sid, L"S-1-3-0");
  EXPECT_EQ(security.entries[9].sid, L"S-1-15-2-1");
  // Users may only read and execute here, and CREATOR OWNER's full control is inherit-only, so
  // neither counts against the folder itself.
  EXPECT_TRUE(ph::IsSafeForElevatedInstall(security));
}

struct Case {
  const wchar_t* name;
  std::wstring sddl;
  bool safe;
};

TEST(DescribeFolderSecurity, BuiltDescriptorsAreJudgedAsWindowsWouldHoldThem) {
  // The rights that fail for ordinary users range from 0x1301bf (modify) down to the single bit
  // 0x4, which on a folder means adding subfolders. The owner matters by itself: an account's own
  // folder fails even when its one entry is for Administrators. A deny helps only those it names:
  // denying one account does not outweigh full control for Users. Missing information, such as no
  // owner or no DACL, also fails.
  const std::vector<Case> cases = {
      {L"Program Files", kProgramFilesSddl, true},
      {L"owned by Administrators, users read", L"O:BAD:(A;;FA;;;BA)(A;;FA;;;SY)(A;;FRFX;;;BU)", true},
      {L"owned by a user", L"O:S-1-5-21-1-2-3-1001D:(A;;FA;;;BA)", false},
      {L"no owner", L"D:(A;;FA;;;BA)", false},
      {L"no DACL at all", L"O:BA", false},
      {L"authenticated users modify", L"O:BAD:(A;;FA;;;BA)(A;;0x1301bf;;;AU)", false},
      {L"users may add subfolders (the drive root)", L"O:SYD:(A;;FA;;;BA)(A;;0x4;;;AU)", false},
      {L"everyone generic write", L"O:BAD:(A;;GW;;;WD)", false},
      {L"users write the owner", L"O:BAD:(A;;WO;;;BU)", false},
      {L"users delete", L"O:BAD:(A;;SD;;;BU)", false},
      {L"users: full control for children only", L"O:BAD:(A;OICIIO;FA;;;BU)", true},
      {L"a deny before an allow", L"O:BAD:(D;;FA;;;S-1-5-21-1-2-3-1001)(A;;FA;;;BU)", false},
      {L"a deny alone", L"O:BAD:(D;;FA;;;BU)(A;;FA;;;BA)", true},
      {L"an entry of another type", L"O:BAD:(AU;SA;FR;;;BU)", false},
  };
  for (const Case& c : cases) {
    const Descriptor built(c.sddl);
    // Stops at SDDL that does not parse, so a typing error in a row is not mistaken for a verdict.
    ASSERT_NE(built.get(), nullptr) << testing::PrintToString(std::wstring(c.name));
    EXPECT_EQ(ph::IsSafeForElevatedInstall(ph::DescribeFolderSecurity(built.get())), c.safe)
        << testing::PrintToString(std::wstring(c.name));
  }
}

TEST(DescribeFolderSecurity, NullDaclIsReadAsNone) {
  SECURITY_DESCRIPTOR descriptor = {};
  ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  // Present but null is the form by which Windows grants everyone full access. It must come out as
  // hasDacl false, not as a DACL with no entries, which would grant nothing.
  ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE));
  // The descriptor set up above stores only a pointer to its owner SID, and that SID lies inside
  // this object, so it has to live until the description has been read.
  const Descriptor owner(L"O:BA");
  PSID administrators = nullptr;
  BOOL defaulted = FALSE;
  ASSERT_TRUE(GetSecurityDescriptorOwner(owner.get(), &administrators, &defaulted));
  ASSERT_TRUE(SetSecurityDescriptorOwner(&descriptor, administrators, FALSE));
  const ph::FolderSecurity security = ph::DescribeFolderSecurity(&descriptor);
  EXPECT_EQ(security.owner, L"S-1-5-32-544");
  EXPECT_FALSE(security.hasDacl);
  EXPECT_FALSE(ph::IsSafeForElevatedInstall(security));
}

// Wine keeps no DACLs: every folder reads as owned by the user, who has full control, so no
// folder of the prefix is safe for an elevated install, as a user's own folder is not on Windows.
TEST(IsFolderSafeForElevatedInstall, WinesFoldersAreTheUsersOwn) {
  ph_test::ScratchFolder scratch(ph_test::kLocationScratch);
  // Covers a folder that exists, one whose parents are missing too, and system locations that
  // would pass on an ordinary Windows.
  for (const std::wstring& folder :
       {scratch.Path(), scratch / L"not\\made\\yet", std::wstring(L"C:\\Program Files"),
        std::wstring(L"C:\\"), std::wstring(L"C:\\users\\Public\\Pixelharbour")}) {
    EXPECT_FALSE(ph::IsFolderSafeForElevatedInstall(folder)) << testing::PrintToString(folder);
  }
  // Reads the descriptor directly, to show that the refusals above come from the owner Wine
  // reports and not from a failed read.
  PSECURITY_DESCRIPTOR read = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(scratch.Path().c_str(), SE_FILE_OBJECT,
                                  OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, nullptr, nullptr, &read),
            static_cast<DWORD>(ERROR_SUCCESS));
  const ph::FolderSecurity security = ph::DescribeFolderSecurity(read);
  // The owner is examined after this, so the description must not point into the freed descriptor.
  LocalFree(read);
  // S-1-5-21- starts the SIDs of machine and domain accounts. The rest differs between prefixes,
  // so only the start is compared.
  EXPECT_EQ(security.owner.rfind(L"S-1-5-21-", 0), 0u) << testing::PrintToString(security.owner);
}

// A missing drive, a device path, empty text and a path beneath a file: where nothing can be read
// to judge by, the answer must be no.
TEST(IsFolderSafeForElevatedInstall, WhatCannotBeJudgedIsUnsafe) {
  for (const wchar_t* folder : {L"Q:\\Old", L"\\\\.\\C:\\x", L"", L"C:\\windows\\win.ini\\sub"}) {
    EXPECT_FALSE(ph::IsFolderSafeForElevatedInstall(folder)) << testing::PrintToString(std::wstring(folder));
  }
}

}  // namespace
