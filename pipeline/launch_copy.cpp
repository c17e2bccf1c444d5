#include "pipeline/launch_copy.h"

#include <objbase.h>
#include <sddl.h>

#include <array>
#include <atomic>

#include "pipeline/cache_folder.h"
#include "pipeline/file_name_rules.h"
#include "pipeline/path_rules.h"
#include "pipeline/trust.h"

namespace ph {

namespace {

// Small: the copy is written beside a transfer of 4 KiB blocks, whose memory use it must not
// raise much.
constexpr std::size_t kStagedBytes = 32 * 1024;
constexpr DWORD kCopyBlockBytes = 64 * 1024;

constexpr int kNameAttempts = 4;
constexpr std::size_t kListingBytes = 16 * 1024;

std::wstring WithSeparator(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

std::wstring SystemTempFolder() {
  std::array<wchar_t, MAX_PATH> windows = {};
  const UINT length = GetSystemWindowsDirectoryW(windows.data(), MAX_PATH);
  if (length > 0 && length < MAX_PATH) {
    const std::wstring temp = WithSeparator(windows.data()) + L"Temp";
    const DWORD attributes = GetFileAttributesW(temp.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return WithSeparator(temp);
    }
  }
  std::array<wchar_t, MAX_PATH + 1> temp = {};
  const DWORD tempLength = GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
  if (tempLength == 0 || tempLength >= temp.size()) return std::wstring();
  return WithSeparator(temp.data());
}

std::wstring RandomName() {
  GUID guid = {};
  if (FAILED(CoCreateGuid(&guid))) return std::wstring();
  std::array<wchar_t, 40> text = {};
  if (StringFromGUID2(guid, text.data(), static_cast<int>(text.size())) == 0) {
    return std::wstring();
  }
  return std::wstring(kLaunchFolderPrefix) + text.data();
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::vector<std::wstring> EntriesOf(const std::wstring& pattern, bool folders) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found = {};
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const std::wstring name = found.cFileName;
    if (folder == folders && !link && name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// The plain files directly inside the folder, read through its own handle.
std::vector<std::wstring> FilesIn(HANDLE folder) {
  std::vector<std::wstring> names;
  alignas(LONGLONG) std::array<BYTE, kListingBytes> buffer;
  FILE_INFO_BY_HANDLE_CLASS listing = FileFullDirectoryRestartInfo;
  while (GetFileInformationByHandleEx(folder, listing, buffer.data(),
                                      static_cast<DWORD>(buffer.size()))) {
    listing = FileFullDirectoryInfo;
    for (const BYTE* at = buffer.data();;) {
      const auto* const entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(at);
      if (!(entry->FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        names.emplace_back(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      }
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
  return names;
}

// Takes back the deletion that DeleteThrough asked for.
bool KeepOnClose(HANDLE file) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                    sizeof disposition) != FALSE;
}

// `folder` with its trailing separator; true when it is gone.
bool RemoveNow(const std::wstring& folder, const std::wstring& expectedFinal) {
  // One handle from the listing to the folder's own removal, held without FILE_SHARE_DELETE as
  // the cache folder is held: nobody can rename the folder or swap it for a link meanwhile.
  const FileHandle held =
      OpenFolderNoFollow(folder, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!IsPlainFolderAt(folder, held.get(), expectedFinal)) return false;
  for (const std::wstring& name : FilesIn(held.get())) {
    const CheckedFile entry =
        OpenDirectlyInside(folder, expectedFinal, name, DELETE, kShareAll, OPEN_EXISTING);
    if (entry.placement == Placement::kInside) DeleteThrough(entry.file.get());
  }
  // Fails while anything is left inside (a program still running from it, say).
  return DeleteThrough(held.get());
}

// Set once this process has started a full setup.
std::atomic<bool> g_setupStarted{false};

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L'\\');
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

struct EndWatch {
  KernelHandle process;
  std::wstring folder;
};

DWORD WINAPI RemoveFolderWhenEnded(LPVOID parameter) {
  const std::unique_ptr<EndWatch> watch(static_cast<EndWatch*>(parameter));
  WaitForSingleObject(watch->process.get(), INFINITE);
  RemoveAdminOnlyFolder(watch->folder);
  return 0;
}

DWORD WINAPI RemoveCachedSetup(LPVOID) {
  const std::optional<VerifiedDownload> record = ReadVerifiedDownload();
  ForgetVerifiedDownload();
  ForgetPartialDownload();
  if (!record) return 0;
  std::array<wchar_t, MAX_PATH> appData = {};
  if (FAILED(sys::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT,
                                   appData.data()))) {
    return 0;
  }
  appData.back() = L'\0';
  const CacheFolder cache = CacheFolder::Prepare(appData.data());
  if (cache.state() != CacheFolder::State::kReady) return 0;
  const std::wstring name = FileNameFromAddress(record->address);
  if (!IsPlainFileName(name)) return 0;
  const CheckedFile cached = cache.Open(name, DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE);
  if (cached.placement == Placement::kInside) DeleteThrough(cached.file.get());
  return 0;
}

// A thread that is never waited for: its handle is closed once it is started. False when it
// could not be started (the context is freed then).
template <typename Context>
bool StartDetached(LPTHREAD_START_ROUTINE routine, std::unique_ptr<Context> context) {
  const KernelHandle thread(CreateThread(nullptr, 0, routine, context.get(), 0, nullptr));
  if (thread) context.release();
  return static_cast<bool>(thread);
}
}  // namespace

std::wstring LaunchFolderBase() { return SystemTempFolder(); }

LocalMemory AdminOnlyFolderDescriptor() {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdminOnlyFolderSddl, SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return LocalMemory();
  }
  return LocalMemory(descriptor);
}

std::wstring CreateAdminOnlyFolder() {
  const std::wstring base = SystemTempFolder();
  if (base.empty()) return std::wstring();

  const LocalMemory descriptor = AdminOnlyFolderDescriptor();
  if (!descriptor) return std::wstring();
  SECURITY_ATTRIBUTES attributes = {};
  attributes.nLength = sizeof attributes;
  attributes.lpSecurityDescriptor = descriptor.get();

  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::wstring name = RandomName();
    if (name.empty()) return std::wstring();
    const std::wstring folder = base + name;
    // Fails when the name exists: a folder someone prepared is never taken over.
    if (CreateDirectoryW(folder.c_str(), &attributes)) return folder + L"\\";
    if (GetLastError() != ERROR_ALREADY_EXISTS) return std::wstring();
  }
  return std::wstring();
}

void RemoveUnusedAdminOnlyFolders() {
  const std::wstring base = SystemTempFolder();
  if (base.empty()) return;
  const FileHandle baseHandle = OpenFolderNoFollow(base, 0, kShareAll);
  if (!baseHandle) return;
  const std::wstring baseFinal = FinalPathOf(baseHandle.get());
  if (baseFinal.empty()) return;
  for (const std::wstring& name : EntriesOf(base + kLaunchFolderPrefix + L"*", true)) {
    if (!IsLaunchFolderName(name)) continue;
    RemoveNow(base + name + L"\\", baseFinal + L"\\" + name);
  }
}

void RemoveAdminOnlyFolder(const std::wstring& folder) {
  std::wstring final;
  if (const FileHandle handle = OpenFolderNoFollow(folder, 0, kShareAll)) {
    final = FinalPathOf(handle.get());
  }
  if (final.empty() || !RemoveNow(folder, final)) {
    const std::wstring name = folder.substr(0, folder.find_last_not_of(L'\\') + 1);
    MoveFileExW(name.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
}

void RemoveAdminOnlyFolderAtRestart(const std::wstring& folder, const std::wstring& file) {
  MoveFileExW(file.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  const std::wstring name = folder.substr(0, folder.find_last_not_of(L'\\') + 1);
  MoveFileExW(name.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

std::unique_ptr<LaunchCopy> LaunchCopy::Create(const std::wstring& name) {
  RemoveUnusedAdminOnlyFolders();
  if (name.empty()) return nullptr;
  const std::wstring folder = CreateAdminOnlyFolder();
  if (folder.empty()) return nullptr;
  const std::wstring path = folder + name;
  FileHandle writer(CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  // Until it is sealed the copy goes with its handle: a program ended mid-download (the user's
  // exit, a crash) leaves no partial copy behind; the cache keeps the bytes for the next run.
  if (!writer || !DeleteThrough(writer.get())) {
    writer.reset();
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

bool LaunchCopy::Restart() {
  m_staged.clear();
  LARGE_INTEGER start = {};
  m_writeFailed = !m_writer || !SetFilePointerEx(m_writer.get(), start, nullptr, FILE_BEGIN) ||
                  !SetEndOfFile(m_writer.get());
  return !m_writeFailed;
}

std::optional<Sha256Digest> LaunchCopy::CopyFrom(HANDLE source) {
  Sha256Hasher hash;
  if (!CopyFrom(source, hash)) return std::nullopt;
  return hash.Finish();
}

bool LaunchCopy::CopyFrom(HANDLE source, Sha256Hasher& hash) {
  LARGE_INTEGER start = {};
  if (!SetFilePointerEx(source, start, nullptr, FILE_BEGIN)) return false;
  std::vector<char> block(kCopyBlockBytes);
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(source, block.data(), kCopyBlockBytes, &read, nullptr)) return false;
    if (read == 0) return true;
    if (!hash.Update(block.data(), read) || !Append(block.data(), read)) return false;
  }
}

bool LaunchCopy::SealAndVerify(const std::optional<Sha256Digest>& expectedDigest,
                               const std::optional<Sha256Digest>& writtenDigest) {
  if (!Flush() || !KeepOnClose(m_writer.get())) return false;
  m_writer.reset();
  // DELETE so that a copy that fails is removed through this same handle.
  m_sealed.reset(CreateFileW(m_path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return m_sealed && IsTrustedSetup(m_sealed.get(), m_path, expectedDigest, writtenDigest);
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

bool LaunchVerifiedCopy(std::unique_ptr<LaunchPayload> payload, const std::wstring& parameters) {
  StartedSetup setup = StartFullSetup(payload->path, parameters);
  const std::wstring folder = FolderOf(payload->path);
  if (!setup.started) {
    DeleteThrough(payload->copy.get());
    payload.reset();  // the copy goes as its handle closes
    RemoveAdminOnlyFolder(folder);
    return false;
  }
  g_setupStarted = true;
  payload.reset();
  if (setup.process) {
    auto watch = std::make_unique<EndWatch>();
    watch->process = std::move(setup.process);
    watch->folder = folder;
    StartDetached(RemoveFolderWhenEnded, std::move(watch));
  }
  return true;
}

void RemoveCachedSetupAfterInstall() {
  if (!g_setupStarted.exchange(false)) return;
  const KernelHandle thread(CreateThread(nullptr, 0, RemoveCachedSetup, nullptr, 0, nullptr));
}

}  // namespace ph
