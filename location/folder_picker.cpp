#include "location/folder_picker.h"

#include <shobjidl.h>

#include "common/com_ptr.h"
#include "location/install_path_rules.h"

namespace ph {
namespace {

// The display name returned by the shell, freed with the task allocator.
class ShellString {
 public:
  ShellString() = default;
  ShellString(const ShellString&) = delete;
  ShellString& operator=(const ShellString&) = delete;
  ~ShellString() { CoTaskMemFree(text_); }
  PWSTR* put() { return &text_; }
  const wchar_t* get() const { return text_ ? text_ : L""; }

 private:
  PWSTR text_ = nullptr;
};

}  // namespace

std::optional<std::wstring> BrowseInstallFolder(HWND owner, const std::wstring& startFolder) {
  ComPtr<IFileDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileDialog,
                              dialog.put_void()))) {
    return std::nullopt;
  }

  // Without the folder option the dialog still opens; it only shows files as well.
  FILEOPENDIALOGOPTIONS options = 0;
  if (SUCCEEDED(dialog->GetOptions(&options))) dialog->SetOptions(options | FOS_PICKFOLDERS);

  // A start folder that does not exist yet (the product folder before installation) cannot be
  // parsed; the dialog then opens wherever the platform chooses.
  {
    ComPtr<IShellItem> start;
    if (SUCCEEDED(SHCreateItemFromParsingName(startFolder.c_str(), nullptr, IID_IShellItem,
                                              start.put_void()))) {
      dialog->SetFolder(start.get());
    }
  }

  if (FAILED(dialog->Show(owner))) return std::nullopt;  // also when the user cancels

  ComPtr<IShellItem> picked;
  if (FAILED(dialog->GetResult(picked.put()))) return std::nullopt;

  ShellString path;
  // Virtual shell folders have no file-system path.
  if (FAILED(picked->GetDisplayName(SIGDN_FILESYSPATH, path.put()))) return std::nullopt;
  return PickedFolderInstallPath(path.get());
}

}  // namespace ph
