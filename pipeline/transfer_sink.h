// The transfer's sink: the cache file and the launch copy beside it as the attempts fill them,
// block by block, hashed as they pass (on the worker's thread, while the attempt's thread reads
// on); the answer of each attempt judged, and how it ended.
// Blocks of up to 64 KiB are written as they come; the wizard hears of them as if they had been
// read 4096 bytes at a time (one progress post per 4096 bytes of the attempt, and one for the
// rest at its end).
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pipeline/cache_folder.h"
#include "pipeline/launch_copy.h"
#include "pipeline/transfer_rules.h"
#include "pipeline/trust.h"
#include "pipeline/watched_attempt.h"

namespace ph {

// How one attempt of the transfer ended.
enum class AttemptEnd {
  kComplete,      // the body ended where it should
  kBroken,        // a read failed, or the body ended short of the total
  kStalled,       // no byte within the stall limit
  kNoConnection,  // the request could not be sent
  kRetryStatus,   // 408, 429, 5xx
  kPartMismatch,  // a 206 that does not go on where asked
  kFinalStatus,   // any other status
  kNoFile,        // the cache file or the launch copy could not be made
  kWriteFailed,
  kOversize,
};

// Whether the next attempt may fare better.
bool IsTransient(AttemptEnd end);

// Answered comes from the attempts' threads under their link's lock, the blocks on the worker's
// thread; the worker reads it between attempts.
class TransferSink final : public AttemptSink {
 public:
  TransferSink(HWND window, const CacheFolder& cache, const std::wstring& fileName,
               const std::wstring& url, DWORD remoteSize)
      : m_window(window), m_cache(cache), m_fileName(fileName), m_url(url),
        m_remoteSize(remoteSize), m_total(remoteSize) {}

  // Goes on from a download left unfinished: the bytes on disk are read back through the held
  // handle into the launch copy (the check of the whole copy decides on them). When they cannot
  // be, the file is deleted and the transfer starts from the first byte.
  void ResumeFrom(CheckedFile file, std::uint64_t offset, const PartialDownload& record);

  // The offset the next attempt asks from (0: the whole file).
  std::uint64_t NextOffset() const {
    return !m_startOver && CanResume(m_validator, m_total, m_received) ? m_received : 0;
  }
  // Before each attempt: `attempt` counts from 1.
  void BeginAttempt(int attempt, std::uint64_t offset) {
    m_asked = offset;
    m_end = AttemptEnd::kBroken;
    m_status = 0;
    m_startOver = false;
    m_attemptBytes = 0;
    // After a reconnect the wizard hears again when bytes flow.
    if (attempt > 1) m_downloading = false;
  }
  void Stalled() { m_end = AttemptEnd::kStalled; }

  bool Answered(const AddressRequest& opened) override;
  bool Received(const char* data, DWORD size) override;
  void ReadFailed() override {
    PostLastPiece();
    m_end = AttemptEnd::kBroken;
  }

  // Between attempts, on the worker's thread.
  const std::wstring& validator() const { return m_validator; }
  bool noLaunchFolder() const { return m_noLaunchFolder; }
  const CheckedFile& checkedFile() const { return m_file; }
  AttemptEnd end() const { return m_end; }
  unsigned status() const { return m_status; }
  std::uint64_t received() const { return m_received; }
  std::uint64_t total() const { return m_total; }
  bool resumedFromDisk() const { return m_resumedFromDisk; }
  DWORD writeError() const { return m_writeError; }
  HANDLE file() const { return m_file.file.get(); }

  // The file and the copy are dropped; the next run starts afresh.
  void Discard() {
    if (m_file.file) DeleteThrough(m_file.file.get());
    m_copy.reset();
    ForgetPartialDownload();
  }
  std::unique_ptr<LaunchCopy> TakeCopy() { return std::move(m_copy); }
  // The SHA-256 of the whole file: every block hashed as it was written, after the bytes an
  // earlier run left, hashed as they were read back.
  std::optional<Sha256Digest> FinishHash() { return m_hash ? m_hash->Finish() : std::nullopt; }

 private:
  bool StartFile(HINTERNET request);
  // The posts for `taken` bytes just received: one for each 4096 of the attempt they complete.
  void PostPieces(DWORD taken);
  // The post for bytes of the attempt that complete no 4096, at its end.
  void PostLastPiece();
  void PostReceived(std::uint64_t received);

  HWND m_window;
  const CacheFolder& m_cache;
  const std::wstring& m_fileName;
  const std::wstring& m_url;
  DWORD m_remoteSize;
  CheckedFile m_file;
  std::unique_ptr<LaunchCopy> m_copy;
  std::optional<Sha256Hasher> m_hash;  // fresh whenever the file starts again
  std::uint64_t m_received = 0;
  std::uint64_t m_total = 0;
  std::wstring m_validator;
  bool m_resumedFromDisk = false;
  bool m_startOver = false;
  bool m_downloading = false;  // kDownloading posted since the attempt began
  bool m_noLaunchFolder = false;
  std::optional<std::uint64_t> m_lastBytesPost;
  std::uint64_t m_asked = 0;
  std::uint64_t m_attemptBytes = 0;  // received in this attempt
  AttemptEnd m_end = AttemptEnd::kBroken;
  unsigned m_status = 0;
  DWORD m_writeError = 0;
};

}  // namespace ph
