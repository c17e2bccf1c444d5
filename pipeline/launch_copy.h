// The copy of the full setup that is verified and started. It lives in a new folder that only
// administrators can write, so once verified through its own handle nobody else can change it;
// that handle stays open, with writers shut out, until the full setup has been started.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/launch_payload.h"
#include "pipeline/sha256.h"
#include "pipeline/win_handles.h"

namespace ph {

class LaunchCopy {
 public:
  // Clears away the unused folders of earlier runs, then makes a new administrators-only
  // folder with the empty file `name` in it, open for writing. Null when either fails.
  static std::unique_ptr<LaunchCopy> Create(const std::wstring& name);

  // A copy never handed over is deleted with its folder.
  ~LaunchCopy();
  LaunchCopy(const LaunchCopy&) = delete;
  LaunchCopy& operator=(const LaunchCopy&) = delete;

  // Appends to the copy (gathered into large writes). False once any write has failed.
  bool Append(const char* data, DWORD size);

  // Copies `source` from its first byte to its end, hashing what it copies.
  std::optional<Sha256Digest> CopyFrom(HANDLE source);

  // Ends the writing, opens the copy for reading with writers shut out and verifies it through
  // that handle: the one signature check of the run.
  bool SealAndVerify();

  // The verified copy for the wizard. The system removes the folder at the next restart if no
  // later run has removed it before.
  std::unique_ptr<LaunchPayload> HandOver();

  const std::wstring& path() const { return m_path; }

 private:
  LaunchCopy(std::wstring folder, std::wstring path, FileHandle writer);
  bool Flush();

  std::wstring m_folder;
  std::wstring m_path;
  FileHandle m_writer;
  FileHandle m_sealed;
  std::vector<char> m_staged;
  bool m_writeFailed = false;
};

}  // namespace ph
