/*
 * Builds the launch copy in stages that must run in order. Create opens a new file in a fresh
 * folder, Append or CopyFrom gathers bytes that Flush writes out, and SealAndVerify swaps the
 * writing handle for a reading one and checks the signature through it. HandOver belongs only
 * after a successful check, as it moves that handle into the payload and empties m_folder, which
 * tells the destructor to delete nothing.
 */
#include "pipeline/launch_copy.h"

#include "pipeline/admin_only_folder.h"
#include "pipeline/checked_file.h"
#include "pipeline/file_digest.h"
#include "pipeline/setup_signature.h"

namespace ph {

namespace {
// Small: the copy is written beside a transfer of 4 KiB blocks, whose memory use it must not
// raise much.
constexpr std::size_t kStagedBytes = 32 * 1024;
}

std::unique_ptr<LaunchCopy> LaunchCopy::Create(const std::wstring& name) {
  RemoveUnusedAdminOnlyFolders();
  if (name.empty()) return nullptr;
  const std::wstring folder = CreateAdminOnlyFolder();
  if (folder.empty()) return nullptr;
  const std::wstring path = folder + name;
  FileHandle writer(CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!writer) {
    RemoveAdminOnlyFolder(folder);
    return nullptr;
  }
  return std::unique_ptr<LaunchCopy>(new LaunchCopy(folder, path, std::move(writer)));
}

LaunchCopy::LaunchCopy(std::wstring folder, std::wstring path, FileHandle writer)
    : m_folder(std::move(folder)), m_path(std::move(path)), m_writer(std::move(writer)) {
  m_staged.reserve(kStagedBytes);
}

LaunchCopy::~LaunchCopy() {
  if (m_folder.empty()) return;  // handed over
  if (m_sealed) DeleteThrough(m_sealed.get());
  if (m_writer) DeleteThrough(m_writer.get());
  // Both handles close before the folder is removed, since an open file would keep the folder from
  // being empty.
  m_sealed.reset();
  m_writer.reset();
  RemoveAdminOnlyFolder(m_folder);
}

bool LaunchCopy::Flush() {
  // A failed write is final: the copy would have a gap, so later calls fail as well.
  if (m_writeFailed || !m_writer) return false;
  DWORD written = 0;
  const DWORD size = static_cast<DWORD>(m_staged.size());
  if (size > 0 && (!WriteFile(m_writer.get(), m_staged.data(), size, &written, nullptr) ||
                   written != size)) {
    m_writeFailed = true;
  }
  m_staged.clear();
  return !m_writeFailed;
}

bool LaunchCopy::Append(const char* data, DWORD size) {
  // Eight 4 KiB blocks fill the 32 KiB exactly and the ninth triggers the write. A 64 KiB block
  // from CopyFrom flushes what is waiting, then is staged whole, growing the buffer beyond its
  // reserve.
  if (m_staged.size() + size > kStagedBytes && !Flush()) return false;
  m_staged.insert(m_staged.end(), data, data + size);
  return !m_writeFailed;
}

std::optional<Sha256Digest> LaunchCopy::CopyFrom(HANDLE source) {
  return DigestFromStart(source, [this](const char* data, DWORD size) {
    return Append(data, size);
  });
}

bool LaunchCopy::SealAndVerify() {
  if (!Flush()) return false;
  // The writer shares nothing, so the open below would fail while it still exists.
  m_writer.reset();
  // DELETE so that a copy that fails is removed through this same handle.
  m_sealed.reset(CreateFileW(m_path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return m_sealed && IsTrustedSetup(m_sealed.get(), m_path);
}

std::unique_ptr<LaunchPayload> LaunchCopy::HandOver() {
  auto payload = std::make_unique<LaunchPayload>();
  payload->path = m_path;
  payload->copy = std::move(m_sealed);
  RemoveAdminOnlyFolderAtRestart(m_folder, m_path);
  // Comes last, because the restart removal above still needs the folder's name.
  m_folder.clear();
  return payload;
}

}  // namespace ph
