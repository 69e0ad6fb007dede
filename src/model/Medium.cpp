#include "Medium.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TCell Grid[GridCapacity][GridCapacity];
TCell NextGrid[GridCapacity][GridCapacity];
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

namespace {

// Per column: whether each point is excited, and the number of excited points
// among it and its two vertical neighbours. Both are padded by one row above
// and below (index y + 1 holds row y), so the cut at the top and bottom edges
// needs no test. A column outside the medium stays all zero.
struct TColumn {
    std::uint8_t Excited[GridCapacity + 2];
    std::uint8_t Triple[GridCapacity + 2];
};
TColumn Columns[3];
TColumn EmptyColumn;

void FillColumn(TColumn& c, int x, int lastY, const std::uint8_t* excited)
{
    const TCell* g = Grid[x];
    c.Excited[0] = 0;
    for (int y = 0; y <= lastY; ++y)
        c.Excited[y + 1] = excited[g[y].Phase];
    c.Excited[lastY + 2] = 0;
    for (int y = 0; y <= lastY; ++y)
        c.Triple[y + 1] = static_cast<std::uint8_t>(c.Excited[y] + c.Excited[y + 1] + c.Excited[y + 2]);
}

}  // namespace

void StepMedium()
{
    const int lastX = LastX();
    const int lastY = LastY();
    if (lastX >= 0 && lastY >= 0) {
        const std::int32_t cycle = CycleLength();
        std::uint8_t excited[256];
        std::uint8_t nextPhase[256];  // for an ordinary point that is not at rest
        for (int f = 0; f < 256; ++f) {
            excited[f] = (f >= 1 && f <= ExcitationTime) ? 1 : 0;
            if (f >= 1 && f < cycle)
                nextPhase[f] = static_cast<std::uint8_t>(f + 1);
            else if (f == cycle)
                nextPhase[f] = 0;
            else
                nextPhase[f] = static_cast<std::uint8_t>(f);  // beyond every cycle: keeps its phase
        }
        // A resting point can only get excited when the cycle is not empty:
        // with a cycle of 0 the return to rest overrides the excitation.
        const bool restCanFire = cycle != 0;
        const double decay = ActivatorDecay;
        const double threshold = Threshold;
        // A column of Grid is read for the last time when that column itself
        // is computed (its neighbours use the flags kept above), so it can
        // take its new values at once, while they are still in the cache.
        // Not when a sum may overflow: the medium must then stay as it was.
        // With a decay of at most 1 in magnitude no sum can: every activator
        // is finite, the own term is then no larger, and adding at most 8 to
        // a finite double never leaves the range.
        const bool copyAsWeGo = std::fabs(decay) <= 1.0;
        const std::size_t columnBytes = sizeof(TCell) * static_cast<std::size_t>(lastY + 1);

        TColumn* prev = &EmptyColumn;
        TColumn* cur = &Columns[0];
        TColumn* next = &Columns[1];
        FillColumn(*cur, 0, lastY, excited);

        for (int x = 0; x <= lastX; ++x) {
            if (x < lastX)
                FillColumn(*next, x + 1, lastY, excited);
            else
                next = &EmptyColumn;

            const TCell* g = Grid[x];
            TCell* n = NextGrid[x];
            const std::uint8_t* pm = Pacemakers[x];
            for (int y = 0; y <= lastY; ++y) {
                const int f = g[y].Phase;
                const int period = pm[y];
                if (period != 0) {
                    n[y].Phase = static_cast<std::uint8_t>(f + 1 < period ? f + 1 : 0);
                    continue;
                }
                // The block is visited column by column, each top to bottom,
                // and the own term comes in where the point itself stands:
                // k excited neighbours before it, m after. Every addition is
                // rounded on its own, as that order gives.
                const int k = prev->Triple[y + 1] + cur->Excited[y];
                const int m = cur->Excited[y + 2] + next->Triple[y + 1];
                double s = decay * g[y].Activator + static_cast<double>(k);
                for (int i = 0; i < m; ++i)
                    s += 1.0;
                if (!std::isfinite(s))
                    throw EOverflow();
                n[y].Activator = s;
                n[y].Phase = f == 0 ? static_cast<std::uint8_t>(restCanFire && s >= threshold) : nextPhase[f];
            }
            if (copyAsWeGo)
                std::memcpy(Grid[x], n, columnBytes);

            // Rotate: the current column becomes the previous one, and the
            // buffer of the old previous one takes the column after next.
            TColumn* freed = (prev == &EmptyColumn) ? &Columns[2] : prev;
            prev = cur;
            cur = next;
            next = freed;
        }

        if (!copyAsWeGo)
            for (int x = 0; x <= lastX; ++x)
                std::memcpy(Grid[x], NextGrid[x], columnBytes);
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
