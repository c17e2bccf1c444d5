/*
 * Sends pauses through one atomic pointer, set to the system's Sleep until a ScopedClock replaces
 * it.
 */
#include "common/clock.h"

#include <windows.h>

#include <atomic>

namespace ph {
namespace {

class SystemClock final : public Clock {
 public:
  void Pause(std::uint32_t milliseconds) override { ::Sleep(milliseconds); }
};

SystemClock g_systemClock;
std::atomic<Clock*> g_clock{&g_systemClock};

}  // namespace

void Pause(std::uint32_t milliseconds) { g_clock.load()->Pause(milliseconds); }

// The exchange also saves the clock in use, so nested replacements must end in reverse order.
ScopedClock::ScopedClock(Clock& clock) : m_previous(g_clock.exchange(&clock)) {}

ScopedClock::~ScopedClock() { g_clock.store(m_previous); }

}  // namespace ph
