// What the parties of the install pipeline pass each other: the private window messages between
// the workers, the wizard window and the full setup; the window names by which they find each
// other. Portable, so that the wizard's rules read the same values as the workers post.
// The messages are plain numbers in the range Windows leaves to a window class (WM_USER up to
// 0x7FFF); they are never registered at run time, because the full setup is built against the
// same numbers.
#pragma once

#include <cstdint>
#include <limits>

// Global names, as the window messages of the platform are.

// To the wizard: wParam = percent (signed), lParam = 0. From the download worker (0..50) and
// from the full setup.
constexpr unsigned WM_INSTALL_PROGRESS = 2025;
// To the wizard, from the full setup: the installation has finished.
constexpr unsigned WM_INSTALL_FINISHED = 2026;
// Within the stub: lParam names the LaunchPayload (hand_off.h) that the worker handed
// over; the receiver claims it by that value, owns and destroys it. Other values are ignored.
constexpr unsigned WM_DOWNLOAD_COMPLETE = 2027;
// To the wizard, from the download worker: the stage it has reached (the installing page's text
// and the taskbar follow it). wParam = PipelineStage, lParam = the attempt number for
// kReconnecting, else 0; other values are ignored.
constexpr unsigned WM_PIPELINE_STAGE = 2028;
// To the wizard, from the download worker while bytes arrive, at most four times a second:
// wParam = bytes received so far in KiB, lParam = the announced total in KiB (0: none announced).
constexpr unsigned WM_DOWNLOAD_BYTES = 2029;
// To the wizard, from a worker as its last act when the pipeline gives up: wParam =
// PipelineFailure, lParam = the HTTP status where kHttpStatus applies, else 0. The wizard takes
// it only while its own pipeline has ended (IsPipelineRunning), so a copy posted by another
// program can change no more than the text shown.
constexpr unsigned WM_PIPELINE_FAILED = 2030;

enum class PipelineStage : unsigned {
  kConnecting = 1,   // until the first byte of the full setup arrives
  kDownloading = 2,  // bytes arrive (WM_DOWNLOAD_BYTES follows)
  kVerifying = 3,    // the one signature check of the launch copy
  kReconnecting = 4,  // a retry's pause and its new attempt; lParam = that attempt's number (2..4) of kAttemptsPerRequest (4)
};

enum class PipelineFailure : unsigned {
  kNoConnection = 1,  // the server could not be reached (after the retries)
  kHttpStatus = 2,    // the server answered with a status other than 200/206; lParam = status
  kStalled = 3,       // no byte arrived within the stall limit (after the retries)
  kUntrusted = 4,     // the downloaded setup failed the signature (or digest) check
  kDiskFull = 5,      // the cache or the launch copy could not be written for lack of space
  kCannotStart = 6,   // the verified setup could not be started
  kBadFileName = 7,   // the address names no plain file name
  kCacheUnusable = 8, // the cache folder is redirected or cannot be opened
  kBroken = 9,        // any other failure of the download (written, read, closed early)
};

namespace ph {
// Bytes as the KiB that WM_DOWNLOAD_BYTES carries, held to 32 bits.
constexpr std::uint32_t KiB(std::uint64_t bytes) {
  return bytes / 1024 > std::numeric_limits<std::uint32_t>::max()
             ? std::numeric_limits<std::uint32_t>::max()
             : static_cast<std::uint32_t>(bytes / 1024);
}
}  // namespace ph

// From the finished page to the full setup's window.
constexpr unsigned WM_SETUP_USE_NOW = 3026;
constexpr unsigned WM_SETUP_CLOSE = 3027;

// How the parties find each other's windows.
inline constexpr wchar_t kWizardWindowClass[] = L"Pixelharbour_Install_Class";
inline constexpr wchar_t kWizardWindowTitle[] = L"像素港湾-在线安装";
inline constexpr wchar_t kFullSetupWindowTitle[] = L"像素港湾 Setup";
