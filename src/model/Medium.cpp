#include "Medium.h"
#include "StepKernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

alignas(64) TCell Grid[GridCapacity][GridCapacity];
alignas(64) TCell NextGrid[GridCapacity][GridCapacity];
std::uint8_t Pacemakers[GridCapacity][GridCapacity];

std::int32_t MaxX;
std::int32_t MaxY;
std::int32_t ModelTime;
bool UnlimitedTime;
std::int32_t ExcitationTime;
std::int32_t RefractoryTime;
double Threshold;
double ActivatorDecay;

std::uint8_t PacemakerPeriod;
std::uint8_t PointPhase;
double PointActivator;

std::int32_t StepCount;

EOverflow::EOverflow() : std::runtime_error("Переполнение при операции с плавающей точкой") {}

void SetDefaultParameters()
{
    MaxX = 50;
    MaxY = 50;
    ModelTime = 50;
    ExcitationTime = 3;
    RefractoryTime = 4;
    Threshold = 3.0;
    ActivatorDecay = 0.5;
}

void ResetMediumState()
{
    std::memset(Grid, 0, sizeof Grid);
    std::memset(NextGrid, 0, sizeof NextGrid);
    std::memset(Pacemakers, 0, sizeof Pacemakers);
    MaxX = MaxY = ModelTime = 0;
    UnlimitedTime = false;
    ExcitationTime = RefractoryTime = 0;
    Threshold = ActivatorDecay = 0.0;
    PacemakerPeriod = PointPhase = 0;
    PointActivator = 0.0;
    StepCount = 0;
    // The step's scratch keeps nothing from one step to the next.
    wr_step::LastTarget = 0;
}

std::int32_t CycleLength()
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ExcitationTime) +
                                     static_cast<std::uint32_t>(RefractoryTime));
}

int LastX() { return std::min(MaxX, GridCapacity - 1); }
int LastY() { return std::min(MaxY, GridCapacity - 1); }

void ClearMedium()
{
    const int lastX = LastX();
    const int lastY = LastY();
    for (int x = 0; x <= lastX; ++x) {
        for (int y = 0; y <= lastY; ++y) {
            Grid[x][y].Activator = 0.0;
            Grid[x][y].Phase = 0;
            Pacemakers[x][y] = 0;
        }
    }
}

void StepMedium()
{
    const int lastX = LastX();
    const int lastY = LastY();
    if (lastX >= 0 && lastY >= 0) {
        const std::int64_t cycle = CycleLength();
        wr_step::TStepRule rule{};
        rule.LastX = lastX;
        rule.LastY = lastY;
        rule.Decay = ActivatorDecay;
        rule.Threshold = Threshold;
        rule.ExcitedBelow = static_cast<std::uint8_t>(std::clamp<std::int64_t>(ExcitationTime, 0, 255));
        rule.AdvanceBelow = static_cast<std::uint8_t>(std::clamp<std::int64_t>(cycle - 1, 0, 255));
        rule.RestartPhase = static_cast<std::uint8_t>(cycle >= 0 && cycle <= 255 ? cycle : 0);
        // With a cycle of 0 the return to rest overrides the excitation.
        rule.RestCanFire = cycle != 0;
        // A column of Grid is read for the last time when that column itself
        // is computed, so it can take its new values at once, while they are
        // still in the cache. Not when a sum may fail: the medium must then
        // stay as it was. No sum can when the decay is at most 1 in magnitude
        // and every activator is finite: the own term is then finite and
        // adding at most 8 to it never leaves the range.
        const bool finite = wr_step::CallSurveyGrid(lastX, lastY);
        rule.WriteGrid = std::fabs(ActivatorDecay) <= 1.0 && finite;
        wr_step::CallComputeColumns(rule);
        if (!rule.WriteGrid) {
            const std::size_t columnBytes = sizeof(TCell) * static_cast<std::size_t>(lastY + 1);
            for (int x = 0; x <= lastX; ++x)
                std::memcpy(Grid[x], NextGrid[x], columnBytes);
        }
    }
    StepCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(StepCount) + 1u);
}

namespace {
bool InUse(std::int32_t x, std::int32_t y)
{
    return x >= 0 && x <= LastX() && y >= 0 && y <= LastY();
}
}  // namespace

void SetPacemaker(std::int32_t x, std::int32_t y)
{
    if (InUse(x, y))
        Pacemakers[x][y] = PacemakerPeriod;
}

void MarkPoint(std::int32_t x, std::int32_t y)
{
    if (!InUse(x, y))
        return;
    Grid[x][y].Activator = PointActivator;
    Grid[x][y].Phase = PointPhase;
}

void PlaceHalfWave(std::int32_t pos, std::int32_t height)
{
    const std::int64_t cycle = CycleLength();
    if (cycle < 1 || pos <= 0 || height < 0)
        return;
    // Column pos - i gets phase i for i = 1..cycle, rows MaxY - height..MaxY;
    // the band is cut to the medium in use.
    const std::int64_t lastX = LastX();
    const std::int64_t lastY = LastY();
    if (lastX < 0 || lastY < 0)
        return;
    const std::int64_t firstCol = std::max<std::int64_t>(0, std::int64_t{pos} - cycle);
    const std::int64_t lastCol = std::min<std::int64_t>(lastX, std::int64_t{pos} - 1);
    const std::int64_t topRow = std::max<std::int64_t>(0, std::int64_t{MaxY} - height);
    const std::int64_t bottomRow = std::min<std::int64_t>(lastY, MaxY);
    for (std::int64_t c = firstCol; c <= lastCol; ++c)
        for (std::int64_t y = topRow; y <= bottomRow; ++y)
            Grid[c][y].Phase = static_cast<std::uint8_t>(pos - c);
}
