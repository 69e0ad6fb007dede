// The instruction sets the step is built for, so that tests and benchmarks
// can run it on each one this processor has. Targets are Highway's bits.
#pragma once

#include <cstdint>
#include <vector>

// Every target the step was built for that this processor can run, best
// first. Undoes UseStepTarget.
std::vector<std::int64_t> StepTargets();
const char* StepTargetName(std::int64_t target);
// Runs later steps on the given target only; 0 goes back to the best one.
void UseStepTarget(std::int64_t target);
// The target that ran the inner passes of the latest step.
std::int64_t LastStepTarget();
