#include "app/link_route.h"

namespace ph {

LinkRoute ChooseLinkRoute(TokenKind token) {
  switch (token) {
    case TokenKind::kDefault:
    case TokenKind::kLimited:
      return LinkRoute::kDirect;
    case TokenKind::kFull:
    case TokenKind::kUnknown:
      break;
  }
  return LinkRoute::kDesktopShell;
}

}  // namespace ph
