// Choosing the step's instruction set: support for tests and benchmarks, kept
// out of the library the program links (it uses Highway's test-only switch).
#include "StepTargets.h"

#include "StepKernel.h"

#include <hwy/targets.h>

// HWY_TARGETS here is the kernel's set: this file is built with its flags.
std::vector<std::int64_t> StepTargets()
{
    hwy::SetSupportedTargetsForTest(0);
    std::vector<std::int64_t> targets;
    for (std::int64_t t = hwy::SupportedTargets() & HWY_TARGETS; t != 0; t &= t - 1)
        targets.push_back(t & -t);
    return targets;
}

const char* StepTargetName(std::int64_t target) { return hwy::TargetName(target); }

void UseStepTarget(std::int64_t target) { hwy::SetSupportedTargetsForTest(target); }

std::int64_t LastStepTarget() { return wr_step::LastTarget; }
