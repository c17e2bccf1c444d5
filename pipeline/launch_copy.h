// The copy of the full setup that is verified and started. It lives in a new folder that only
// administrators and SYSTEM can write: the elevated stub starts the full setup from there,
// because the per-user cache can be written by any unelevated program of the user, which could
// swap the file between its check and its start. Once verified through its own handle nobody
// else can change it; that handle stays open, with writers shut out, until the full setup has
// been started. The folders of earlier runs are cleared away at the next run's start.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/system_handles.h"
#include "pipeline/hand_off.h"
#include "pipeline/trust_rules.h"

namespace ph {

class Sha256Hasher;

// Full control for SYSTEM and administrators, read and execute for users, inherited by the
// files inside; nothing inherited from the parent (the temporary folder lets users create).
inline constexpr wchar_t kAdminOnlyFolderSddl[] =
    L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// kAdminOnlyFolderSddl as a self-relative security descriptor (LocalAlloc'd); empty on failure.
LocalMemory AdminOnlyFolderDescriptor();

// The temporary folder the launch folders are made in, with its trailing "\": <Windows>\Temp,
// else the process's temporary folder; empty when neither can be had.
std::wstring LaunchFolderBase();

// Creates a folder with a random name under the system's temporary folder
// (<Windows>\Temp, else the process's temporary folder) with that security descriptor. A name
// that already exists is never reused. The folder's path with a trailing "\", or empty.
std::wstring CreateAdminOnlyFolder();

// Removes the folders that earlier runs made and nothing uses any more (their full setup has
// ended). The temporary folder lets users create entries, so only plain files directly inside
// a folder of our name form are deleted, each through its own checked handle; a folder whose
// program still runs, or that holds anything else, stays for a later run.
void RemoveUnusedAdminOnlyFolders();

// Removes one such folder now if it can, and has the system remove it at the next restart
// otherwise (its program may still be running then).
void RemoveAdminOnlyFolder(const std::wstring& folder);

// Asks the system to remove the file and then its folder at the next restart: the full setup
// runs from there, so neither can go while it runs.
void RemoveAdminOnlyFolderAtRestart(const std::wstring& folder, const std::wstring& file);

// Starts the handed-over launch copy and lets nothing of it stay behind: a copy the system does
// not start is removed with its folder at once; the folder of one that starts goes when its
// process has ended (a thread waits for it), or at the next run. False when it did not start.
bool LaunchVerifiedCopy(std::unique_ptr<LaunchPayload> payload, const std::wstring& parameters);

// The full setup this process started has finished installing: the cached copy it came from and
// the record of it are removed (on a thread of their own; the user's folder may be slow). Does
// nothing before a full setup has been started, so a finish posted early by anyone else cannot
// take a download that is under way.
void RemoveCachedSetupAfterInstall();

class LaunchCopy {
 public:
  // Clears away the unused folders of earlier runs, then makes a new administrators-only
  // folder with the empty file `name` in it, open for writing and marked for deletion until it
  // is sealed, so that a program ended mid-download leaves no copy. Null when either fails.
  static std::unique_ptr<LaunchCopy> Create(const std::wstring& name);

  // A copy never handed over is deleted with its folder.
  ~LaunchCopy();
  LaunchCopy(const LaunchCopy&) = delete;
  LaunchCopy& operator=(const LaunchCopy&) = delete;

  // Appends to the copy (gathered into large writes). False once any write has failed.
  bool Append(const char* data, DWORD size);

  // Empties the copy, for a transfer that starts over. False when it cannot be emptied.
  bool Restart();

  // Copies `source` from its first byte to its end, hashing what it copies (the caller holds it
  // with writers shut out, so what is hashed is what is copied).
  std::optional<Sha256Digest> CopyFrom(HANDLE source);
  // The same into `hash`, which goes on with what follows. False when a read or write failed.
  bool CopyFrom(HANDLE source, Sha256Hasher& hash);

  // Ends the writing, opens the copy for reading with writers shut out and verifies it through
  // that handle: the one check of the run, digest (when the manifest names one) and signature.
  // `writtenDigest` is the SHA-256 of the bytes written to the copy, taken as they passed.
  bool SealAndVerify(const std::optional<Sha256Digest>& expectedDigest,
                     const std::optional<Sha256Digest>& writtenDigest);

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
