// The hand-off's rules, free of Windows: the command line handed to the full setup (the user's
// choices from the options page) and the retry of the completion post.
#pragma once

#include <string>

namespace ph {

struct FullSetupChoices {
  bool desktopShortcut = true;
  bool taskbarShortcut = true;
  bool startMenuShortcut = true;
  bool userExperienceProgram = true;
  std::wstring directory;
};

// "/silent /desktop=… /taskbar=… /startmenu=… /agree=… /directory="…"".
std::wstring BuildFullSetupParameters(const FullSetupChoices& choices);

// A failed completion post (the wizard's queue is full) is repeated after a short pause for as
// long as the window exists: the payload is kept for the wizard to claim, but the wizard learns
// of it only from the message, and without it would wait on its installing page for ever.
// post() until it succeeds (true) or windowAlive() turns false (false); pause() between tries.
template <typename Post, typename Alive, typename Pause>
bool PostUntilDeliveredOrGone(Post post, Alive windowAlive, Pause pause) {
  for (;;) {
    if (post()) return true;
    if (!windowAlive()) return false;
    pause();
  }
}

}  // namespace ph
