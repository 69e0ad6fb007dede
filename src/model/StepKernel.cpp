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
//
// On the 128-bit instruction sets (SSSE3, SSE4, WASM SIMD128) the byte pass
// packs what a row needs into an 8-byte record (StepScratch.h), so that the
// double pass converts nothing: two rows' records are one vector, and each
// operand of a lane comes from its own record with a byte shuffle or an AND.
// k, 0..4, is stored as the two high bytes of the double (the rest of them is
// zero); the four additions after the point take 1.0 where the record's byte
// for it is 0xFF and 0.0 where it is 0; the next phase is one of two bytes,
// picked by the comparison with the threshold. A pacemaker's k is a NaN,
// which marks the lane as one whose sum is not kept. The wider sets (AVX2,
// AVX-512) convert the byte counts to doubles instead, a whole vector of them
// at a time; the scalar one has no vector of bytes to shuffle.
//
// When Grid is written as the columns are computed (see Medium.cpp) no sum
// can fail, and the double pass does not look for one.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "StepKernel.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "Medium.h"
#include "StepKernel.h"
#include "StepScratch.h"

#include <bit>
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

// The pacemaker periods of column x, readable a whole vector past its last
// row: the grid's last column is copied, as a vector there would run past
// the end of the table.
template <int kLanes>
const std::uint8_t* PeriodsOf(TColumnRows& cur, int x, int rows)
{
    if (x < GridCapacity - 1)
        return Pacemakers[x];
    std::memcpy(cur.Pace, Pacemakers[x], static_cast<std::size_t>(rows));
    std::memset(cur.Pace + rows, 0, kLanes);
    return cur.Pace;
}

// What the byte pass hands over for one row, for the rows that are done one
// at a time.
struct TRowPlan {
    bool Pacemaker;
    double Before;       // k
    int After;           // m
    std::uint8_t Next;   // the next phase (of an ordinary point: while its sum is below the threshold)
    std::uint8_t Fired;  // the next phase of an ordinary point whose sum reaches the threshold
};

// Rows y0..y1 - 1 of column x one at a time: a column shorter than a
// vector, and a vector in which some sum is not finite, so that the points
// before the failing one are written and it is not.
template <class TPlanOf>
HWY_NOINLINE void ComputeRowsOneByOne(TPlanOf planOf, int x, int y0, int y1, const TStepRule& rule)
{
    for (int y = y0; y < y1; ++y) {
        const TRowPlan p = planOf(y);
        TCell& n = NextGrid[x][y];
        if (p.Pacemaker) {
            n.Phase = p.Next;
        } else {
            double sum = rule.Decay * Grid[x][y].Activator + p.Before;
            for (int i = 0; i < p.After; ++i)
                sum += 1.0;
            if (!std::isfinite(sum))
                throw EOverflow();
            n.Activator = sum;
            n.Phase = sum >= rule.Threshold ? p.Fired : p.Next;
        }
        if (rule.WriteGrid)
            Grid[x][y] = n;
    }
}

// The rule's phases as vectors of bytes, made once per column: built inside
// the loop they are loaded again for every vector, as the stores there might
// have changed the rule.
template <class D8>
struct TByteRule {
    hn::Vec<D8> Zero, One, AdvanceBelow, Restart, CanFire;
    TByteRule(D8 d8, const TStepRule& rule)
        : Zero(hn::Zero(d8)), One(hn::Set(d8, 1)), AdvanceBelow(hn::Set(d8, rule.AdvanceBelow)),
          Restart(hn::Set(d8, rule.RestartPhase)), CanFire(hn::Set(d8, rule.RestCanFire ? 0xFF : 0))
    {
    }
};

// The next phase of each row of a vector (of an ordinary point: while its
// sum is below the threshold), whether it is ordinary, and 0xFF where it may
// fire (an ordinary point at rest, when the cycle is not empty), on bytes.
template <class D8, class V = hn::Vec<D8>>
void NextPhases(D8 d8, V f, V period, const TByteRule<D8>& r, V& next, V& ordinary, V& fires)
{
    ordinary = hn::VecFromMask(d8, period == r.Zero);
    // 1 <= f < cycle: f + 1 (wrapping at 256). f = cycle: 0, by a restart
    // phase that is 0 when the cycle is no phase at all, where a point at
    // rest that does not fire stays at 0 anyway. Beyond the cycle no rule
    // applies and the point keeps its phase, f + 1 - 1.
    const auto stays = hn::VecFromMask(d8, hn::SaturatedSub(r.AdvanceBelow, hn::Sub(f, r.One)) == r.Zero);
    const auto ordinaryNext = hn::AndNot(hn::VecFromMask(d8, f == r.Restart), hn::Add(hn::Add(f, r.One), stays));
    // A pacemaker moves on while f + 1 is below its period (f = 255 never is).
    const auto f1 = hn::SaturatedAdd(f, r.One);
    const auto pacemakerNext = hn::AndNot(hn::VecFromMask(d8, hn::SaturatedSub(period, f1) == r.Zero), f1);
    fires = hn::And(hn::And(ordinary, hn::VecFromMask(d8, f == r.Zero)), r.CanFire);
    next = hn::IfThenElse(hn::MaskFromVec(ordinary), ordinaryNext, pacemakerNext);
}

#if HWY_TARGET == HWY_WASM || HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3

using D16 = hn::Full128<std::uint8_t>;
using DU2 = hn::Full128<std::uint64_t>;
using DF2 = hn::Full128<double>;

// Bytes of a table at the given indices, 0 where an index has its top bit set.
template <class V, class VI>
HWY_INLINE VI LookupOr0(V bytes, VI indices)
{
#if HWY_TARGET == HWY_WASM
    return hn::TableLookupBytes(bytes, indices);  // gives 0 for any index past the table
#else
    return hn::TableLookupBytesOr0(bytes, indices);
#endif
}

// The two high bytes of 0.0 .. 4.0 (the rest of them is zero); a pacemaker's
// index 8 gives all ones.
alignas(16) constexpr std::uint8_t kBeforeLow[16] = {0x00, 0xF0, 0x00, 0x08, 0x10, 0, 0, 0,
                                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
alignas(16) constexpr std::uint8_t kBeforeHigh[16] = {0x00, 0x3F, 0x40, 0x40, 0x40, 0, 0, 0,
                                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
static_assert(kRecordBefore == 6, "k fills the two high bytes of a lane");

// The records of column x: its neighbour counts and next phases, on bytes,
// 16 rows at a time, turned from 8 vectors of a field into 8 vectors of two
// records each.
void ClassifyColumn(const TColumnRows& prev, TColumnRows& cur, const TColumnRows& next, int x, int rows,
                    const TStepRule& rule)
{
    const D16 d8;
    const hn::Repartition<std::int8_t, D16> di8;
    const hn::Repartition<std::uint16_t, D16> d16;
    const hn::Repartition<std::uint32_t, D16> d32;
    const std::uint8_t* phase = Scratch.Phase[x];
    const std::uint8_t* periods = PeriodsOf<16>(cur, x, rows);
    const TByteRule<D16> byteRule(d8, rule);
    const auto pacemakerIndex = hn::Set(d8, 8);
    const auto beforeLow = hn::Load(d8, kBeforeLow);
    const auto beforeHigh = hn::Load(d8, kBeforeHigh);
    const auto zero = hn::Zero(di8);
    const auto one = hn::Set(di8, 1);
    const auto two = hn::Set(di8, 2);
    const auto three = hn::Set(di8, 3);
    auto anyPeriod = hn::Zero(d8);
    for (int y = 0; y < rows; y += 16) {
        const auto f = hn::LoadU(d8, phase + y);
        auto period = hn::LoadU(d8, periods + y);
        if (y + 16 > rows)  // rows past the column are not its pacemakers
            period = hn::IfThenElseZero(hn::FirstN(d8, static_cast<std::size_t>(rows - y)), period);
        anyPeriod = hn::Or(anyPeriod, period);
        // The block is visited column by column, each top to bottom.
        const auto before = hn::Add(hn::LoadU(d8, prev.Triple + y), hn::LoadU(d8, cur.Excited + y));
        const auto after = hn::BitCast(di8, hn::Add(hn::LoadU(d8, cur.Excited + y + 2), hn::LoadU(d8, next.Triple + y)));
        hn::Vec<D16> n, ordinary, fires;
        NextPhases(d8, f, period, byteRule, n, ordinary, fires);
        const auto fired = hn::Sub(n, fires);  // a point that fires is at rest: 0 + 1
        // Counts are 0..4: signed comparisons, which every instruction set has.
        const auto after1 = hn::BitCast(d8, hn::VecFromMask(di8, after > zero));
        const auto after2 = hn::BitCast(d8, hn::VecFromMask(di8, after > one));
        const auto after3 = hn::BitCast(d8, hn::VecFromMask(di8, after > two));
        const auto after4 = hn::BitCast(d8, hn::VecFromMask(di8, after > three));
        const auto index = hn::Or(before, hn::AndNot(ordinary, pacemakerIndex));  // k <= 4
        const auto low = hn::TableLookupBytes(beforeLow, index);
        const auto high = hn::TableLookupBytes(beforeHigh, index);

        // Byte pairs, then groups of four, then records.
        const auto nl = hn::BitCast(d16, hn::InterleaveLower(d8, n, fired));
        const auto nu = hn::BitCast(d16, hn::InterleaveUpper(d8, n, fired));
        const auto al = hn::BitCast(d16, hn::InterleaveLower(d8, after1, after2));
        const auto au = hn::BitCast(d16, hn::InterleaveUpper(d8, after1, after2));
        const auto bl = hn::BitCast(d16, hn::InterleaveLower(d8, after3, after4));
        const auto bu = hn::BitCast(d16, hn::InterleaveUpper(d8, after3, after4));
        const auto kl = hn::BitCast(d16, hn::InterleaveLower(d8, low, high));
        const auto ku = hn::BitCast(d16, hn::InterleaveUpper(d8, low, high));
        const auto p0 = hn::BitCast(d32, hn::InterleaveLower(d16, nl, al));  // rows 0..3, bytes 0..3
        const auto p1 = hn::BitCast(d32, hn::InterleaveUpper(d16, nl, al));  // rows 4..7
        const auto p2 = hn::BitCast(d32, hn::InterleaveLower(d16, nu, au));  // rows 8..11
        const auto p3 = hn::BitCast(d32, hn::InterleaveUpper(d16, nu, au));  // rows 12..15
        const auto q0 = hn::BitCast(d32, hn::InterleaveLower(d16, bl, kl));  // rows 0..3, bytes 4..7
        const auto q1 = hn::BitCast(d32, hn::InterleaveUpper(d16, bl, kl));
        const auto q2 = hn::BitCast(d32, hn::InterleaveLower(d16, bu, ku));
        const auto q3 = hn::BitCast(d32, hn::InterleaveUpper(d16, bu, ku));
        std::uint8_t* r = cur.Records + kRecordBytes * y;
        hn::StoreU(hn::BitCast(d8, hn::InterleaveLower(d32, p0, q0)), d8, r);
        hn::StoreU(hn::BitCast(d8, hn::InterleaveUpper(d32, p0, q0)), d8, r + 16);
        hn::StoreU(hn::BitCast(d8, hn::InterleaveLower(d32, p1, q1)), d8, r + 32);
        hn::StoreU(hn::BitCast(d8, hn::InterleaveUpper(d32, p1, q1)), d8, r + 48);
        hn::StoreU(hn::BitCast(d8, hn::InterleaveLower(d32, p2, q2)), d8, r + 64);
        hn::StoreU(hn::BitCast(d8, hn::InterleaveUpper(d32, p2, q2)), d8, r + 80);
        hn::StoreU(hn::BitCast(d8, hn::InterleaveLower(d32, p3, q3)), d8, r + 96);
        hn::StoreU(hn::BitCast(d8, hn::InterleaveUpper(d32, p3, q3)), d8, r + 112);
    }
    cur.HasPacemaker = !hn::AllTrue(d8, anyPeriod == hn::Zero(d8));
}

TRowPlan RecordPlan(const TColumnRows& c, int y)
{
    const std::uint8_t* r = c.Records + kRecordBytes * y;
    std::uint64_t before = 0;
    std::memcpy(reinterpret_cast<std::uint8_t*>(&before) + kRecordBefore, r + kRecordBefore, 2);
    int after = 0;
    for (int j = 0; j < 4; ++j)
        after += r[kRecordAfter + j] != 0;
    return {r[kRecordBefore + 1] == 0xFF, std::bit_cast<double>(before), after, r[kRecordNext], r[kRecordNextIfFires]};
}

// Two rows' records give a lane's operands: k is the top two bytes of its
// record as they stand; the ith 1.0 after the point is byte i of the
// ones-after bytes spread over the lane, ANDed with 1.0; the phase is byte 0
// or byte 1 of the record, as the sum reaches the threshold.
alignas(16) constexpr std::uint8_t kAfterSpread[4][16] = {
    {2, 2, 2, 2, 2, 2, 2, 2, 10, 10, 10, 10, 10, 10, 10, 10},
    {3, 3, 3, 3, 3, 3, 3, 3, 11, 11, 11, 11, 11, 11, 11, 11},
    {4, 4, 4, 4, 4, 4, 4, 4, 12, 12, 12, 12, 12, 12, 12, 12},
    {5, 5, 5, 5, 5, 5, 5, 5, 13, 13, 13, 13, 13, 13, 13, 13},
};
alignas(16) constexpr std::uint8_t kPhasePick[16] = {0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                                     8, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
static_assert(kRecordAfter == 2 && kRecordNext == 0 && kRecordNextIfFires == 1);

template <bool kWriteGrid, bool kPacemakers>
void ComputeRecords(const TColumnRows& c, int x, int rows, const TStepRule& rule)
{
    const D16 d8;
    const DU2 du;
    const DF2 df;
    auto planOf = [&c](int y) { return RecordPlan(c, y); };
    if (rows < 2) {
        ComputeRowsOneByOne(planOf, x, 0, rows, rule);
        return;
    }
    const auto decay = hn::Set(df, rule.Decay);
    const auto threshold = hn::Set(df, rule.Threshold);
    const auto huge = hn::Set(df, HUGE_VAL);
    const auto beforeBits = hn::Set(du, 0xFFFF000000000000ull);
    const auto one = hn::BitCast(du, hn::Set(df, 1.0));
    const auto spread1 = hn::Load(d8, kAfterSpread[0]);
    const auto spread2 = hn::Load(d8, kAfterSpread[1]);
    const auto spread3 = hn::Load(d8, kAfterSpread[2]);
    const auto spread4 = hn::Load(d8, kAfterSpread[3]);
    const auto phasePick = hn::Load(d8, kPhasePick);
    TCell* g = Grid[x];
    TCell* next = NextGrid[x];
    const std::uint8_t* records = c.Records;

    auto activatorsAt = [g](int y) HWY_ATTR {
        return hn::InterleaveLower(DU2(), hn::LoadU(DU2(), Words(g + y)), hn::LoadU(DU2(), Words(g + y + 1)));
    };
    // Rows y and y + 1; false when some sum there is not finite (only looked for when Grid is not written).
    auto pair = [&](int y, hn::Vec<DU2> activatorBits) HWY_ATTR {
        const auto record = hn::LoadU(d8, records + kRecordBytes * y);
        const auto bits = hn::BitCast(du, record);
        const auto before = hn::BitCast(df, hn::And(bits, beforeBits));
        auto sum = hn::Add(hn::Mul(decay, hn::BitCast(df, activatorBits)), before);
        // 1.0 for each of the m neighbours after the point, 0.0 past them (see the top).
        sum = hn::Add(sum, hn::BitCast(df, hn::And(hn::BitCast(du, hn::TableLookupBytes(record, spread1)), one)));
        sum = hn::Add(sum, hn::BitCast(df, hn::And(hn::BitCast(du, hn::TableLookupBytes(record, spread2)), one)));
        sum = hn::Add(sum, hn::BitCast(df, hn::And(hn::BitCast(du, hn::TableLookupBytes(record, spread3)), one)));
        sum = hn::Add(sum, hn::BitCast(df, hn::And(hn::BitCast(du, hn::TableLookupBytes(record, spread4)), one)));

        // A pacemaker's k is a NaN: its sum is one too, and is not kept.
        const auto ordinary = hn::Eq(before, before);
        if (!kWriteGrid) {
            const auto finite = hn::Lt(hn::Abs(sum), huge);
            if (kPacemakers ? !hn::AllFalse(df, hn::AndNot(finite, ordinary)) : !hn::AllTrue(df, finite))
                return false;
        }
        // The ordinary points whose sum reaches the threshold take byte 1.
        const auto reached = hn::BitCast(d8, hn::VecFromMask(df, hn::Ge(sum, threshold)));
        const auto phase = hn::BitCast(du, LookupOr0(record, hn::Sub(phasePick, reached)));
        auto activator = hn::BitCast(du, sum);
        if (kPacemakers) {
            // A pacemaker keeps the activator that NextGrid holds for it.
            const auto kept =
                hn::InterleaveLower(du, hn::LoadU(du, Words(next + y)), hn::LoadU(du, Words(next + y + 1)));
            activator = hn::IfThenElse(hn::RebindMask(du, ordinary), activator, kept);
        }
        const auto first = hn::InterleaveLower(du, activator, phase);
        const auto second = hn::InterleaveUpper(du, activator, phase);
        hn::StoreU(first, du, Words(next + y));
        hn::StoreU(second, du, Words(next + y + 1));
        if (kWriteGrid) {
            hn::StoreU(first, du, Words(g + y));
            hn::StoreU(second, du, Words(g + y + 1));
        }
        return true;
    };

    // With an odd number of rows the last pair ends at the last row,
    // overlapping the one before; it reads its activators now, before the
    // one before may write Grid.
    const int full = rows & ~1;
    const auto lastActivators = activatorsAt(rows - 2);
    int failing = -1;
    int y = 0;
    // Two pairs at a time: the loop's own instructions (and the check for
    // interrupts that the browser adds to every loop) are shared by four rows.
    for (; y + 4 <= full; y += 4) {
        if (!pair(y, activatorsAt(y))) {
            failing = y;
            break;
        }
        if (!pair(y + 2, activatorsAt(y + 2))) {
            failing = y + 2;
            break;
        }
    }
    if (failing < 0 && y < full && !pair(y, activatorsAt(y)))
        failing = y;
    if (failing < 0 && full < rows && !pair(rows - 2, lastActivators))
        failing = full;
    // Some sum is not finite: the rows before it are written one by one and it throws.
    if (failing >= 0)
        ComputeRowsOneByOne(planOf, x, failing, rows, rule);
}

void ComputeColumn(const TColumnRows& c, int x, int rows, const TStepRule& rule)
{
    if (rule.WriteGrid)
        c.HasPacemaker ? ComputeRecords<true, true>(c, x, rows, rule) : ComputeRecords<true, false>(c, x, rows, rule);
    else
        c.HasPacemaker ? ComputeRecords<false, true>(c, x, rows, rule) : ComputeRecords<false, false>(c, x, rows, rule);
}

#else  // one vector of rows at a time, on doubles as wide as the instruction set has

// Neighbour counts, next phases and kinds of column x, on bytes.
void ClassifyColumn(const TColumnRows& prev, TColumnRows& cur, const TColumnRows& next, int x, int rows,
                    const TStepRule& rule)
{
    const D8 d8;
    const int n8 = static_cast<int>(hn::Lanes(d8));
    const std::uint8_t* phase = Scratch.Phase[x];
    const std::uint8_t* periods = PeriodsOf<kMaxByteLanes>(cur, x, rows);
    const TByteRule<D8> byteRule(d8, rule);
    const auto ordinaryKind = hn::Set(d8, kKindOrdinary);
    for (int y = 0; y < rows; y += n8) {
        const auto f = hn::LoadU(d8, phase + y);
        const auto period = hn::LoadU(d8, periods + y);
        // The block is visited column by column, each top to bottom.
        const auto before = hn::Add(hn::LoadU(d8, prev.Triple + y), hn::LoadU(d8, cur.Excited + y));
        const auto after = hn::Add(hn::LoadU(d8, cur.Excited + y + 2), hn::LoadU(d8, next.Triple + y));
        hn::Vec<D8> n, ordinary, fires;
        NextPhases(d8, f, period, byteRule, n, ordinary, fires);
        const auto kind = hn::Sub(hn::And(ordinary, ordinaryKind), fires);  // fires: 0xFF, -1
        hn::StoreU(before, d8, cur.Before + y);
        hn::StoreU(after, d8, cur.After + y);
        hn::StoreU(n, d8, cur.Next + y);
        hn::StoreU(kind, d8, cur.Kind + y);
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
    auto planOf = [&c](int y) {
        const bool fires = c.Kind[y] == kKindFires;
        return TRowPlan{c.Kind[y] == kKindPacemaker, static_cast<double>(c.Before[y]), c.After[y], c.Next[y],
                        static_cast<std::uint8_t>(c.Next[y] | (fires ? 1 : 0))};
    };
    if (rows < n) {
        ComputeRowsOneByOne(planOf, x, 0, rows, rule);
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
        ComputeRowsOneByOne(planOf, x, failing, rows, rule);
}

void ComputeColumn(const TColumnRows& c, int x, int rows, const TStepRule& rule)
{
    if (rule.WriteGrid)
        ComputeRows<true>(c, x, rows, rule);
    else
        ComputeRows<false>(c, x, rows, rule);
}

#endif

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
    ClassifyColumn(at(-1), at(0), at(1), 0, rows, rule);
    for (int x = 0; x < columns; ++x) {
        if (x + 3 < columns)
            CountExcited(at(x + 3), s.Phase[x + 3], rows, rule);
        if (x + 1 < columns)
            ClassifyColumn(at(x), at(x + 1), at(x + 2), x + 1, rows, rule);
        ComputeColumn(at(x), x, rows, rule);
    }
}

// A column shorter than a vector, cell by cell: its phases gathered, and
// whether its activators are all finite.
inline bool SurveyShortColumn(const TCell* g, std::uint8_t* phase, int rows)
{
    bool finite = true;
    for (int y = 0; y < rows; ++y) {
        phase[y] = g[y].Phase;
        finite = finite && std::isfinite(g[y].Activator);
    }
    return finite;
}

#if HWY_TARGET == HWY_WASM || HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3

// 16 cells at a time: the phases, byte 8 of each cell, gathered by
// interleaving the cells' upper halves, then pairs, quads and eights of them;
// the activators two at a time.
bool SurveyGrid(int lastX, int lastY)
{
    LastTarget = HWY_TARGET;
    const D16 d8;
    const hn::Repartition<std::uint16_t, D16> d16;
    const hn::Repartition<std::uint32_t, D16> d32;
    const DU2 du;
    const DF2 df;
    const int rows = lastY + 1;
    bool finite = true;
    // x - x is +0.0 for a finite x and NaN otherwise; OR the bits together.
    auto bits = hn::Zero(du);
    for (int x = 0; x <= lastX; ++x) {
        const TCell* g = Grid[x];
        std::uint8_t* phase = Scratch.Phase[x];
        if (rows < 16) {
            finite = SurveyShortColumn(g, phase, rows) && finite;
            continue;
        }
        for (int y = 0;; y += 16) {
            if (y > rows - 16)
                y = rows - 16;  // the last block overlaps the one before
            const std::uint64_t* w = Words(g + y);
            hn::Vec<D16> pairs[8];
            for (int i = 0; i < 8; ++i) {
                const auto c0 = hn::LoadU(du, w + 4 * i);
                const auto c1 = hn::LoadU(du, w + 4 * i + 2);
                const auto a = hn::BitCast(df, hn::InterleaveLower(du, c0, c1));
                bits = hn::Or(bits, hn::BitCast(du, hn::Sub(a, a)));
                pairs[i] = hn::InterleaveUpper(d8, hn::BitCast(d8, c0), hn::BitCast(d8, c1));
            }
            hn::Vec<decltype(d32)> quads[4];
            for (int i = 0; i < 4; ++i)
                quads[i] = hn::BitCast(d32, hn::InterleaveLower(d16, hn::BitCast(d16, pairs[2 * i]),
                                                                hn::BitCast(d16, pairs[2 * i + 1])));
            const auto eights0 = hn::BitCast(du, hn::InterleaveLower(d32, quads[0], quads[1]));
            const auto eights1 = hn::BitCast(du, hn::InterleaveLower(d32, quads[2], quads[3]));
            hn::StoreU(hn::BitCast(d8, hn::InterleaveLower(du, eights0, eights1)), d8, phase + y);
            if (y == rows - 16)
                break;
        }
    }
    return finite && hn::AllTrue(du, bits == hn::Zero(du));
}

#else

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
            finite = SurveyShortColumn(g, phase, rows) && finite;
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

#endif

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
