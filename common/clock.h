// The program's waits (the pause before the installing page, the pacing of a reused download's
// progress) go through one clock, so that a test can record them instead of waiting.
#pragma once

#include <cstdint>

namespace ph {

class Clock {
 public:
  virtual void Pause(std::uint32_t milliseconds) = 0;

 protected:
  ~Clock() = default;
};

// Pauses the calling thread on the clock in use: the system's Sleep unless a test has put
// another clock in place.
void Pause(std::uint32_t milliseconds);

// For tests: every thread pauses on `clock` until the object ends. Put in place before the
// threads that pause start, and outlived by them.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* m_previous;
};

}  // namespace ph
