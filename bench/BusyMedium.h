// A medium full of waves: a half-wave run until its spirals fill it, plus a
// few pacemakers. Sets the size and keeps the other parameters.
#pragma once

#include "Medium.h"

inline void FillWithSpirals(int size)
{
    MaxX = MaxY = size - 1;
    ClearMedium();
    PlaceHalfWave(size / 2, size / 2);
    PacemakerPeriod = 9;
    for (int i = 1; i <= 4; ++i)
        SetPacemaker(i * size / 5, size / 5);
    for (int i = 0; i < 2 * size; ++i)
        StepMedium();
}
