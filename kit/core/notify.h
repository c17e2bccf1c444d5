// Notifications that a window's controls send to the window (and whoever else registered).
#pragma once

#include <cstdint>
#include <string>

namespace kit {

class CControlUI;

struct TNotifyUI {
  std::wstring sType;  // "click", "selectchanged", "tabselect", ...
  CControlUI* pSender = nullptr;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

class INotifyUI {
 public:
  virtual ~INotifyUI() = default;
  virtual void Notify(TNotifyUI& msg) = 0;
};

// Notification types.
inline constexpr wchar_t kNotifyClick[] = L"click";
inline constexpr wchar_t kNotifySelectChanged[] = L"selectchanged";
inline constexpr wchar_t kNotifyTabSelect[] = L"tabselect";  // wParam new index, lParam old

}  // namespace kit
