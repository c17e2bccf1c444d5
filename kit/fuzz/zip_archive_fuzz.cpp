// libFuzzer target: any bytes given as the skin archive are refused or read within bounds,
// members included.
#include <cstddef>
#include <cstdint>

#include "kit/core/zip_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto archive = kit::ZipArchive::Open(data, size);
  if (!archive) return 0;
  for (const auto& entry : archive->Entries()) {
    (void)archive->Read(entry, 1 << 20);
  }
  (void)archive->Find(L"installDlg.xml");
  return 0;
}
