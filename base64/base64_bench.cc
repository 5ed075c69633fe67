// Codec throughput against memcpy of the same sizes. Every rate counts the
// binary bytes (what encode reads, what decode writes); "vs_memcpy" is that
// rate over memcpy's rate for the same size, measured once in this binary.
//
// The *To benchmarks write into buffers that stay allocated and written
// across iterations (warm); base64Encode and base64Decode also pay for the
// new string each call returns, which is fresh memory at 64 MiB.
#include <string.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "base64/base64.h"
#include "benchmark/benchmark.h"

namespace {

std::vector<unsigned char> someBytes(size_t count) {
  std::vector<unsigned char> bytes(count);
  uint32_t state = 2463534242u;
  for (auto& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<unsigned char>(state);
  }
  return bytes;
}

std::string encodedText(const std::vector<unsigned char>& bytes) {
  return base64Encode(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Bytes per second of memcpy between two warm buffers of `size` bytes, the
// best of a few rounds of about 256 MiB each.
double memcpyRate(size_t size) {
  static std::map<size_t, double> rates;
  auto known = rates.find(size);
  if (known != rates.end()) return known->second;
  std::vector<char> from(size, 'x'), to(size, 'y');
  const size_t repeats = std::max<size_t>(1, (size_t{256} << 20) / size);
  double best = 0;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < repeats; ++i) {
      memcpy(to.data(), from.data(), size);
      benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::max(best, static_cast<double>(size * repeats) / took.count());
  }
  return rates[size] = best;
}

void reportRates(benchmark::State& state, size_t size) {
  const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(size);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["vs_memcpy"] =
      benchmark::Counter(bytes / memcpyRate(size), benchmark::Counter::kIsRate);
}

void BM_Memcpy(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  std::vector<char> from(size, 'x'), to(size, 'y');
  for (auto _ : state) {
    memcpy(to.data(), from.data(), size);
    benchmark::ClobberMemory();
  }
  reportRates(state, size);
}

void BM_EncodeTo(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  const std::vector<unsigned char> bytes = someBytes(size);
  std::string text(base64EncodedLength(static_cast<uint32_t>(size)), '\0');
  for (auto _ : state) {
    base64EncodeTo(bytes.data(), static_cast<uint32_t>(size), text.data());
    benchmark::ClobberMemory();
  }
  reportRates(state, size);
}

void BM_Encode(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  const std::vector<unsigned char> bytes = someBytes(size);
  for (auto _ : state) benchmark::DoNotOptimize(encodedText(bytes));
  reportRates(state, size);
}

void BM_DecodeTo(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  const std::string text = encodedText(someBytes(size));
  std::vector<unsigned char> bytes(base64DecodeRoom(text.size()));
  for (auto _ : state) {
    benchmark::DoNotOptimize(base64DecodeTo(text, bytes.data()));
    benchmark::ClobberMemory();
  }
  reportRates(state, size);
}

void BM_Decode(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  const std::string text = encodedText(someBytes(size));
  for (auto _ : state) benchmark::DoNotOptimize(base64Decode(text));
  reportRates(state, size);
}

// 1 KiB, 1 MiB and 64 MiB; each a multiple of 3 bytes would favour no one,
// so the sizes are the plain powers of two.
#define SIZES RangeMultiplier(1024)->Range(1 << 10, 1 << 20)->Arg(64 << 20)
BENCHMARK(BM_Memcpy)->SIZES;
BENCHMARK(BM_EncodeTo)->SIZES;
BENCHMARK(BM_Encode)->SIZES;
BENCHMARK(BM_DecodeTo)->SIZES;
BENCHMARK(BM_Decode)->SIZES;

}  // namespace

BENCHMARK_MAIN();
