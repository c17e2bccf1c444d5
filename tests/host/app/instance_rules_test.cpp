/*
 * Feeds a table of start situations to DecideStart and GenuineWindow and compares both answers
 * with those each row expects. A row pairs the state of the mutex with the windows found, in
 * order, and what could be learned of each owner's elevation. The two functions get the same
 * arguments but are checked apart, so the decision and the window to bring forward have to agree
 * across the whole table.
 */
#include "app/instance_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ph::InstanceState;
using ph::MutexClaim;
using ph::ProcessElevation;
using ph::StartDecision;

constexpr ProcessElevation kElevated = ProcessElevation::kElevated;
constexpr ProcessElevation kNotElevated = ProcessElevation::kNotElevated;
constexpr ProcessElevation kUnknown = ProcessElevation::kUnknown;

struct Case {
  const char* name;
  InstanceState state;
  std::vector<ProcessElevation> windows;
  StartDecision decision;
  // Index into windows, not a count: {kNotElevated, kElevated} expects 1. It is set in just the
  // rows whose decision is kBringForwardAndExit.
  std::optional<std::size_t> broughtForward;
};

// A kNotElevated window on its own changes no decision: such a row expects what an empty list
// gives for the same state. kUnknown depends on the state. With the private mutex it counts as the
// wizard when the mutex is held and as nothing when it is free; with the session's mutex free it
// ends the start with no window to show.
TEST(DecideStart, OnlyWhatAnUnelevatedProgramCannotFakeStopsTheWizard) {
  const InstanceState first{true, MutexClaim::kOwn};
  const InstanceState second{true, MutexClaim::kHeldByAnother};
  const InstanceState failed{true, MutexClaim::kFailed};
  const InstanceState sessionFirst{false, MutexClaim::kOwn};
  const InstanceState sessionHeld{false, MutexClaim::kHeldByAnother};
  const InstanceState sessionFailed{false, MutexClaim::kFailed};
  const std::vector<Case> cases = {
      {"alone", first, {}, StartDecision::kRun, std::nullopt},
      {"a squatter's window", first, {kNotElevated}, StartDecision::kRun, std::nullopt},
      {"a squatter's window, mutex held", second, {kNotElevated}, StartDecision::kExit, std::nullopt},
      {"the wizard", second, {kElevated}, StartDecision::kBringForwardAndExit, 0},
      {"the wizard behind a squatter", second, {kNotElevated, kElevated},
       StartDecision::kBringForwardAndExit, 1},
      {"unreadable token, mutex held: the wizard", second, {kUnknown},
       StartDecision::kBringForwardAndExit, 0},
      {"unreadable token, mutex free: not a wizard", first, {kUnknown}, StartDecision::kRun,
       std::nullopt},
      {"the mutex held, no window yet", second, {}, StartDecision::kExit, std::nullopt},
      {"an elevated window, mutex free", first, {kElevated}, StartDecision::kBringForwardAndExit, 0},
      {"no mutex could be made", failed, {}, StartDecision::kExit, std::nullopt},
      // The session's mutex (no private namespace, as under Wine 8).
      {"session: alone", sessionFirst, {}, StartDecision::kRun, std::nullopt},
      {"session: a squatter's window", sessionFirst, {kNotElevated}, StartDecision::kRun,
       std::nullopt},
      {"session: the wizard", sessionHeld, {kElevated}, StartDecision::kBringForwardAndExit, 0},
      {"session: mutex held, no window", sessionHeld, {}, StartDecision::kExit, std::nullopt},
      {"session: held mutex, a squatter's window", sessionHeld, {kNotElevated},
       StartDecision::kExit, std::nullopt},
      {"session: cannot tell, as before", sessionFirst, {kUnknown}, StartDecision::kExit,
       std::nullopt},
      {"session: cannot tell, the wizard later on", sessionFirst, {kUnknown, kElevated},
       StartDecision::kBringForwardAndExit, 1},
      {"session: no mutex", sessionFailed, {}, StartDecision::kExit, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ph::DecideStart(c.state, c.windows), c.decision) << c.name;
    EXPECT_EQ(ph::GenuineWindow(c.state, c.windows), c.broughtForward) << c.name;
  }
}

}  // namespace
