// The completion message carries the only copy of the verified file's path; if it were dropped
// the wizard would wait on its installing page for ever. So a failed post (the wizard's queue is
// full) is repeated after a short pause for as long as the window exists.
#pragma once

namespace ph {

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
