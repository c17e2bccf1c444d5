// Opens an address as the user's own desktop would, so that the handler it starts (the browser)
// runs with the user's rights, not the elevated wizard's (app/link_route.h).
#pragma once

#include <string>

#include "app/link_route.h"

namespace ph {

// The program's token kind (TokenElevationType).
TokenKind CurrentTokenKind();

// With an elevated token, the desktop's shell (Explorer) is asked to open it; when that shell
// cannot be reached nothing is started and a trace line says so. Otherwise ShellExecuteW. No
// result: a link that cannot be opened is not reported to the user.
void OpenUnelevated(const wchar_t* verb, const std::wstring& address);

}  // namespace ph
