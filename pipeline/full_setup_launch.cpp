#include "pipeline/full_setup_launch.h"

#include "common/system_functions.h"

namespace ph {

void StartFullSetup(const std::wstring& verifiedPath, const std::wstring& parameters) {
  sys::ShellExecuteW(nullptr, L"open", verifiedPath.c_str(), parameters.c_str(), nullptr,
                     SW_SHOWNORMAL);
}

}  // namespace ph
