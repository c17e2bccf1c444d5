// The SHA-256 of the transfer's bytes as they pass, worked out on a thread of its own: the
// reading thread only copies each block into a free slot, so that reading from the network,
// writing the file and hashing overlap. Nothing is read back from the file.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>
#include <optional>

#include "common/system_handles.h"
#include "pipeline/trust.h"

namespace ph {

class PassingHash {
 public:
  // The largest block Add takes at once.
  static constexpr std::size_t kBlockBytes = 65536;

  PassingHash();
  ~PassingHash();  // the hashing thread is ended and waited for
  PassingHash(const PassingHash&) = delete;
  PassingHash& operator=(const PassingHash&) = delete;

  // The hasher itself, for bytes fed before the first Add (those an earlier run left).
  Sha256Hasher& BeforeFirstBlock() { return m_hasher; }

  // Hashes `size` (at most kBlockBytes) bytes after those added before; waits only while every
  // slot is still full.
  void Add(const char* data, std::size_t size);

  // The digest of everything added, once the thread has hashed it; nothing after a failure.
  std::optional<Sha256Digest> Finish();

 private:
  static constexpr unsigned kSlots = 4;
  static DWORD WINAPI HashThread(LPVOID self);
  void HashSlots();
  void Stop();

  Sha256Hasher m_hasher;
  std::unique_ptr<char[]> m_slots;  // kSlots blocks of kBlockBytes
  std::size_t m_sizes[kSlots] = {};
  unsigned m_next = 0;    // the slot the thread hashes next
  unsigned m_filled = 0;  // slots filled and not yet hashed
  bool m_stopping = false;
  SRWLOCK m_lock = SRWLOCK_INIT;
  CONDITION_VARIABLE m_changed = CONDITION_VARIABLE_INIT;
  KernelHandle m_thread;  // none: Add hashes on the caller's thread
};

}  // namespace ph
