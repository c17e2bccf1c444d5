// PNG decoding at start-up: the kit's decoder (stb_image) against the system's imaging
// component (WIC, one factory per process). Each round starts two fresh processes, alternating
// which goes first, that decode the images of the wizard's first frame from the skin archive:
// the cost a start-up pays, library loading included. Then, in this process with both decoders
// loaded, every image of the archive is decoded by both: the time per image once warm, and
// whether the pixels are the same.
//
//   decode_bench <skin.zip> [rounds]
#include <objbase.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "kit/core/resource_store.h"
#include "kit/win32/png_decoder.h"
#include "tools/wic_decoder/wic_decoder.h"

namespace {

using bench::Now;
using bench::Spread;
using bench::SpreadOf;

// What the options page and its shadow draw at 100 %.
constexpr const wchar_t* kFirstFrame[] = {L"bk_shadow.png", L"img/logo.png", L"img/Group_nor.png",
                                          L"img/icon_close_nor.png", L"img/icon_nor.png"};

bool OpenSkin(const wchar_t* path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
  return !bytes.empty() && kit::ResourceStore::Process().Register(bytes.data(), bytes.size());
}

using Decoder = std::optional<kit::PixelImage> (*)(const std::vector<uint8_t>&);

Decoder DecoderNamed(const std::wstring& name) {
  return name == L"wic" ? &wic::DecodeImageWithWic : &kit::DecodeImage;
}

// Child: microseconds for the first frame's images, as the exit code; 0 on failure.
int DecodeFirstFrame(const wchar_t* skin, Decoder decode) {
  if (!OpenSkin(skin) || FAILED(::CoInitialize(nullptr))) return 0;
  std::vector<std::vector<uint8_t>> files;
  for (const wchar_t* name : kFirstFrame) {
    std::optional<std::vector<uint8_t>> bytes = kit::ResourceStore::Process().ReadImage(name);
    if (!bytes) return 0;
    files.push_back(std::move(*bytes));
  }
  const double start = Now();
  for (const auto& bytes : files) {
    if (!decode(bytes)) return 0;
  }
  return static_cast<int>((Now() - start) * 1000.0);
}

double RunChild(const std::wstring& self, const std::wstring& skin, const wchar_t* decoder) {
  std::wstring commandLine = L"\"" + self + L"\" --child " + decoder + L" \"" + skin + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessW(self.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
    return -1;
  }
  ::CloseHandle(process.hThread);
  DWORD code = 0;
  if (::WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0 ||
      !::GetExitCodeProcess(process.hProcess, &code)) {
    code = 0;
  }
  ::CloseHandle(process.hProcess);
  return code == 0 ? -1 : code / 1000.0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wstring(argv[1]) == L"--child") {
    return DecodeFirstFrame(argv[3], DecoderNamed(argv[2]));
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: decode_bench <skin.zip> [rounds]\n");
    return 2;
  }
  const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 9;
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);

  std::vector<double> stb, wic;
  for (int round = 1; round <= rounds; ++round) {
    const bool stbFirst = round % 2 == 1;
    const double first = RunChild(self, argv[1], stbFirst ? L"stb" : L"wic");
    const double second = RunChild(self, argv[1], stbFirst ? L"wic" : L"stb");
    const double s = stbFirst ? first : second;
    const double w = stbFirst ? second : first;
    if (s < 0 || w < 0) {
      std::fprintf(stderr, "a decoding process failed\n");
      return 1;
    }
    stb.push_back(s);
    wic.push_back(w);
  }
  const Spread s = SpreadOf(stb), w = SpreadOf(wic);
  std::printf("first frame's %zu images in a fresh process, %d rounds: stb %.2f / %.2f / %.2f ms, "
              "WIC %.2f / %.2f / %.2f ms (min / median / max)\n",
              std::size(kFirstFrame), rounds, s.min, s.median, s.max, w.min, w.median, w.max);

  if (!OpenSkin(argv[1]) || FAILED(::CoInitialize(nullptr))) return 1;
  const kit::ResourceStore& store = kit::ResourceStore::Process();
  std::vector<std::vector<uint8_t>> files;
  // Every PNG member of the archive, as the skin lists them.
  static const wchar_t* const kImages[] = {
      L"bk_shadow.png", L"img/Group_hov.png", L"img/Group_nor.png", L"img/icon_Select_hov.png",
      L"img/icon_close_hov.png", L"img/icon_close_nor.png", L"img/icon_hov.png",
      L"img/icon_nor.png", L"img/icon_tips.png", L"img/install_bg.png",
      L"img/install_loadingbar_active.png", L"img/install_loadingbar_normal.png",
      L"img/logo.png"};
  for (const wchar_t* base : kImages) {
    for (const wchar_t* variant : {L"", L"@150", L"@200"}) {
      std::wstring name = base;
      name.insert(name.size() - 4, variant);
      if (std::optional<std::vector<uint8_t>> bytes = store.ReadImage(name)) {
        files.push_back(std::move(*bytes));
      }
    }
  }
  wic::DecodeImageWithWic(files.front());  // loads the libraries before timing
  double stbMs = 0, wicMs = 0;
  size_t differing = 0;
  for (const auto& bytes : files) {
    double t = Now();
    const auto a = kit::DecodeImage(bytes);
    stbMs += Now() - t;
    t = Now();
    const auto b = wic::DecodeImageWithWic(bytes);
    wicMs += Now() - t;
    if (!a || !b || a->width != b->width || a->height != b->height || a->pixels != b->pixels) {
      ++differing;
    }
  }
  std::printf("all %zu images once warm: stb %.2f ms, WIC %.2f ms; images whose pixels differ: "
              "%zu\n",
              files.size(), stbMs, wicMs, differing);
  return 0;
}
