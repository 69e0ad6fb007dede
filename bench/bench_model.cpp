// The step on a busy medium, on each instruction set this processor runs,
// beside the step written straight from the rule and beside a plain copy of
// both grids (what memory traffic alone costs).
#include "Medium.h"
#include "reference_step.h"
#include "BusyMedium.h"
#include "StepTargets.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

void BusyMedium(int size)
{
    ResetMedium();
    FillWithSpirals(size);
}

void CopyGrids()
{
    const std::size_t column = sizeof(TCell) * static_cast<std::size_t>(MaxY + 1);
    for (int x = 0; x <= MaxX; ++x) {
        std::memcpy(NextGrid[x], Grid[x], column);
        std::memcpy(Grid[x], NextGrid[x], column);
    }
    benchmark::ClobberMemory();
}

template <void (*Step)()>
void Run(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    BusyMedium(size);
    for (auto _ : state)
        Step();
    state.SetItemsProcessed(state.iterations() * size * size);
    state.counters["cells/s"] = benchmark::Counter(double(state.iterations()) * size * size, benchmark::Counter::kIsRate);
}

void BM_ReferenceStep(benchmark::State& s) { Run<ReferenceStep>(s); }
void BM_CopyBothGrids(benchmark::State& s) { Run<CopyGrids>(s); }

BENCHMARK(BM_ReferenceStep)->Arg(51)->Arg(501);
BENCHMARK(BM_CopyBothGrids)->Arg(51)->Arg(501);

// Prints the usual table, then the speed-up of the step over the reference.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                seconds[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv)
{
    // The step itself once per instruction set, the best one first.
    std::vector<std::string> names;
    for (std::int64_t target : StepTargets()) {
        names.push_back(StepTargetName(target));
        benchmark::RegisterBenchmark(("BM_StepMedium_" + names.back()).c_str(), [target](benchmark::State& s) {
            UseStepTarget(target);
            Run<StepMedium>(s);
            UseStepTarget(0);
        })->Arg(51)->Arg(501);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // CPU time: on a shared machine the wall clock also counts the waits.
    for (const char* size : {"51", "501"}) {
        const std::string reference = std::string("BM_ReferenceStep/") + size;
        const std::string copy = std::string("BM_CopyBothGrids/") + size;
        for (const std::string& name : names) {
            const std::string fast = "BM_StepMedium_" + name + "/" + size;
            if (reporter.seconds.count(fast) && reporter.seconds.count(reference) && reporter.seconds.count(copy))
                std::printf("%s x %s, %s: step %.1fx faster than the reference; %.1fx the cost of copying both grids\n",
                            size, size, name.c_str(), reporter.seconds[reference] / reporter.seconds[fast],
                            reporter.seconds[fast] / reporter.seconds[copy]);
        }
    }
    benchmark::Shutdown();
    return 0;
}
