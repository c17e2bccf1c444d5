// The full setup's parameters read back by the system's command-line rules: the directory switch
// must name the folder that the wizard holds, whatever backslashes it ends in.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pipeline/hand_off_rules.h"

namespace ph {
namespace {

// A backslash just before a closing quote escapes it: in "/directory=C:\Apps\" the last quote
// would become part of the folder. The list therefore has none, one and two trailing backslashes,
// a drive root, a share and non-ASCII names.
const wchar_t* const kFolders[] = {
    L"C:\\Program Files (x86)\\Pixelharbour",
    L"C:\\Apps\\",
    L"C:\\Apps\\\\",
    L"C:\\",
    L"\\\\server\\share\\",
    L"D:\\游戏\\像素港湾\\",
};

// Only the taskbar choice is changed; the other switches keep their defaults, which appear as true
// in the expected list.
std::wstring Parameters(const std::wstring& folder) {
  FullSetupChoices choices;
  choices.taskbarShortcut = false;
  choices.directory = folder;
  return BuildFullSetupParameters(choices);
}

const std::vector<std::wstring> kSwitches = {L"/silent", L"/desktop=true", L"/taskbar=false",
                                             L"/startmenu=true", L"/agree=true"};

// The comparison is by position, so the directory switch has to come last.
std::vector<std::wstring> Expected(const std::wstring& folder) {
  std::vector<std::wstring> arguments = kSwitches;
  arguments.push_back(L"/directory=" + folder);
  return arguments;
}

std::vector<std::wstring> ShellArguments(const std::wstring& parameters) {
  // The first word is read as the program's name under simpler quoting rules, so one is put in
  // front and skipped in the loop below.
  const std::wstring line = L"\"C:\\setup.exe\" " + parameters;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> arguments;
  if (!argv) return arguments;
  for (int i = 1; i < count; ++i) arguments.emplace_back(argv[i]);
  LocalFree(argv);
  return arguments;
}

std::wstring OwnFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder = path;
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// What the C runtime of a started program reads from the same parameters.
std::vector<std::wstring> RuntimeArguments(const std::wstring& parameters) {
  // The helper program must lie beside the test program; OwnFolder keeps the trailing backslash.
  const std::wstring echo = OwnFolder() + L"argv_echo.exe";
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  wchar_t out[MAX_PATH] = {};
  // With 0 as its number the call also creates the file, which reserves the name; it is deleted at
  // the end whether or not the helper ran.
  GetTempFileNameW(temp, L"arg", 0, out);
  // The output file goes first because the helper echoes only what follows it. The string is not
  // const, since CreateProcessW may write into the command line.
  std::wstring line = L"\"" + echo + L"\" \"" + out + L"\" " + parameters;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::vector<std::wstring> arguments;
  if (CreateProcessW(echo.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                     &startup, &process)) {
    // The file is complete only after the helper has ended. If it never starts, the list stays
    // empty and cannot equal the expected one.
    WaitForSingleObject(process.hProcess, 60000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::ifstream file(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The file holds raw UTF-16, two bytes to a unit, so the bytes are copied straight into the
    // string.
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    bytes.copy(reinterpret_cast<char*>(text.data()), text.size() * sizeof(wchar_t));
    // Each argument ends in a line feed, so an empty argument still yields an entry and nothing is
    // added after the last one.
    for (std::size_t start = 0, end; (end = text.find(L'\n', start)) != std::wstring::npos;
         start = end + 1) {
      arguments.push_back(text.substr(start, end - start));
    }
  }
  DeleteFileW(out);
  return arguments;
}

TEST(DirectorySwitch, CommandLineToArgvWReadsTheFolderAsItIs) {
  for (const wchar_t* folder : kFolders) {
    EXPECT_EQ(ShellArguments(Parameters(folder)), Expected(folder)) << Parameters(folder);
  }
}

// Needed beside the shell's reading because the started setup may split its command line by the C
// runtime's own parser.
TEST(DirectorySwitch, TheCRuntimeReadsTheFolderAsItIs) {
  for (const wchar_t* folder : kFolders) {
    EXPECT_EQ(RuntimeArguments(Parameters(folder)), Expected(folder)) << Parameters(folder);
  }
}

}  // namespace
}  // namespace ph
