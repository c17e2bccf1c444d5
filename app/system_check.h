#pragma once

namespace ph {

// True when the system's major version is 10 or more (Windows 10 and 11); false otherwise and
// whenever the version cannot be read.
bool IsWindows10OrLater();

}  // namespace ph
