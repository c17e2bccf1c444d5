// A run of the install pipeline as the wizard sees it: whether it still goes on, and how it
// ended. Set when the wizard starts a run; ended by the run's last worker, whichever way it ends.
#pragma once

#include <windows.h>

#include <optional>

#include "pipeline/messages.h"

namespace ph {

// How a worker ends the run: nothing to tell (the setup was handed over), or the failure the
// wizard is told of (WM_PIPELINE_FAILED: the kind and, for kHttpStatus, the status).
struct WorkerEnd {
  std::optional<PipelineFailure> failure;
  unsigned status = 0;
};

inline WorkerEnd Succeeded() { return WorkerEnd{}; }
inline WorkerEnd FailedWith(PipelineFailure failure, unsigned status = 0) {
  return WorkerEnd{failure, status};
}

// Called by the wizard as it starts a run, before the first worker.
void BeginPipelineRun();

// Whether the run begun last still goes on.
bool IsPipelineRunning();

// Called by the last worker of a run as it ends: the run is over before the wizard hears why.
void EndPipelineRun(HWND wizard, const WorkerEnd& end);

}  // namespace ph
