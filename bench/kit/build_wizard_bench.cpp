// Prints how long registering the skin archive and reading + building the wizard window from it
// take (median over many runs) and the process's peak memory.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "kit/core/resource_store.h"
#include "kit/core/window_model.h"

namespace {

// What f creates is also destroyed inside the timed span, so teardown counts. runs must be at
// least 1, as an empty series has no middle element.
template <typename F>
double MedianMicroseconds(int runs, F&& f) {
  std::vector<double> times;
  times.reserve(static_cast<size_t>(runs));
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    const auto end = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  std::sort(times.begin(), times.end());
  // For an even count this is the upper of the two middle values: 500 runs give index 250, the
  // 251st smallest.
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : PH_SKIN_ZIP_PATH;
  std::ifstream file(path, std::ios::binary);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A file that cannot be opened also yields no bytes, so one check covers both cases.
  if (bytes.empty()) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 1;
  }
  const int runs = 500;

  // A fresh store per run makes each one pay for the whole registration.
  const double registerUs = MedianMicroseconds(runs, [&] {
    kit::ResourceStore store;
    store.Register(bytes.data(), bytes.size());
  });

  // Registered once, outside the timing, and shared by the measurements below.
  kit::ResourceStore store;
  store.Register(bytes.data(), bytes.size());
  const double buildUs = MedianMicroseconds(runs, [&] {
    kit::WindowModel model;
    // Aborting keeps a failed build from being counted as a fast one.
    if (!model.BuildFromLayout(store, L"installDlg.xml")) std::abort();
    model.Layout(600, 400);
  });
  const double dialogUs = MedianMicroseconds(runs, [&] {
    kit::WindowModel model;
    if (!model.BuildFromLayout(store, L"warningDialog.xml")) std::abort();
    model.Layout(360, 164);
  });
  // Built and laid out once, so the figure below holds only the collecting.
  kit::WindowModel model;
  model.BuildFromLayout(store, L"installDlg.xml");
  model.Layout(600, 560);
  const double paintUs = MedianMicroseconds(runs, [&] {
    const kit::PaintList ops = model.CollectPaint(kit::Rect{0, 0, 600, 560});
    if (ops.empty()) std::abort();
  });

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("archive: %zu bytes\n", bytes.size());
  std::printf("register archive (copy + central directory): median %.1f us over %d runs\n", registerUs, runs);
  std::printf("read + build + lay out installDlg.xml:       median %.1f us over %d runs\n", buildUs, runs);
  std::printf("read + build + lay out warningDialog.xml:    median %.1f us over %d runs\n", dialogUs, runs);
  std::printf("collect paint of the unfolded wizard:        median %.1f us over %d runs\n", paintUs, runs);
  std::printf("peak resident memory: %ld KiB\n", usage.ru_maxrss);
  return 0;
}
