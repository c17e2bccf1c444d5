#include "pipeline/transfer_sink.h"

#include <algorithm>

#include "common/trace.h"
#include "pipeline/hand_off.h"
#include "pipeline/http_request.h"
#include "pipeline/messages.h"

namespace ph {

namespace {

// The wizard hears of the bytes as if they came in reads of this size.
constexpr DWORD kPieceBytes = 4096;

}  // namespace

bool IsTransient(AttemptEnd end) {
  switch (end) {
    case AttemptEnd::kBroken:
    case AttemptEnd::kStalled:
    case AttemptEnd::kNoConnection:
    case AttemptEnd::kRetryStatus:
    case AttemptEnd::kPartMismatch:
      return true;
    default:
      return false;
  }
}

void TransferSink::ResumeFrom(CheckedFile file, std::uint64_t offset,
                              const PartialDownload& record) {
  m_file = std::move(file);
  m_copy = LaunchCopy::Create(m_fileName);
  m_hash.emplace();
  LARGE_INTEGER end = {};
  if (!m_copy || !m_copy->CopyFrom(m_file.file.get(), *m_hash) ||
      !SetFilePointerEx(m_file.file.get(), end, nullptr, FILE_END)) {
    DeleteThrough(m_file.file.get());
    m_file = CheckedFile();
    m_copy.reset();
    ForgetPartialDownload();
    return;
  }
  m_received = offset;
  m_total = record.total;
  m_validator = record.validator;
  m_resumedFromDisk = true;
}

bool TransferSink::Answered(const AddressRequest& opened) {
  if (opened.failure == AddressRequest::Failure::kRedirect) {
    m_status = opened.status;
    m_end = AttemptEnd::kFinalStatus;
    return false;
  }
  if (opened.failure != AddressRequest::Failure::kNone) {
    m_end = AttemptEnd::kNoConnection;
    return false;
  }
  const HINTERNET request = opened.request.get();
  m_status = opened.status;
  // No Content-Range reads as none: an empty text is not a range.
  const std::optional<ContentRange> range =
      ParseContentRange(Narrow(QueryText(request, HTTP_QUERY_CONTENT_RANGE)));
  switch (PlanAnswer(m_status, m_asked, range, m_total)) {
    case AnswerPlan::kFail:
      m_end = AttemptEnd::kFinalStatus;
      return false;
    case AnswerPlan::kRetry:
      m_end = AttemptEnd::kRetryStatus;
      return false;
    case AnswerPlan::kRetryFromStart:
      m_end = AttemptEnd::kPartMismatch;
      m_startOver = true;
      return false;
    case AnswerPlan::kWriteFromStart:
      return StartFile(request);
    case AnswerPlan::kAppend:
      break;
  }
  return true;
}

bool TransferSink::Received(const char* data, DWORD size) {
  if (size == 0) {
    PostLastPiece();
    m_end = m_total != 0 && m_received < m_total ? AttemptEnd::kBroken : AttemptEnd::kComplete;
    return false;
  }
  // Taken piece by piece of the attempt's 4096: a piece that would go past the announced size
  // ends the attempt before it is written.
  DWORD taken = 0;
  while (taken < size) {
    const DWORD piece = static_cast<DWORD>(
        std::min<std::uint64_t>(kPieceBytes - (m_attemptBytes + taken) % kPieceBytes, size - taken));
    if (ExceedsAnnouncedSize(m_received + taken, piece, m_remoteSize)) break;
    taken += piece;
  }
  DWORD written = 0;
  if (taken > 0 && (!WriteFile(m_file.file.get(), data, taken, &written, nullptr) ||
                    written != taken || !m_copy->Append(data, taken))) {
    m_writeError = GetLastError();
    m_end = AttemptEnd::kWriteFailed;
    return false;
  }
  if (taken > 0) m_hash->Update(data, taken);  // a failed hash costs only the record
  m_received += taken;
  PostPieces(taken);
  if (taken < size) {
    m_end = AttemptEnd::kOversize;
    return false;
  }
  return true;
}

void TransferSink::PostPieces(DWORD taken) {
  const std::uint64_t before = m_attemptBytes;
  m_attemptBytes += taken;
  for (std::uint64_t end = (before / kPieceBytes + 1) * kPieceBytes; end <= m_attemptBytes;
       end += kPieceBytes) {
    PostReceived(m_received - (m_attemptBytes - end));
  }
}

void TransferSink::PostLastPiece() {
  if (m_attemptBytes % kPieceBytes == 0) return;
  PostReceived(m_received);
  m_attemptBytes += kPieceBytes - m_attemptBytes % kPieceBytes;
}

void TransferSink::PostReceived(std::uint64_t received) {
  if (!m_downloading) {
    m_downloading = true;
    PostStage(m_window, PipelineStage::kDownloading);
  }
  PostProgress(m_window, DownloadPercent(received, m_remoteSize));
  const ULONGLONG now = GetTickCount64();
  if (BytesPostDue(now, m_lastBytesPost)) {
    m_lastBytesPost = now;
    PostBytes(m_window, received, m_total);
  }
}

// A whole file arrives: the cache file and the launch copy are made (at the first answer taken,
// so that no error page is ever written) or emptied, and the record of what a later run needs to
// go on is replaced.
bool TransferSink::StartFile(HINTERNET request) {
  if (!m_file.file) {
    // No sharing: nothing else can open the file while it is written, or until the copy has
    // been verified.
    m_file = m_cache.Create(m_fileName);
    if (m_file.placement != Placement::kInside) {
      m_writeError = GetLastError();
      m_end = AttemptEnd::kNoFile;
      return false;
    }
    m_copy = LaunchCopy::Create(m_fileName);
    if (!m_copy) {
      m_writeError = GetLastError();
      m_noLaunchFolder = true;
      m_end = AttemptEnd::kNoFile;
      return false;
    }
  } else if (m_received > 0 || m_resumedFromDisk) {
    TraceText(L"DownloadThread: Starting over from the first byte.\n");
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(m_file.file.get(), start, nullptr, FILE_BEGIN) ||
        !SetEndOfFile(m_file.file.get()) || !m_copy->Restart()) {
      m_writeError = GetLastError();
      m_end = AttemptEnd::kWriteFailed;
      return false;
    }
  }
  m_received = 0;
  m_resumedFromDisk = false;
  m_hash.emplace();
  const std::optional<std::uint64_t> length = QueryContentLength(request);
  m_total = length ? *length : m_remoteSize;
  m_validator = ChooseValidator(QueryText(request, HTTP_QUERY_ETAG),
                                QueryText(request, HTTP_QUERY_LAST_MODIFIED));
  if (!m_validator.empty() && m_total != 0) {
    WritePartialDownload(PartialDownload{m_url, m_validator, m_total});
  } else {
    ForgetPartialDownload();
  }
  return true;
}

}  // namespace ph
