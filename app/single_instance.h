// One wizard at a time, in a way no unelevated program of the user can take over: the instance
// mutex lives in a private namespace bound to the Administrators group, and a window of the
// wizard's class and title counts only when it is a running wizard's (app/instance_rules.h).
#pragma once

#include <windows.h>

#include "app/instance_rules.h"
#include "common/system_handles.h"

namespace ph {

class SingleInstance {
 public:
  // Claims the instance mutex; it is held for the object's life, which is the process's.
  SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Whether this copy goes on. When it does not, a running wizard it found has been restored
  // and brought to the foreground.
  bool ShouldRun();

 private:
  void ClaimInPrivateNamespace();
  void ClaimInSession();

  BoundaryDescriptor m_boundary;
  PrivateNamespace m_namespace;
  KernelHandle m_mutex;
  InstanceState m_state;
};

// What the token of the window's process says, read with the least access that tells.
ProcessElevation WindowProcessElevation(HWND window);

// Restores the window if it is minimised and makes it the foreground window.
void BringWizardForward(HWND window);

}  // namespace ph
