/*
 * Computes one step of the medium by summing the neighbours of each point directly, reading Grid
 * and Pacemakers and writing to NextGrid. Grid is replaced only after the last point, so the order
 * in which points are visited cannot change the result. An EOverflow leaves Grid and StepCount as
 * they were.
 */
#include "reference_step.h"

#include "Medium.h"

#include <algorithm>
#include <cmath>

void ReferenceStep()
{
    const int lastX = std::min(MaxX, GridCapacity - 1);
    const int lastY = std::min(MaxY, GridCapacity - 1);
    // Added unsigned and cast back so that the sum wraps: INT_MAX + 1 gives a negative cycle, not
    // undefined behaviour.
    const long long cycle = static_cast<std::int32_t>(static_cast<std::uint32_t>(ExcitationTime) +
                                                      static_cast<std::uint32_t>(RefractoryTime));
    for (int x = 0; x <= lastX; ++x) {
        for (int y = 0; y <= lastY; ++y) {
            const int p = Pacemakers[x][y];
            const int f = Grid[x][y].Phase;
            if (p > 0) {
                // Phases run from 0 to p - 1: with p = 7, 6 goes to 0. The activator in NextGrid
                // is not written here and is copied as it stands.
                NextGrid[x][y].Phase = (f + 1 < p) ? static_cast<std::uint8_t>(f + 1) : 0;
                continue;
            }
            double s = 0.0;
            for (int k = std::max(x - 1, 0); k <= std::min(x + 1, lastX); ++k) {
                for (int l = std::max(y - 1, 0); l <= std::min(y + 1, lastY); ++l) {
                    if (k == x && l == y) {
                        const double own = ActivatorDecay * Grid[x][y].Activator;
                        s = own + s;
                    } else if (Grid[k][l].Phase >= 1 && Grid[k][l].Phase <= ExcitationTime) {
                        s = s + 1.0;
                    }
                    // Overflow, or an invalid operation (0 x inf, a NaN already in
                    // Grid): both are errors, never infinities or NaNs.
                    if (!std::isfinite(s))
                        throw EOverflow();
                }
            }
            NextGrid[x][y].Activator = s;
            std::uint8_t next = static_cast<std::uint8_t>(f);  // no rule: keeps its phase
            if (f == 0)
                next = s >= Threshold ? 1 : 0;
            if (f >= 1 && f < cycle)
                next = static_cast<std::uint8_t>(f + 1);
            // Tested last, so with a cycle of 0 a resting point stays at 0 even when s reaches
            // Threshold.
            if (f == cycle)
                next = 0;
            NextGrid[x][y].Phase = next;
        }
    }
    for (int x = 0; x <= lastX; ++x)
        for (int y = 0; y <= lastY; ++y)
            Grid[x][y] = NextGrid[x][y];
    StepCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(StepCount) + 1u);
}

void ResetMedium()
{
    ResetMediumState();
    SetDefaultParameters();
}
