#include "pipeline/launch_payload.h"

#include <atomic>

namespace ph {

namespace {
// The worker stores, the UI thread claims: one atomic exchange each, no lock.
std::atomic<LaunchPayload*> g_handedOver{nullptr};
}  // namespace

LPARAM HandOverPayload(std::unique_ptr<LaunchPayload> payload) {
  LaunchPayload* const raw = payload.release();
  delete g_handedOver.exchange(raw);
  return reinterpret_cast<LPARAM>(raw);
}

std::unique_ptr<LaunchPayload> ClaimPayload(LPARAM lParam) {
  LaunchPayload* expected = reinterpret_cast<LaunchPayload*>(lParam);
  if (!expected || !g_handedOver.compare_exchange_strong(expected, nullptr)) return nullptr;
  return std::unique_ptr<LaunchPayload>(expected);
}

}  // namespace ph
