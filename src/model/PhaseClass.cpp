// The phase class of a point: the one rule behind every colour of a phase.
#include "PhaseClass.h"

TPhaseClass PhaseClass(int phase, int pacemakerPeriod, std::int32_t excitationTime, std::int32_t cycleLength)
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
