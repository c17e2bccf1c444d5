// Which copy of the wizard runs, decided on what the system tells about the instance mutex and
// the windows of the wizard's class and title. Any program of the user can make such a window,
// or the session's named mutex, so neither alone may stop the elevated wizard.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace ph {

// The token of a window's process, as far as it could be read.
enum class ProcessElevation { kElevated, kNotElevated, kUnknown };

// The outcome of creating the instance mutex.
enum class MutexClaim { kOwn, kHeldByAnother, kFailed };

struct InstanceState {
  // The mutex lives in the namespace bound to the Administrators group, where only an elevated
  // program can make it; otherwise it is the session's named mutex, which anyone can make.
  bool privateNamespace = false;
  MutexClaim claim = MutexClaim::kFailed;
};

enum class FoundWindow {
  kGenuine,     // a running wizard: to be brought forward
  kUnverified,  // cannot be told apart from a wizard: counts as one, as before
  kIgnored,     // another program's window of that class and title
};

// An elevated process's window is a wizard (the wizard always runs elevated); a non-elevated
// one never is. Of a process whose token cannot be read, only the namespace's mutex can tell;
// without the namespace nothing can.
FoundWindow JudgeFoundWindow(const InstanceState& state, ProcessElevation elevation);

// The window to bring forward among those found (their processes' elevations, in the order
// found): the first genuine one.
std::optional<std::size_t> GenuineWindow(const InstanceState& state,
                                         const std::vector<ProcessElevation>& found);

enum class StartDecision { kRun, kBringForwardAndExit, kExit };

StartDecision DecideStart(const InstanceState& state,
                          const std::vector<ProcessElevation>& found);

}  // namespace ph
