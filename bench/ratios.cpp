/*
 * Collects the fastest time of each benchmark by name and prints comparisons drawn from that
 * table. The reporter fills the map as results are reported, so the printing functions can only be
 * used after the runs; a name they don't find makes them print nothing.
 */
#include "ratios.h"

#include <algorithm>
#include <cstdio>

namespace zendrel::bench {

namespace {

// Brings times reported in different units to one scale: 2.5 ms becomes 2.5e6.
double NanosecondsPer(benchmark::TimeUnit unit) {
  switch (unit) {
    case benchmark::kSecond: return 1e9;
    case benchmark::kMillisecond: return 1e6;
    case benchmark::kMicrosecond: return 1e3;
    case benchmark::kNanosecond: break;
  }
  return 1;
}

}  // namespace

void RecordingReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // Aggregate rows such as a mean, and failed runs, must not enter the minimum.
    if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
    // Of repeated runs the fastest counts: on a shared machine, noise only ever adds time.
    const double time = run.GetAdjustedRealTime() * NanosecondsPer(run.time_unit);
    // emplace leaves an existing entry alone, so a repetition still has to be compared with the
    // kept time.
    const auto [kept, first] = nanoseconds.emplace(run.benchmark_name(), time);
    if (!first) kept->second = std::min(kept->second, time);
  }
}

void PrintRatio(const RecordingReporter& r, const std::string& what, const std::string& name,
                const std::vector<std::string>& floors, double target) {
  const auto found = r.nanoseconds.find(name);
  if (found == r.nanoseconds.end()) return;
  double floor = 0;
  for (const std::string& f : floors) {
    const auto it = r.nanoseconds.find(f);
    if (it == r.nanoseconds.end()) return;
    floor += it->second;
  }
  // Nanoseconds print as microseconds: 3000 against floors of 1000 and 500 gives 3.0, 1.5 and
  // ratio 2.00.
  std::printf("%-36s %10.1f us  floor %10.1f us  ratio %5.2f  (target <= %.1f)\n", what.c_str(),
              found->second / 1e3, floor / 1e3, found->second / floor, target);
}

void PrintSpread(const RecordingReporter& r, const std::string& what, const std::string& small,
                 const std::string& large, double target) {
  const auto s = r.nanoseconds.find(small);
  const auto l = r.nanoseconds.find(large);
  if (s == r.nanoseconds.end() || l == r.nanoseconds.end()) return;
  std::printf("%-36s largest / smallest screen  ratio %5.2f  (target <= %.1f)\n", what.c_str(),
              l->second / s->second, target);
}

}  // namespace zendrel::bench
