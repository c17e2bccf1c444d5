/*
 * Drives PostUntilDeliveredOrGone with a fake window that counts posts and pauses.
 */
#include "pipeline/delivery_retry.h"

#include <gtest/gtest.h>

namespace ph {
namespace {

// A queue that refuses a number of posts, and a window that disappears after some checks.
struct Wizard {
  int refusals = 0;
  int aliveChecks = 1000;
  int posts = 0;
  int pauses = 0;
  bool Post() {
    ++posts;
    // With refusals at 5, five calls fail while counting down, and the sixth sees 0 and succeeds.
    return refusals-- <= 0;
  }
  bool Alive() { return aliveChecks-- > 0; }
};

bool Deliver(Wizard& w) {
  // The callbacks capture by reference, so the counts remain readable in w.
  return PostUntilDeliveredOrGone([&] { return w.Post(); }, [&] { return w.Alive(); },
                                  [&] { ++w.pauses; });
}

TEST(PostUntilDeliveredOrGone, FirstPostThatSucceedsEndsIt) {
  Wizard w;
  EXPECT_TRUE(Deliver(w));
  EXPECT_EQ(w.posts, 1);
  EXPECT_EQ(w.pauses, 0);
}

TEST(PostUntilDeliveredOrGone, AFullQueueIsRetriedWithPausesUntilItTakesThePost) {
  Wizard w;
  w.refusals = 5;
  EXPECT_TRUE(Deliver(w));
  EXPECT_EQ(w.posts, 6);
  EXPECT_EQ(w.pauses, 5);
}

TEST(PostUntilDeliveredOrGone, GivesUpOnceTheWindowIsGone) {
  Wizard w;
  w.refusals = 1000000;
  w.aliveChecks = 3;
  EXPECT_FALSE(Deliver(w));
  // The window is checked after a failed post: the fourth post fails, the fourth check says gone,
  // and no pause follows.
  EXPECT_EQ(w.posts, 4);
  EXPECT_EQ(w.pauses, 3);
}

}  // namespace
}  // namespace ph
