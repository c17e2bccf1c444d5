#include "pipeline/trust_rules.h"

namespace ph {

bool RecordCovers(const VerifiedDownload& record, const std::wstring& address,
                  std::uint64_t fileSize) {
  return !record.address.empty() && record.address == address && record.size == fileSize;
}

}  // namespace ph
