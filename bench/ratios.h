#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace zendrel::bench {

// Keeps every run's time per iteration, in nanoseconds, by name: the fastest of its
// repetitions.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  std::map<std::string, double> nanoseconds;
};

// A measurement beside the sum of its floors, and the ratio; nothing when one is missing.
void PrintRatio(const RecordingReporter& r, const std::string& what, const std::string& name,
                const std::vector<std::string>& floors, double target);

// The same measurement on the largest screen against the smallest.
void PrintSpread(const RecordingReporter& r, const std::string& what, const std::string& small,
                 const std::string& large, double target);

}  // namespace zendrel::bench
