// SHA-256 of the same 256 MiB buffer, fed in the transfer's 4096-byte blocks: the system's
// CryptoAPI hasher that the worker uses against the portable reference it replaced, in
// alternating rounds, beside a floor (one plain read of every byte of the buffer).
//
//   digest_bench [rounds]
//
// Prints key=value lines: for each of floor, reference and cryptoapi the min / median / max in
// milliseconds and MiB/s at the median, then the ratios of the medians.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "bench/pipeline/reference_sha256.h"
#include "pipeline/trust.h"

namespace {

constexpr std::size_t kBufferBytes = 256u * 1024 * 1024;
constexpr std::size_t kBlockBytes = 4096;

// The floor: every byte read once, summed so that the loop cannot be dropped.
std::uint32_t Floor(const std::vector<unsigned char>& data) {
  std::uint32_t sum = 0;
  const std::uint32_t* words = reinterpret_cast<const std::uint32_t*>(data.data());
  for (std::size_t i = 0; i < data.size() / 4; ++i) sum += words[i];
  return sum;
}

std::uint8_t Reference(const std::vector<unsigned char>& data) {
  bench::ReferenceSha256 hash;
  for (std::size_t at = 0; at < data.size(); at += kBlockBytes) {
    hash.Update(data.data() + at, kBlockBytes);
  }
  return hash.Finish()[0];
}

std::uint8_t CryptoApi(const std::vector<unsigned char>& data) {
  ph::Sha256Hasher hash;
  for (std::size_t at = 0; at < data.size(); at += kBlockBytes) {
    hash.Update(data.data() + at, kBlockBytes);
  }
  const auto digest = hash.Finish();
  return digest ? (*digest)[0] : 0;
}

void Print(const char* name, const std::vector<double>& ms) {
  const bench::Spread s = bench::SpreadOf(ms);
  std::printf("%s_ms=min %.1f / median %.1f / max %.1f\n", name, s.min, s.median, s.max);
  std::printf("%s_mib_per_s=%.1f\n", name, (kBufferBytes / 1048576.0) / (s.median / 1000.0));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rounds = argc > 1 ? _wtoi(argv[1]) : 5;
  std::vector<unsigned char> data(kBufferBytes);
  std::uint32_t seed = 1;
  for (unsigned char& byte : data) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<unsigned char>(seed >> 24);
  }

  // Both give the same digest, or the figures mean nothing.
  bench::ReferenceSha256 reference;
  reference.Update(data.data(), data.size());
  ph::Sha256Hasher system;
  system.Update(data.data(), data.size());
  const auto systemDigest = system.Finish();
  if (!systemDigest || *systemDigest != reference.Finish()) {
    std::printf("digests_agree=no\n");
    return 1;
  }
  std::printf("digests_agree=yes\nbuffer_mib=%u\nblock_bytes=%u\nrounds=%d\n",
              static_cast<unsigned>(kBufferBytes >> 20), static_cast<unsigned>(kBlockBytes),
              rounds);

  std::vector<double> floor, ref, api;
  unsigned sink = 0;
  for (int round = 0; round < rounds; ++round) {
    double start = bench::Now();
    sink += Floor(data);
    floor.push_back(bench::Now() - start);
    // The order alternates, so that neither always runs on a warmer cache.
    for (int turn = 0; turn < 2; ++turn) {
      const bool referenceFirst = round % 2 == 0;
      start = bench::Now();
      if ((turn == 0) == referenceFirst) {
        sink += Reference(data);
        ref.push_back(bench::Now() - start);
      } else {
        sink += CryptoApi(data);
        api.push_back(bench::Now() - start);
      }
    }
  }
  Print("floor", floor);
  Print("reference", ref);
  Print("cryptoapi", api);
  const double floorMedian = bench::SpreadOf(floor).median;
  const double refMedian = bench::SpreadOf(ref).median;
  const double apiMedian = bench::SpreadOf(api).median;
  std::printf("reference_to_floor=%.2f\ncryptoapi_to_floor=%.2f\ncryptoapi_to_reference=%.2f\n",
              refMedian / floorMedian, apiMedian / floorMedian, apiMedian / refMedian);
  std::printf("sink=%u\n", sink);
  return 0;
}
