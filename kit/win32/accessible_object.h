// One object of a window's IAccessible tree: a node of its AccessibilityBridge's tree. Objects
// are made when asked for and hold the bridge, not the window: once the window is gone or its
// controls are rebuilt they answer CO_E_OBJNOTCONNECTED. The IDispatch half is a stub: callers
// use the IAccessible methods directly.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <memory>

namespace kit {

class AccessibilityBridge;

// A new object for `node`, with one reference for the caller; nullptr when out of memory.
IAccessible* CreateAccessibleObject(std::shared_ptr<AccessibilityBridge> bridge, int node);

}  // namespace kit
