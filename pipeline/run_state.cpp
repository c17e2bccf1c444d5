#include "pipeline/run_state.h"

#include <atomic>

#include "pipeline/hand_off.h"

namespace ph {

namespace {

// Set on the UI thread, cleared by the run's last worker.
std::atomic<bool> g_pipelineRunning{false};

}  // namespace

void BeginPipelineRun() { g_pipelineRunning = true; }

bool IsPipelineRunning() { return g_pipelineRunning; }

void EndPipelineRun(HWND wizard, const WorkerEnd& end) {
  g_pipelineRunning = false;
  if (end.failure) PostFailure(wizard, *end.failure, end.status);
}

}  // namespace ph
