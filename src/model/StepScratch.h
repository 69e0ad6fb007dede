// The working storage of the step's inner passes and the byte codes they
// hand each other. Nothing here depends on the instruction set, so it is
// declared once, outside the per-target code of StepKernel.cpp.
#pragma once

#include "Medium.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace wr_step {

// A cell read as two 64-bit words has its phase in the lowest byte of the second.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(TCell) == 16 && offsetof(TCell, Phase) == 8);

// Room for a column of rows plus the widest byte vector read past its end.
constexpr int kMaxByteLanes = 64;
constexpr int kRows = GridCapacity + 2 * kMaxByteLanes + 3;

// What a point does in the step, as the byte pass classifies it (Kind below).
// The byte pass builds a kind from kKindOrdinary for an ordinary point, plus
// 1 for one at rest that fires when its sum reaches the threshold; a
// pacemaker gets neither. The double pass reads the kinds widened to doubles:
// a point is ordinary when its kind is at least kKindOrdinary, and only
// kKindFires may fire.
constexpr std::uint8_t kKindPacemaker = 0;  // its next phase is Next; no sum
constexpr std::uint8_t kKindOrdinary = 2;   // a sum; its next phase is Next
constexpr std::uint8_t kKindFires = 3;      // a sum; Next, plus 1 when the sum reaches the threshold
static_assert(kKindPacemaker == 0, "a pacemaker's kind is what a select leaves as zero");
static_assert(kKindPacemaker < kKindOrdinary && kKindFires == kKindOrdinary + 1,
              "ordinary points are told by kind >= kKindOrdinary");

// The 128-bit instruction sets (SSSE3, SSE4, WASM SIMD128) hand the double
// pass one 8-byte record per row instead of Before, After, Next and Kind: the
// double pass reads two rows' records as one vector and builds each operand
// of a lane with one byte shuffle (or one AND) from its own record.
constexpr int kRecordBytes = 8;
constexpr int kRecordNext = 0;         // next phase, unless it fires
constexpr int kRecordNextIfFires = 1;  // next phase when the sum reaches the threshold
constexpr int kRecordAfter = 2;        // 2..5: 0xFF when m > 0, 1, 2, 3 (else 0)
constexpr int kRecordBefore = 6;       // 6, 7: the two high bytes of k as a double,
                                       // all ones (a NaN) for a pacemaker

// One column on its way through the passes. Excited is shifted down by one
// row (index y + 1 holds row y) so that rows -1 and MaxY + 1 read as 0.
// Before to Kind are what the byte pass hands to the double pass, or Records
// on the 128-bit instruction sets.
struct TColumnRows {
    alignas(64) std::uint8_t Excited[kRows];  // 1 when row y - 1 is excited
    alignas(64) std::uint8_t Triple[kRows];   // excited among rows y - 1, y, y + 1 (index y)
    alignas(64) std::uint8_t Pace[kRows];     // the pacemaker periods of the grid's last column
    alignas(64) std::uint8_t Before[kRows];   // k: excited neighbours visited before the point
    alignas(64) std::uint8_t After[kRows];    // m: excited neighbours visited after it
    alignas(64) std::uint8_t Next[kRows];     // next phase, unless it fires
    alignas(64) std::uint8_t Kind[kRows];     // kKindPacemaker, kKindOrdinary or kKindFires
    alignas(64) std::uint8_t Records[kRecordBytes * kRows];
    bool HasPacemaker;                        // some row of the column is a pacemaker (Records only)
};

// The passes run a few columns apart (see ComputeColumns): a column is held
// from its excited rows being counted until it is computed.
constexpr int kInFlight = 4;
struct TScratch {
    alignas(64) std::uint8_t Phase[GridCapacity][kRows];  // the phases of Grid, as bytes
    TColumnRows Columns[kInFlight];
    TColumnRows Empty;  // the columns beyond either edge: nothing excited
};

extern TScratch Scratch;

}  // namespace wr_step
