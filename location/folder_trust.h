// Whether a folder may receive an elevated install: nobody but the machine's administrators,
// SYSTEM and TrustedInstaller can write into it, delete from it or change who may. Judged on
// the folder's owner and access entries, as the Win32 side reads them from its descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ph {

// What an access entry does; anything the rule does not know might grant.
enum class AccessEntryKind { kAllow, kDeny, kUnknown };

struct AccessEntry {
  AccessEntryKind kind = AccessEntryKind::kUnknown;
  std::wstring sid;  // "S-1-5-32-544"
  std::uint32_t mask = 0;
  bool inheritOnly = false;  // applies to children only, not to the folder itself
};

struct FolderSecurity {
  std::wstring owner;  // empty when the descriptor names none
  bool hasDacl = false;  // false for a NULL DACL (or none): everyone may do anything
  std::vector<AccessEntry> entries;
};

// Rights that let their holder change what an elevated install would run from the folder:
// write, append or create, extended attributes and attributes, delete, delete children,
// change the permissions or the owner, and the generic write and all.
inline constexpr std::uint32_t kFolderChangingRights =
    0x00000002u     // FILE_WRITE_DATA / FILE_ADD_FILE
    | 0x00000004u   // FILE_APPEND_DATA / FILE_ADD_SUBDIRECTORY
    | 0x00000010u   // FILE_WRITE_EA
    | 0x00000040u   // FILE_DELETE_CHILD
    | 0x00000100u   // FILE_WRITE_ATTRIBUTES
    | 0x00010000u   // DELETE
    | 0x00040000u   // WRITE_DAC
    | 0x00080000u   // WRITE_OWNER
    | 0x10000000u   // GENERIC_ALL
    | 0x40000000u;  // GENERIC_WRITE

// Rights on a folder above the judged one that let their holder move the judged folder (or the
// folder holding it) away and put another in its place: delete children, delete (except on a
// root, which cannot be deleted), change the permissions or the owner, generic all.
inline constexpr std::uint32_t kFolderReplacingRights =
    0x00000040u     // FILE_DELETE_CHILD
    | 0x00010000u   // DELETE
    | 0x00040000u   // WRITE_DAC
    | 0x00080000u   // WRITE_OWNER
    | 0x10000000u;  // GENERIC_ALL

// Administrators, SYSTEM and TrustedInstaller.
bool IsMachineTrustee(const std::wstring& sid);

// True when the owner is a machine trustee and no entry that applies to the folder itself lets
// anyone else change it. Deny entries are not counted in the folder's favour: a deny of one
// group leaves a member who is granted the right through another.
bool IsSafeForElevatedInstall(const FolderSecurity& security);

// True when nobody but a machine trustee can move the judged folder out of this one, which holds
// it (directly or further down): the owner is a machine trustee and no entry that applies to
// this folder grants anyone else kFolderReplacingRights.
bool IsSafeAboveInstall(const FolderSecurity& security, bool isRoot);

// The folders to look at for `fullPath` (an absolute path as GetFullPathNameW gives it), the
// path itself first and its root (with its backslash) last; one trailing backslash is ignored.
// Drive paths ("C:\..."), UNC shares ("\\server\share\...") and both under "\\?\". Empty for
// anything else, which cannot be judged.
std::vector<std::wstring> FolderAndParents(const std::wstring& fullPath);

// What the file system shows at one folder of that list, read without following a link.
enum class PathEntry { kMissing, kFolder, kLink, kNotAFolder, kUnreadable };

// Which folder of FolderAndParents' list to judge: the first that exists, when it is a plain
// folder and nothing above it is a link (one could be turned elsewhere after the check) or
// unreadable. None when nothing can be judged safely.
std::optional<std::size_t> FolderToJudge(const std::vector<PathEntry>& entries);

}  // namespace ph
