#include "app/instance_rules.h"

#include <algorithm>

namespace ph {

FoundWindow JudgeFoundWindow(const InstanceState& state, ProcessElevation elevation) {
  switch (elevation) {
    case ProcessElevation::kElevated:
      return FoundWindow::kGenuine;
    case ProcessElevation::kNotElevated:
      return FoundWindow::kIgnored;
    case ProcessElevation::kUnknown:
      break;
  }
  if (!state.privateNamespace) return FoundWindow::kUnverified;
  return state.claim == MutexClaim::kHeldByAnother ? FoundWindow::kGenuine : FoundWindow::kIgnored;
}

std::optional<std::size_t> GenuineWindow(const InstanceState& state,
                                         const std::vector<ProcessElevation>& found) {
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (JudgeFoundWindow(state, found[i]) == FoundWindow::kGenuine) return i;
  }
  return std::nullopt;
}

StartDecision DecideStart(const InstanceState& state,
                          const std::vector<ProcessElevation>& found) {
  if (GenuineWindow(state, found)) return StartDecision::kBringForwardAndExit;
  const bool unverified = std::any_of(found.begin(), found.end(), [&state](ProcessElevation e) {
    return JudgeFoundWindow(state, e) == FoundWindow::kUnverified;
  });
  // A mutex that is held, or could not be made, keeps this copy out as it always did.
  if (unverified || state.claim != MutexClaim::kOwn) return StartDecision::kExit;
  return StartDecision::kRun;
}

}  // namespace ph
