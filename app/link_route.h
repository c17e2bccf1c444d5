// How the agreement links reach the browser. The elevated wizard must not start the user's https
// handler itself: any program of the user can name itself that handler (HKCU\Software\Classes)
// and would then run with administrator rights.
#pragma once

namespace ph {

// The program token's kind (TokenElevationType), or none when it cannot be read.
enum class TokenKind { kDefault, kFull, kLimited, kUnknown };

enum class LinkRoute {
  kDesktopShell,  // the desktop's shell (Explorer) opens it, with the user's own rights
  kDirect,        // ShellExecuteW from this process
};

// Only an elevated token with a linked limited one (UAC on) has rights above the user's other
// programs; with UAC off, as the built-in Administrator or unelevated, every program of the
// user has the same rights and the direct route gives nothing away. A token that cannot be read
// is taken for an elevated one.
LinkRoute ChooseLinkRoute(TokenKind token);

}  // namespace ph
