// The phase class of a point, by which the view colours it: the one rule
// behind every colour of a phase.
#pragma once

#include <cstdint>

enum class TPhaseClass : std::uint8_t { Rest, Excited, Refractory, Pacemaker, OutOfCycle };
constexpr int PhaseClassCount = 5;

// The class of a point with the given phase (0..255) and pacemaker period
// (0: none), under the given excitation time and cycle length (excitation
// plus refractory time): a pacemaker whatever its phase; otherwise rest at
// phase 0, excited from 1 to excitationTime, refractory above that up to
// cycleLength, and out of the cycle above that. The phase is compared with
// the times as a whole number, so phase 0 is rest even when a negative
// excitation time puts it inside the refractory span. Inline, so that a
// table of the classes of every phase costs next to nothing.
constexpr TPhaseClass PhaseClass(int phase, int pacemakerPeriod, std::int32_t excitationTime,
                                 std::int32_t cycleLength)
{
    if (pacemakerPeriod != 0)
        return TPhaseClass::Pacemaker;
    if (phase == 0)
        return TPhaseClass::Rest;
    // Above 0 the excited and the refractory spans do not overlap.
    if (phase <= excitationTime)
        return TPhaseClass::Excited;
    if (phase <= cycleLength)
        return TPhaseClass::Refractory;
    return TPhaseClass::OutOfCycle;
}
