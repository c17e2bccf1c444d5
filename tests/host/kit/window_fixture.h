// A window model built from layouts held in a small archive made by the test.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kit/core/notify.h"
#include "kit/core/resource_store.h"
#include "kit/core/window_model.h"
#include "zip_builder.h"

namespace kit_test {

// The archive bytes live only inside this call, so the returned store relies on Register keeping
// nothing that points into them. The caller owns the store.
inline std::unique_ptr<kit::ResourceStore> MakeStore(const std::vector<ZipMember>& members) {
  auto store = std::make_unique<kit::ResourceStore>();
  const auto bytes = BuildZip(members);
  store->Register(bytes.data(), bytes.size());
  return store;
}

// Records notifications as "type:sender" (and whatever the test adds in `onNotify`).
class NotifyLog : public kit::INotifyUI {
 public:
  void Notify(kit::TNotifyUI& msg) override {
    // A notification without a sender is logged with "-" in place of the name.
    std::wstring line = msg.sType + L":" + (msg.pSender ? msg.pSender->GetName() : L"-");
    if (onNotify) line += onNotify(msg);
    lines.push_back(line);
  }
  std::vector<std::wstring> lines;
  // A plain function pointer: a lambda with captures does not fit. Its result is appended to the
  // line at the moment of the call, so it can record state that changes later.
  std::wstring (*onNotify)(kit::TNotifyUI&) = nullptr;
};

// Keeps host calls in the order they arrive. The control pointers are not owned and may be
// compared or used only while the model's controls exist.
class RecordingHost : public kit::IWindowHost {
 public:
  void Invalidate(const kit::Rect& rc) override { invalidated.push_back(rc); }
  void LayoutNeeded() override { ++layoutRequests; }
  void FocusChanged(kit::CControlUI* oldFocus, kit::CControlUI* newFocus) override {
    focusChanges.emplace_back(oldFocus, newFocus);
  }
  void SetCapture(bool capture) override { captures.push_back(capture); }
  void AccessibleChanged(kit::CControlUI* control, kit::AccessibleChange change) override {
    accessibleChanges.emplace_back(control, change);
  }

  std::vector<kit::Rect> invalidated;
  int layoutRequests = 0;
  std::vector<std::pair<kit::CControlUI*, kit::CControlUI*>> focusChanges;
  std::vector<bool> captures;
  std::vector<std::pair<kit::CControlUI*, kit::AccessibleChange>> accessibleChanges;
};

}  // namespace kit_test
