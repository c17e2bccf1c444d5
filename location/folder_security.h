// The Win32 side of the folder rule (location/folder_trust.h): finds the folder to judge and
// reads its owner and access entries from its security descriptor.
#pragma once

#include <windows.h>

#include <string>

#include "location/folder_trust.h"

namespace ph {

// The descriptor's owner and DACL in the rule's terms. A descriptor without a DACL, or with a
// NULL one, comes out with hasDacl false.
FolderSecurity DescribeFolderSecurity(PSECURITY_DESCRIPTOR descriptor);

// Judges the folder or, when it does not exist yet, its nearest existing parent, and checks that
// nobody else can move it out of the folders above it. Links are not
// followed: a reparse point anywhere on the existing part of the path, a file in the way, or a
// path that cannot be read is unsafe.
bool IsFolderSafeForElevatedInstall(const std::wstring& folder);

}  // namespace ph
