// The program's colours by their usual names, as 0xAARRGGBB, the colour of
// each phase class, and how far two colours stand apart. No Qt is needed to
// use them: the help's pictures are drawn with them at build time.
#pragma once

#include "PhaseClass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using TColor = std::uint32_t;
constexpr TColor clRed = 0xFFFF0000;
constexpr TColor clYellow = 0xFFFFFF00;
constexpr TColor clLime = 0xFF00FF00;
constexpr TColor clBlue = 0xFF0000FF;
constexpr TColor clBlack = 0xFF000000;
constexpr TColor clWhite = 0xFFFFFFFF;
// Colour of an ordinary point whose phase lies beyond its cycle.
constexpr TColor clOutOfCycle = 0xFF808080;
// The desktop's button face, the surface of every window: no fixed colour
// but the scheme's, looked up each time it is painted, so a scheme switched
// while the program runs is followed. Every fixed colour is opaque; this one
// alone has no alpha, so it is never taken for one of them.
constexpr TColor clBtnFace = 0x00F0F0F0;
constexpr bool IsSchemeColor(TColor colour) { return (colour >> 24) == 0; }

// The colour in which the view shows a point of each phase class; the help's
// pictures use the same, and the main window hands them to the point dialog
// for its phase sample.
constexpr TColor PhaseClassColors[PhaseClassCount] = {
    clLime,        // rest
    clRed,         // excited
    clYellow,      // refractory
    clBlue,        // pacemaker
    clOutOfCycle,  // out of the cycle
};
static_assert(int(TPhaseClass::Rest) == 0 && int(TPhaseClass::Excited) == 1 && int(TPhaseClass::Refractory) == 2 &&
              int(TPhaseClass::Pacemaker) == 3 && int(TPhaseClass::OutOfCycle) == PhaseClassCount - 1);

constexpr TColor PhaseColor(TPhaseClass phaseClass) { return PhaseClassColors[int(phaseClass)]; }

// The colour of every phase (0..255) of an ordinary point and of a
// pacemaker under the given times, worked out once for a whole picture
// rather than once a point.
struct TPhaseColorTable {
    TColor Color[2][256];  // [a pacemaker][phase]
    TColor Of(std::uint8_t phase, std::uint8_t pacemakerPeriod) const { return Color[pacemakerPeriod != 0][phase]; }
};

inline TPhaseColorTable PhaseColorTable(std::int32_t excitationTime, std::int32_t cycleLength)
{
    TPhaseColorTable table;
    for (int pacemaker = 0; pacemaker < 2; ++pacemaker)
        for (int phase = 0; phase < 256; ++phase)
            table.Color[pacemaker][phase] = PhaseColor(PhaseClass(phase, pacemaker, excitationTime, cycleLength));
    return table;
}

// The contrast of two colours by their relative luminance, from 1 (the same)
// to 21 (black on white), as the accessibility guidelines measure it; a
// control's marks need 3 to be seen. Alpha is ignored.
inline double ContrastRatio(TColor a, TColor b)
{
    const auto luminance = [](TColor c) {
        const auto channel = [c](int shift) {
            const double v = double((c >> shift) & 0xFF) / 255.0;
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(16) + 0.7152 * channel(8) + 0.0722 * channel(0);
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
