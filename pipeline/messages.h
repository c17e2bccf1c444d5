#pragma once
// The private window messages between the download worker, the wizard window and the full setup.
// Plain numbers in the range Windows leaves to a window class (WM_USER up to 0x7FFF); they are
// never registered at run time, because the full setup is built against the same numbers.

// Global names, as the window messages of the platform are.

// To the wizard: wParam = percent (signed), lParam = 0. From the download worker (0..50) and
// from the full setup.
constexpr unsigned WM_INSTALL_PROGRESS = 2025;
// To the wizard, from the full setup: the installation has finished.
constexpr unsigned WM_INSTALL_FINISHED = 2026;
// Within the stub: lParam names the LaunchPayload (launch_payload.h) that the worker handed
// over; the receiver claims it by that value, owns and destroys it. Other values are ignored.
constexpr unsigned WM_DOWNLOAD_COMPLETE = 2027;
// From the finished page to the full setup's window.
constexpr unsigned WM_SETUP_USE_NOW = 3026;
constexpr unsigned WM_SETUP_CLOSE = 3027;

// How the parties find each other's windows.
inline constexpr wchar_t kWizardWindowClass[] = L"Pixelharbour_Install_Class";
inline constexpr wchar_t kWizardWindowTitle[] = L"像素港湾-在线安装";
inline constexpr wchar_t kFullSetupWindowTitle[] = L"像素港湾 Setup";
