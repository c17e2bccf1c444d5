#include "location/folder_picker.h"

#include <shobjidl.h>

#include "common/com_ptr.h"
#include "common/system_functions.h"
#include "common/system_handles.h"
#include "location/install_path_rules.h"

namespace ph {

std::optional<std::wstring> BrowseInstallFolder(HWND owner, const std::wstring& startFolder) {
  ComPtr<IFileDialog> dialog;
  if (FAILED(CoCreateInstance(__uuidof(FileOpenDialog), nullptr, CLSCTX_INPROC_SERVER, __uuidof(IFileDialog),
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
    if (SUCCEEDED(sys::SHCreateItemFromParsingName(startFolder.c_str(), nullptr, __uuidof(IShellItem),
                                                   start.put_void()))) {
      dialog->SetFolder(start.get());
    }
  }

  if (FAILED(dialog->Show(owner))) return std::nullopt;  // also when the user cancels

  ComPtr<IShellItem> picked;
  if (FAILED(dialog->GetResult(picked.put()))) return std::nullopt;

  PWSTR name = nullptr;
  const HRESULT named = picked->GetDisplayName(SIGDN_FILESYSPATH, &name);
  const CoTaskMemString path(name);
  // Virtual shell folders have no file-system path.
  if (FAILED(named)) return std::nullopt;
  return PickedFolderInstallPath(path ? path.get() : L"");
}

}  // namespace ph
