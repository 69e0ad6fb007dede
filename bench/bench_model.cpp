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
#include <memory>
#include <string>

namespace {

// The busy medium of each size is made once and put back before every run.
struct TBusy {
    TCell Grid[GridCapacity][GridCapacity];
    TCell Next[GridCapacity][GridCapacity];
    std::uint8_t Pacemakers[GridCapacity][GridCapacity];
};

void BusyMedium(int size)
{
    static std::map<int, std::unique_ptr<TBusy>> made;
    ResetMedium();
    auto& busy = made[size];
    if (!busy) {
        FillWithSpirals(size);
        busy = std::make_unique<TBusy>();
        std::memcpy(busy->Grid, Grid, sizeof Grid);
        std::memcpy(busy->Next, NextGrid, sizeof NextGrid);
        std::memcpy(busy->Pacemakers, Pacemakers, sizeof Pacemakers);
    }
    MaxX = MaxY = size - 1;
    std::memcpy(Grid, busy->Grid, sizeof Grid);
    std::memcpy(NextGrid, busy->Next, sizeof NextGrid);
    std::memcpy(Pacemakers, busy->Pacemakers, sizeof Pacemakers);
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

// Prints the usual table, then the speed-up of the step over the reference,
// from the medians of the repetitions when there are some.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[name] = r.GetAdjustedCPUTime();
            else if (r.run_type == Run::RT_Iteration)
                seconds[name] = r.GetAdjustedCPUTime();
        }
    }
    bool Has(const std::string& name) const { return medians.count(name) || seconds.count(name); }
    double Time(const std::string& name) const
    {
        return medians.count(name) ? medians.at(name) : seconds.at(name);
    }
    std::map<std::string, double> seconds, medians;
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
    // On a shared machine the load drifts: by default interleave repetitions
    // of all the benchmarks at random and compare medians.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string repetitions = "--benchmark_repetitions=7";
    std::string minTime = "--benchmark_min_time=0.1";
    bool given = false;
    for (int i = 1; i < argc; ++i)
        given = given || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    if (!given) {
        args.push_back(interleave.data());
        args.push_back(repetitions.data());
        args.push_back(minTime.data());
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // CPU time: on a shared machine the wall clock also counts the waits.
    for (const char* size : {"51", "501"}) {
        const std::string reference = std::string("BM_ReferenceStep/") + size;
        const std::string copy = std::string("BM_CopyBothGrids/") + size;
        for (const std::string& name : names) {
            const std::string fast = "BM_StepMedium_" + name + "/" + size;
            if (reporter.Has(fast) && reporter.Has(reference) && reporter.Has(copy))
                std::printf("%s x %s, %s: step %.1fx faster than the reference; %.1fx the cost of copying both grids\n",
                            size, size, name.c_str(), reporter.Time(reference) / reporter.Time(fast),
                            reporter.Time(fast) / reporter.Time(copy));
        }
    }
    benchmark::Shutdown();
    return 0;
}
