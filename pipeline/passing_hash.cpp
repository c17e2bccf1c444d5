#include "pipeline/passing_hash.h"

#include <cstring>

namespace ph {

PassingHash::PassingHash() : m_slots(new char[kSlots * kBlockBytes]) {
  m_thread.reset(CreateThread(nullptr, 0, HashThread, this, 0, nullptr));
}

PassingHash::~PassingHash() { Stop(); }

void PassingHash::Add(const char* data, std::size_t size) {
  if (!m_thread) {
    m_hasher.Update(data, size);  // no thread to spare: hashed here, as it passes
    return;
  }
  AcquireSRWLockExclusive(&m_lock);
  while (m_filled == kSlots) SleepConditionVariableSRW(&m_changed, &m_lock, INFINITE, 0);
  const unsigned slot = (m_next + m_filled) % kSlots;
  ReleaseSRWLockExclusive(&m_lock);
  // The slot is the caller's until it is counted as filled.
  std::memcpy(m_slots.get() + slot * kBlockBytes, data, size);
  AcquireSRWLockExclusive(&m_lock);
  m_sizes[slot] = size;
  ++m_filled;
  ReleaseSRWLockExclusive(&m_lock);
  WakeAllConditionVariable(&m_changed);
}

std::optional<Sha256Digest> PassingHash::Finish() {
  Stop();
  return m_hasher.Finish();
}

DWORD WINAPI PassingHash::HashThread(LPVOID self) {
  static_cast<PassingHash*>(self)->HashSlots();
  return 0;
}

void PassingHash::HashSlots() {
  AcquireSRWLockExclusive(&m_lock);
  for (;;) {
    while (m_filled == 0 && !m_stopping) {
      SleepConditionVariableSRW(&m_changed, &m_lock, INFINITE, 0);
    }
    if (m_filled == 0) break;  // stopping, and everything added is hashed
    const unsigned slot = m_next;
    ReleaseSRWLockExclusive(&m_lock);
    m_hasher.Update(m_slots.get() + slot * kBlockBytes, m_sizes[slot]);
    AcquireSRWLockExclusive(&m_lock);
    m_next = (m_next + 1) % kSlots;
    --m_filled;
    WakeAllConditionVariable(&m_changed);
  }
  ReleaseSRWLockExclusive(&m_lock);
}

// Lets the thread hash what is left, then waits for its end.
void PassingHash::Stop() {
  if (!m_thread) return;
  AcquireSRWLockExclusive(&m_lock);
  m_stopping = true;
  ReleaseSRWLockExclusive(&m_lock);
  WakeAllConditionVariable(&m_changed);
  WaitForSingleObject(m_thread.get(), INFINITE);
  m_thread.reset();
}

}  // namespace ph
