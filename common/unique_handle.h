// Owners for Windows handles: each closes its handle exactly once. A handle type is described by
// traits with `Handle`, `Invalid()` (the value a failed call returns) and `Close(h)`; a null
// handle (or 0, for the handles that are plain numbers) is never closed either.
#pragma once

#include <utility>

namespace ph {

template <typename H>
struct NullIsInvalid {
  using Handle = H;
  static H Invalid() { return nullptr; }
};

template <typename Traits>
class UniqueHandle {
 public:
  using Handle = typename Traits::Handle;
  UniqueHandle() = default;
  explicit UniqueHandle(Handle handle) : m_handle(handle) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : m_handle(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  Handle get() const { return m_handle; }
  explicit operator bool() const { return IsValid(m_handle); }
  Handle release() { return std::exchange(m_handle, Traits::Invalid()); }
  void reset(Handle handle = Traits::Invalid()) {
    if (IsValid(m_handle)) Traits::Close(m_handle);
    m_handle = handle;
  }

 private:
  static bool IsValid(Handle h) { return h != Handle() && h != Traits::Invalid(); }
  Handle m_handle = Traits::Invalid();
};

}  // namespace ph
