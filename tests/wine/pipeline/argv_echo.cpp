// Writes the arguments that the C runtime read from its command line, after the first one (the
// output file), to that file: UTF-16, each followed by a line feed.
//
// usage: argv_echo <out> [arguments...]
#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  FILE* out = _wfopen(argv[1], L"wb");
  if (!out) return 3;
  for (int i = 2; i < argc; ++i) {
    std::fwrite(argv[i], sizeof(wchar_t), std::wcslen(argv[i]), out);
    std::fwrite(L"\n", sizeof(wchar_t), 1, out);
  }
  std::fclose(out);
  return 0;
}
