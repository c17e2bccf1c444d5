#include "app/single_instance.h"

#include <sddl.h>

#include <string>
#include <vector>

#include "common/decimal_text.h"
#include "pipeline/messages.h"

namespace ph {
namespace {

constexpr wchar_t kBoundaryName[] = L"Pixelharbour";
constexpr wchar_t kNamespacePrefix[] = L"Pixelharbour";
// Followed by the session's number: one wizard per session, as the window search sees it.
constexpr wchar_t kNamespacedMutexName[] = L"Pixelharbour\\Pixelharbour_Install_Mutex_";
// Without the namespace: local to the session, as the window search is.
constexpr wchar_t kSessionMutexName[] = L"Local\\Pixelharbour_Install_Mutex";
// The namespace and its mutex: administrators and SYSTEM only.
constexpr wchar_t kAdministratorsOnly[] = L"D:P(A;;GA;;;BA)(A;;GA;;;SY)";

// A security descriptor made from SDDL, freed with its owner.
class SecurityAttributes {
 public:
  explicit SecurityAttributes(const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                             nullptr)) {
      m_descriptor.reset(descriptor);
      m_attributes.lpSecurityDescriptor = descriptor;
    }
  }
  explicit operator bool() const { return static_cast<bool>(m_descriptor); }
  SECURITY_ATTRIBUTES* get() { return &m_attributes; }

 private:
  LocalMemory m_descriptor;
  SECURITY_ATTRIBUTES m_attributes = {sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
};

MutexClaim ClaimOf(const KernelHandle& mutex, DWORD error) {
  if (!mutex) return MutexClaim::kFailed;
  return error == ERROR_ALREADY_EXISTS ? MutexClaim::kHeldByAnother : MutexClaim::kOwn;
}

std::vector<HWND> WizardWindows() {
  std::vector<HWND> windows;
  HWND after = nullptr;
  while ((after = FindWindowExW(nullptr, after, kWizardWindowClass, kWizardWindowTitle))) {
    windows.push_back(after);
  }
  return windows;
}

}  // namespace

SingleInstance::SingleInstance() {
  ClaimInPrivateNamespace();
  if (!m_state.privateNamespace) ClaimInSession();
}

void SingleInstance::ClaimInPrivateNamespace() {
  // Wine 8 returns no descriptor (and lacks the namespace functions): nothing further is called
  // without one.
  m_boundary.reset(sys::CreateBoundaryDescriptorW(kBoundaryName, 0));
  if (!m_boundary) return;
  BYTE sid[SECURITY_MAX_SID_SIZE] = {};
  DWORD sidSize = sizeof(sid);
  if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &sidSize)) return;
  HANDLE boundary = m_boundary.get();
  if (!sys::AddSIDToBoundaryDescriptor(&boundary, sid)) return;
  // The call may move the descriptor; the owner must free the one it now is.
  m_boundary.release();
  m_boundary.reset(boundary);

  SecurityAttributes administratorsOnly(kAdministratorsOnly);
  if (!administratorsOnly) return;
  // Another copy may close the namespace between a failed create and the open: try again once.
  for (int attempt = 0; attempt < 2 && !m_namespace; ++attempt) {
    m_namespace.reset(sys::CreatePrivateNamespaceW(administratorsOnly.get(), m_boundary.get(),
                                                   kNamespacePrefix));
    if (!m_namespace && GetLastError() == ERROR_ALREADY_EXISTS) {
      m_namespace.reset(sys::OpenPrivateNamespaceW(m_boundary.get(), kNamespacePrefix));
    }
  }
  if (!m_namespace) return;
  DWORD session = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) return;
  const std::wstring name = kNamespacedMutexName + DecimalText(session);
  m_mutex.reset(CreateMutexW(administratorsOnly.get(), FALSE, name.c_str()));
  m_state.claim = ClaimOf(m_mutex, GetLastError());
  m_state.privateNamespace = m_state.claim != MutexClaim::kFailed;
}

void SingleInstance::ClaimInSession() {
  m_mutex.reset(CreateMutexW(nullptr, FALSE, kSessionMutexName));
  m_state.claim = ClaimOf(m_mutex, GetLastError());
}

bool SingleInstance::ShouldRun() {
  const std::vector<HWND> windows = WizardWindows();
  std::vector<ProcessElevation> elevations;
  for (const HWND window : windows) elevations.push_back(WindowProcessElevation(window));
  switch (DecideStart(m_state, elevations)) {
    case StartDecision::kRun:
      return true;
    case StartDecision::kBringForwardAndExit:
      BringWizardForward(windows[*GenuineWindow(m_state, elevations)]);
      return false;
    case StartDecision::kExit:
      break;
  }
  return false;
}

ProcessElevation WindowProcessElevation(HWND window) {
  DWORD processId = 0;
  if (!GetWindowThreadProcessId(window, &processId) || processId == 0) {
    return ProcessElevation::kUnknown;
  }
  const KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return ProcessElevation::kUnknown;
  HANDLE token = nullptr;
  if (!OpenProcessToken(process.get(), TOKEN_QUERY, &token)) return ProcessElevation::kUnknown;
  const KernelHandle ownedToken(token);
  TOKEN_ELEVATION elevation = {};
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size)) {
    return ProcessElevation::kUnknown;
  }
  return elevation.TokenIsElevated ? ProcessElevation::kElevated : ProcessElevation::kNotElevated;
}

void BringWizardForward(HWND window) {
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  // A process that the user has just started may set the foreground window.
  SetForegroundWindow(window);
}

}  // namespace ph
