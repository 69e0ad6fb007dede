// The phase class of a point, by which the view colours it.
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
// excitation time puts it inside the refractory span.
TPhaseClass PhaseClass(int phase, int pacemakerPeriod, std::int32_t excitationTime, std::int32_t cycleLength);
