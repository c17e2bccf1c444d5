#include "pipeline/full_setup_parameters.h"

namespace ph {

namespace {
const wchar_t* Flag(bool selected) { return selected ? L"true" : L"false"; }
}  // namespace

std::wstring BuildFullSetupParameters(const FullSetupChoices& choices) {
  std::wstring line = L"/silent ";
  line += L"/desktop=";
  line += Flag(choices.desktopShortcut);
  line += L" /taskbar=";
  line += Flag(choices.taskbarShortcut);
  line += L" /startmenu=";
  line += Flag(choices.startMenuShortcut);
  line += L" /agree=";
  line += Flag(choices.userExperienceProgram);
  // The folder goes in verbatim: Windows paths hold no quote, and a trailing backslash stays.
  line += L" /directory=\"";
  line += choices.directory;
  line += L"\"";
  return line;
}

}  // namespace ph
