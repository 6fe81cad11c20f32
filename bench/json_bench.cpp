/*
 * Times the JSON codec by parsing a short and a long Stdout line and writing a small string map,
 * with each input built before its timed loop so that only the codec call counts.
 */
#include <benchmark/benchmark.h>

#include "base/json/Codec.hpp"

// Reading and writing one daemon output line, the launcher's hottest JSON path.
static void ReadStdoutLine(benchmark::State& state) {
  std::string line = R"({"$type":"Stdout","msg":{"$type":"Print","s":")" + std::string(80, 'x') + R"(\n"}})";
  for (auto _ : state) benchmark::DoNotOptimize(zelk::json::parse(line));
  // Counts encoded JSON bytes, envelope and escapes included, not the decoded text.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(ReadStdoutLine);

static void ReadLongStdoutLine(benchmark::State& state) {
  std::string text;
  // The doubled backslashes leave two JSON escapes per piece for the parser to decode, 200 in all;
  // a bare line break would be invalid inside a JSON string.
  for (int i = 0; i < 100; ++i) text += "[info] compiling 12 Scala sources to /home/u/ws/out/foo.dest \\u00e9\\n";
  std::string line = R"({"$type":"Stdout","msg":{"$type":"Print","s":")" + text + R"("}})";
  for (auto _ : state) benchmark::DoNotOptimize(zelk::json::parse(line));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(ReadLongStdoutLine);

static void WriteRecord(benchmark::State& state) {
  std::map<std::string, std::string> env = {{"HOME", "/home/u"}, {"PATH", "/usr/bin:/bin"}};
  for (auto _ : state) benchmark::DoNotOptimize(zelk::json::write(env));
}
BENCHMARK(WriteRecord);
