#include "app/link_route.h"

#include <gtest/gtest.h>

namespace {

using ph::LinkRoute;
using ph::TokenKind;

TEST(ChooseLinkRoute, OnlyAnElevatedTokenWithALinkedOneGoesThroughTheDesktopShell) {
  const struct {
    TokenKind token;
    LinkRoute route;
  } cases[] = {
      {TokenKind::kFull, LinkRoute::kDesktopShell},     // UAC on, elevated
      {TokenKind::kUnknown, LinkRoute::kDesktopShell},  // cannot tell: as if elevated
      {TokenKind::kDefault, LinkRoute::kDirect},        // UAC off, the built-in Administrator
      {TokenKind::kLimited, LinkRoute::kDirect},        // not elevated at all
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ph::ChooseLinkRoute(c.token), c.route) << static_cast<int>(c.token);
  }
}

}  // namespace
