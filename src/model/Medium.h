// The excitable medium: its grids, parameters, step and edits.
// Process-wide state with free procedures on it; no user interface here.
#pragma once

#include <cstdint>
#include <stdexcept>

constexpr int GridCapacity = 501;

struct TCell {
    double Activator;
    std::uint8_t Phase;
};

// Indexed [x][y]: the points of one column lie together.
extern TCell Grid[GridCapacity][GridCapacity];
extern TCell NextGrid[GridCapacity][GridCapacity];
extern std::uint8_t Pacemakers[GridCapacity][GridCapacity];  // 0: ordinary; p > 0: period p

// Parameters. MaxX and MaxY are the largest indices in use.
extern std::int32_t MaxX;
extern std::int32_t MaxY;
extern std::int32_t ModelTime;
extern bool UnlimitedTime;
extern std::int32_t ExcitationTime;
extern std::int32_t RefractoryTime;
extern double Threshold;
extern double ActivatorDecay;

// Settings used by the point edits.
extern std::uint8_t PacemakerPeriod;
extern std::uint8_t PointPhase;
extern double PointActivator;

extern std::int32_t StepCount;

// A floating-point overflow in the step; the text is shown to the user as is.
class EOverflow : public std::runtime_error {
public:
    EOverflow();
};

// Puts the parameters at their defaults (all but UnlimitedTime).
void SetDefaultParameters();

// Puts every process-wide variable of the medium back as it is when the
// process starts: all zero. For tests that need a fresh start within one
// process.
void ResetMediumState();

// ExcitationTime + RefractoryTime as a signed 32-bit sum. A sum beyond the
// 32-bit range wraps around (two's complement) instead of being undefined.
std::int32_t CycleLength();

// Last x and y index that may be walked: MaxX and MaxY held to the grids'
// capacity. Negative when nothing is in use.
int LastX();
int LastY();

void ClearMedium();
void StepMedium();  // throws EOverflow; Grid, Pacemakers and StepCount are then unchanged
void SetPacemaker(std::int32_t x, std::int32_t y);
void MarkPoint(std::int32_t x, std::int32_t y);
void PlaceHalfWave(std::int32_t pos, std::int32_t height);
