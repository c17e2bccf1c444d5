/*
 * Side-effect-free rules for a download: its file name, its cache folders, its progress and its
 * size checks. A remote size of 0 stands for unknown.
 */
#include "pipeline/download_rules.h"

namespace ph {

std::wstring FileNameFromAddress(const std::wstring& address) {
  const std::size_t separator = address.find_last_of(L"/\\");
  if (separator == std::wstring::npos) return L"default_file.exe";
  // "/files/setup.exe" gives "setup.exe"; an address ending in a separator gives an empty name,
  // which OpenDirectlyInside refuses.
  return address.substr(separator + 1);
}

std::wstring CacheFolderFor(const std::wstring& appDataFolder) {
  return appDataFolder + L"\\Northquarry\\Pixelharbour\\";
}

// Parents come before children: "C:\A\" gives "C:", "C:\A" and "C:\A\".
std::vector<std::wstring> FolderChain(const std::wstring& folder) {
  std::vector<std::wstring> chain;
  for (std::size_t i = 0; i < folder.size(); ++i) {
    if (folder[i] == L'\\' || folder[i] == L'/') chain.push_back(folder.substr(0, i));
  }
  chain.push_back(folder);
  return chain;
}

int DownloadPercent(std::uint64_t received, std::uint32_t remoteSize) {
  constexpr int kHalf = 50;
  if (remoteSize == 0) return 0;
  // Compared before converting: a quotient past INT_MAX would be undefined behaviour.
  const double percent = static_cast<double>(received) / static_cast<double>(remoteSize) * kHalf;
  // The cast drops the fraction: 25 of 100 bytes is 12.5, shown as 12.
  return percent >= kHalf ? kHalf : static_cast<int>(percent);
}

bool ExceedsAnnouncedSize(std::uint64_t received, std::uint32_t block, std::uint32_t remoteSize) {
  // The sum is formed in 64 bits, so it does not wrap at 4 GiB.
  return remoteSize > 0 && received + block > remoteSize;
}

bool IsTransferComplete(bool transferOk, std::uint32_t remoteSize, std::uint64_t received) {
  return transferOk && (remoteSize == 0 || received == remoteSize);
}

bool MatchesRemoteSize(std::uint64_t fileSize, std::uint32_t remoteSize) {
  // Unlike IsTransferComplete, an unknown size fails here.
  return remoteSize > 0 && fileSize == remoteSize;
}

}  // namespace ph
