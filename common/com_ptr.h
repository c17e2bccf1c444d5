// Owns one reference to a COM interface and releases it when it goes out of scope.
#pragma once

#include <unknwn.h>

namespace ph {

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() { reset(); }

  T* get() const { return m_ptr; }
  T* operator->() const { return m_ptr; }
  explicit operator bool() const { return m_ptr != nullptr; }

  // For the out-parameter of a creating call; what was held is released first.
  T** put() {
    reset();
    return &m_ptr;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }

  void reset() {
    if (m_ptr != nullptr) m_ptr->Release();
    m_ptr = nullptr;
  }

 private:
  T* m_ptr = nullptr;
};

}  // namespace ph
