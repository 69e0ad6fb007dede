// The program's colours by their usual names, as 0xAARRGGBB, with no Qt
// needed to use them (the help's pictures are drawn with them at build time).
#pragma once

#include <cstdint>

using TColor = std::uint32_t;
constexpr TColor clRed = 0xFFFF0000;
constexpr TColor clYellow = 0xFFFFFF00;
constexpr TColor clLime = 0xFF00FF00;
constexpr TColor clBlue = 0xFF0000FF;
constexpr TColor clBlack = 0xFF000000;
constexpr TColor clWhite = 0xFFFFFFFF;
// Colour of an ordinary point whose phase lies beyond its cycle (no phase class).
constexpr TColor clOutOfCycle = 0xFF808080;
