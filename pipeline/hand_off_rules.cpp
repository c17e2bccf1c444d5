#include "pipeline/hand_off_rules.h"

namespace ph {

namespace {

const wchar_t* Flag(bool selected) { return selected ? L"true" : L"false"; }

// The folder between the switch's quotes, written so that CommandLineToArgvW and the C runtime
// read back exactly the folder's text. Their rule: backslashes are literal except in front of a
// quote, where each pair gives one backslash and an odd one makes the quote literal. So a run of
// backslashes is doubled before a quote and before the closing quote ("C:\Apps\" would
// otherwise be read as C:\Apps" and swallow what follows), and every quote is escaped. The text
// itself is never changed: trimming a trailing backslash would turn a root such as C:\ into the
// drive-relative C:.
void AppendQuoted(std::wstring& line, const std::wstring& text) {
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : text) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      line.append(2 * backslashes + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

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
  line += L" /directory=";
  AppendQuoted(line, choices.directory);
  return line;
}

}  // namespace ph
