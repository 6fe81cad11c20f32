// One reading of a long build header through the YAML parser: 1 000 lines, a
// few keys that each hold a list, as a header that lists its dependencies
// reads. A warm command reads its header once (the lookups share the result).
#include <benchmark/benchmark.h>

#include <string>

#include "zelk/internal/HeaderYaml.hpp"

namespace {

std::string longHeader(int lines) {
  std::string text = "zelk-jvm-version: temurin:17\n";
  for (int i = 0, written = 1; written < lines; ++i, ++written) {
    if (i % 100 == 0) {
      text += "deps" + std::to_string(i) + ":\n";
      if (++written == lines) break;
    }
    text += "  - com.example.group" + std::to_string(i) + ":artifact-" + std::to_string(i) + ":1." + std::to_string(i) +
            ".0\n";
  }
  return text;
}

void ReadLongHeader(benchmark::State& state) {
  std::string text = longHeader(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(zelk::internal::HeaderYaml::readFirstDocument(text));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ReadLongHeader)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
