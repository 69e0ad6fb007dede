// The inner passes of the step, built once per instruction set and chosen at
// run time. Medium.cpp works out the rule and decides how Grid is written.
#pragma once

#include <cstdint>

namespace wr_step {

// The parameters of the rule, reduced to what the inner passes compare with.
// Phases are compared in 8 bits: "f - 1 (wrapping) below L" is 1 <= f <= L.
struct TStepRule {
    int LastX;
    int LastY;
    double Decay;
    double Threshold;
    std::uint8_t ExcitedBelow;  // f counts as an excited neighbour when f - 1 < this
    std::uint8_t AdvanceBelow;  // an ordinary point moves on to f + 1 when f - 1 < this
    std::uint8_t RestartPhase;  // an ordinary point at this phase goes back to rest; 0 when
                                // the cycle length is no phase (not 0..255), which changes nothing
    bool RestCanFire;           // the cycle is not empty
    bool WriteGrid;             // write each computed point into Grid as well as NextGrid
};

// Each pass is built once per instruction set under its own name inside
// Highway's per-target namespaces; these call the one the processor runs.
//
// Computes every point in use into NextGrid, in x-outer, y-inner order, and
// into Grid too when the rule says so, taking the phases from the latest
// CallSurveyGrid. Throws EOverflow at the first point whose sum is not a
// finite number, after writing the points before it.
void CallComputeColumns(const TStepRule& rule);

// Reads the phases of Grid in 0..lastX x 0..lastY for CallComputeColumns, and
// tells whether every activator there is a finite number.
bool CallSurveyGrid(int lastX, int lastY);

// The instruction set (Highway's target bit) that ran the latest of the two
// passes above; 0 before any step.
extern std::int64_t LastTarget;

}  // namespace wr_step
