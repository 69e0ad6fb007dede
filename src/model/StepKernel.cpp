// The inner passes of the step, vectorised with Highway and compiled once per
// instruction set (this file is included again for each of them).
//
// A survey pass pulls the phases out of the cells into bytes (and checks that
// every activator is finite). Per column the neighbour counts and next phases
// are then worked out on bytes, a whole vector of rows at a time, and the
// sums are formed on doubles, a few rows at a time,
// in the order the rule visits the block: the own term, plus the k excited
// neighbours before the point (one addition, exact since k <= 4), then 1.0
// for each of the m after it, each addition rounded on its own. A lane with
// fewer than four after it adds 0.0 for the rest: that leaves the sum as it
// is, since the sum is never -0.0 by then (own + k is +0.0 when it is zero,
// and so is s + 1.0), and a select costs several instructions where there is
// no blend (SSSE3, WASM SIMD128).
// No fused multiply-add: Mul and Add are separate and the model is built with
// -ffp-contract=off.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "StepKernel.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "Medium.h"
#include "StepKernel.h"
#include "StepScratch.h"

#include <cmath>
#include <cstddef>
#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace wr_step {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D8 = hn::CappedTag<std::uint8_t, kMaxByteLanes>;
using DU = hn::CappedTag<std::uint64_t, 8>;
using DF = hn::Rebind<double, DU>;

// The cells of a column read as 64-bit words: activator, then the word that
// holds the phase in its lowest byte (the rest is padding).
inline const std::uint64_t* Words(const TCell* c) { return reinterpret_cast<const std::uint64_t*>(c); }
inline std::uint64_t* Words(TCell* c) { return reinterpret_cast<std::uint64_t*>(c); }

// Which rows of a column are excited, and how many among each row and its
// two vertical neighbours.
void CountExcited(TColumnRows& c, const std::uint8_t* phase, int rows, const TStepRule& rule)
{
    const D8 d8;
    const int n8 = static_cast<int>(hn::Lanes(d8));
    const auto one = hn::Set(d8, 1);
    const auto zero = hn::Zero(d8);
    const auto excitedBelow = hn::Set(d8, rule.ExcitedBelow);
    for (int y = 0; y < rows; y += n8) {
        const auto f = hn::LoadU(d8, phase + y);
        const auto excited = hn::SaturatedSub(excitedBelow, hn::Sub(f, one)) != zero;
        hn::StoreU(hn::IfThenElseZero(excited, one), d8, c.Excited + 1 + y);
    }
    // The last vector wrote past the column from stale phases: rows below it are not excited.
    std::memset(c.Excited + rows + 1, 0, kMaxByteLanes);
    for (int y = 0; y < rows; y += n8) {
        const auto sum = hn::Add(hn::Add(hn::LoadU(d8, c.Excited + y), hn::LoadU(d8, c.Excited + y + 1)),
                                 hn::LoadU(d8, c.Excited + y + 2));
        hn::StoreU(sum, d8, c.Triple + y);
    }
}

// Neighbour counts, next phases and kinds of column x, on bytes.
void ClassifyRows(const TColumnRows& prev, TColumnRows& cur, const TColumnRows& next, int x, int rows,
                  const TStepRule& rule)
{
    const std::uint8_t* phase = Scratch.Phase[x];
    std::memcpy(cur.Pace, Pacemakers[x], static_cast<std::size_t>(rows));
    const D8 d8;
    const int n8 = static_cast<int>(hn::Lanes(d8));
    const auto zero = hn::Zero(d8);
    const auto one = hn::Set(d8, 1);
    const auto ordinaryKind = hn::Set(d8, kKindOrdinary);
    const auto firesMark = hn::Set(d8, kKindFires - kKindOrdinary);
    const auto advanceBelow = hn::Set(d8, rule.AdvanceBelow);
    const auto restart = hn::Set(d8, rule.RestartPhase);
    const auto hasRestart = hn::Set(d8, rule.HasRestart ? 0xFF : 0) != zero;
    const auto canFire = hn::Set(d8, rule.RestCanFire ? 0xFF : 0) != zero;
    for (int y = 0; y < rows; y += n8) {
        const auto f = hn::LoadU(d8, phase + y);
        const auto period = hn::LoadU(d8, cur.Pace + y);
        // The block is visited column by column, each top to bottom.
        const auto before = hn::Add(hn::LoadU(d8, prev.Triple + y), hn::LoadU(d8, cur.Excited + y));
        const auto after = hn::Add(hn::LoadU(d8, cur.Excited + y + 2), hn::LoadU(d8, next.Triple + y));

        const auto ordinary = period == zero;
        const auto advances = hn::SaturatedSub(advanceBelow, hn::Sub(f, one)) != zero;  // 1 <= f < cycle
        const auto restarts = hn::And(f == restart, hasRestart);                       // f = cycle
        // No rule applies beyond the cycle: the point keeps its phase.
        const auto ordinaryNext = hn::IfThenElse(advances, hn::Add(f, one), hn::IfThenZeroElse(restarts, f));
        // A pacemaker moves on while f + 1 is below its period (f = 255 never is).
        const auto f1 = hn::SaturatedAdd(f, one);
        const auto pacemakerNext = hn::IfThenElseZero(hn::SaturatedSub(period, f1) != zero, f1);
        const auto fires = hn::And(hn::And(ordinary, f == zero), canFire);
        const auto kind =
            hn::Add(hn::IfThenElseZero(ordinary, ordinaryKind), hn::IfThenElseZero(fires, firesMark));

        hn::StoreU(before, d8, cur.Before + y);
        hn::StoreU(after, d8, cur.After + y);
        hn::StoreU(hn::IfThenElse(ordinary, ordinaryNext, pacemakerNext), d8, cur.Next + y);
        hn::StoreU(kind, d8, cur.Kind + y);
    }
}

// Rows y0..y1 - 1 of column x one at a time: a column shorter than a
// vector, and a vector in which some sum is not finite, so that the points
// before the failing one are written and it is not.
HWY_NOINLINE void ComputeRowsOneByOne(const TColumnRows& c, int x, int y0, int y1, const TStepRule& rule)
{
    for (int y = y0; y < y1; ++y) {
        TCell& n = NextGrid[x][y];
        if (c.Kind[y] == kKindPacemaker) {
            n.Phase = c.Next[y];
        } else {
            double sum = rule.Decay * Grid[x][y].Activator + static_cast<double>(c.Before[y]);
            for (int i = 0; i < c.After[y]; ++i)
                sum += 1.0;
            if (!std::isfinite(sum))
                throw EOverflow();
            n.Activator = sum;
            n.Phase =
                static_cast<std::uint8_t>(c.Next[y] | (c.Kind[y] == kKindFires && sum >= rule.Threshold ? 1 : 0));
        }
        if (rule.WriteGrid)
            Grid[x][y] = n;
    }
}

hn::Vec<DF> BytesToDoubles(const std::uint8_t* p)
{
    const DF df;
    const hn::Rebind<std::int32_t, DF> di;
    return hn::PromoteTo(df, hn::PromoteTo(di, hn::LoadU(hn::Rebind<std::uint8_t, DF>(), p)));
}

template <bool kWriteGrid>
void ComputeRows(const TColumnRows& c, int x, int rows, const TStepRule& rule)
{
    const DU du;
    const DF df;
    const hn::Rebind<std::uint8_t, DF> dq;
    const hn::Rebind<std::uint32_t, DU> du32;
    const int n = static_cast<int>(hn::Lanes(df));
    if (rows < n) {
        ComputeRowsOneByOne(c, x, 0, rows, rule);
        return;
    }
    const auto decay = hn::Set(df, rule.Decay);
    const auto threshold = hn::Set(df, rule.Threshold);
    const auto one = hn::Set(df, 1.0);
    const auto ordinaryKind = hn::Set(df, kKindOrdinary);
    const auto firesKind = hn::Set(df, kKindFires);
    const auto huge = hn::Set(df, HUGE_VAL);
    const auto fireBit = hn::Set(du, 1);
    TCell* g = Grid[x];
    TCell* next = NextGrid[x];

    // The last vector ends at the last row, overlapping the one before; it
    // reads its activators now, before the one before may write Grid.
    const int full = rows - rows % n;
    hn::Vec<DU> lastActivators, lastWords;
    hn::LoadInterleaved2(du, Words(g + rows - n), lastActivators, lastWords);

    int failing = -1;
    for (int y = 0;; y += n) {
        hn::Vec<DU> activatorBits, word;
        if (y < full)
            hn::LoadInterleaved2(du, Words(g + y), activatorBits, word);
        else if (y == full && full < rows)
            y = rows - n, activatorBits = lastActivators;
        else
            break;
        const auto own = hn::Mul(decay, hn::BitCast(df, activatorBits));
        auto sum = hn::Add(own, BytesToDoubles(c.Before + y));
        const auto after = BytesToDoubles(c.After + y);
        // At most 4 neighbours come after the point (one in its own column,
        // three in the next); 1.0 for each, 0.0 past them (see the top).
        for (int j = 1; j <= 4; ++j)
            sum = hn::Add(sum, hn::IfThenElseZero(hn::Ge(after, hn::Set(df, j)), one));

        const auto kind = BytesToDoubles(c.Kind + y);
        const auto ordinary = hn::Ge(kind, ordinaryKind);
        if (!hn::AllFalse(df, hn::AndNot(hn::Lt(hn::Abs(sum), huge), ordinary))) {
            failing = y < full ? y : full;
            break;
        }
        const auto fires = hn::And(hn::Eq(kind, firesKind), hn::Ge(sum, threshold));
        const auto phase = hn::Or(hn::PromoteTo(du, hn::PromoteTo(du32, hn::LoadU(dq, c.Next + y))),
                                  hn::IfThenElseZero(hn::RebindMask(du, fires), fireBit));
        auto activator = hn::BitCast(du, sum);
        if (!hn::AllTrue(df, ordinary)) {
            // A pacemaker keeps the activator that NextGrid holds for it.
            hn::Vec<DU> kept, keptWord;
            hn::LoadInterleaved2(du, Words(next + y), kept, keptWord);
            activator = hn::IfThenElse(hn::RebindMask(du, ordinary), activator, kept);
        }
        hn::StoreInterleaved2(activator, phase, du, Words(next + y));
        if (kWriteGrid)
            hn::StoreInterleaved2(activator, phase, du, Words(g + y));
        if (y == rows - n)
            break;
    }
    // Some sum is not finite: the rows before it are written one by one and it throws.
    if (failing >= 0)
        ComputeRowsOneByOne(c, x, failing, rows, rule);
}

void ComputeColumns(const TStepRule& rule)
{
    LastTarget = HWY_TARGET;
    TScratch& s = Scratch;
    const int columns = rule.LastX + 1;
    const int rows = rule.LastY + 1;
    auto at = [&](int x) -> TColumnRows& { return x < 0 || x >= columns ? s.Empty : s.Columns[x % kInFlight]; };
    // Each pass reads what an earlier one wrote a whole column before, so
    // that no load waits for a store that has just been issued: column x is
    // computed while x + 1 is classified and x + 3 counted.
    for (int x = 0; x < 3 && x < columns; ++x)
        CountExcited(at(x), s.Phase[x], rows, rule);
    ClassifyRows(at(-1), at(0), at(1), 0, rows, rule);
    for (int x = 0; x < columns; ++x) {
        if (x + 3 < columns)
            CountExcited(at(x + 3), s.Phase[x + 3], rows, rule);
        if (x + 1 < columns)
            ClassifyRows(at(x), at(x + 1), at(x + 2), x + 1, rows, rule);
        if (rule.WriteGrid)
            ComputeRows<true>(at(x), x, rows, rule);
        else
            ComputeRows<false>(at(x), x, rows, rule);
    }
}

bool SurveyGrid(int lastX, int lastY)
{
    LastTarget = HWY_TARGET;
    const DU du;
    const DF df;
    const hn::Rebind<std::uint8_t, DU> dq;
    const int n = static_cast<int>(hn::Lanes(du));
    const int rows = lastY + 1;
    bool finite = true;
    // x - x is +0.0 for a finite x and NaN otherwise; OR the bits together.
    auto bits = hn::Zero(du);
    for (int x = 0; x <= lastX; ++x) {
        const TCell* g = Grid[x];
        std::uint8_t* phase = Scratch.Phase[x];
        if (rows < n) {
            for (int y = 0; y < rows; ++y) {
                phase[y] = g[y].Phase;
                finite = finite && std::isfinite(g[y].Activator);
            }
            continue;
        }
        for (int y = 0;; y += n) {
            if (y > rows - n)
                y = rows - n;  // the last vector overlaps the one before
            hn::Vec<DU> activatorBits, word;
            hn::LoadInterleaved2(du, Words(g + y), activatorBits, word);
            const auto a = hn::BitCast(df, activatorBits);
            bits = hn::Or(bits, hn::BitCast(du, hn::Sub(a, a)));
            hn::StoreU(hn::TruncateTo(dq, word), dq, phase + y);
            if (y == rows - n)
                break;
        }
    }
    return finite && hn::AllTrue(du, bits == hn::Zero(du));
}

}  // namespace HWY_NAMESPACE
}  // namespace wr_step
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace wr_step {

TScratch Scratch;
std::int64_t LastTarget;

HWY_EXPORT(ComputeColumns);
HWY_EXPORT(SurveyGrid);

void CallComputeColumns(const TStepRule& rule) { HWY_DYNAMIC_DISPATCH(ComputeColumns)(rule); }
bool CallSurveyGrid(int lastX, int lastY) { return HWY_DYNAMIC_DISPATCH(SurveyGrid)(lastX, lastY); }

}  // namespace wr_step
#endif
