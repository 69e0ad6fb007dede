/*
 * Drives StepMedium by writing the process-wide medium (Grid, Pacemakers, the bounds and the
 * parameters) directly, stepping, and checking the phases and activators left in Grid and
 * NextGrid. The first group of tests uses small hand-computed patterns whose activators are sums
 * of halves, so exact comparison is sound. StepDifferential then runs random states through
 * ReferenceStep and through each available instruction set, starting all of them from the same
 * saved state. The last group checks with AllocationCount that stepping stays off the heap.
 * Because the state is global, a test has to reset the medium before it builds a new scene, and
 * parameters must be changed after that reset, which puts the defaults back.
 */
#include "Medium.h"
#include "reference_step.h"
#include "StepTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

class Step : public ::testing::Test {
protected:
    // The medium outlives each test, so without this reset a test would start from the cells,
    // bounds and parameters the previous one left behind.
    void SetUp() override { ResetMedium(); }

    // Writes phase 1 straight into Grid, leaving the activators alone. The points are not checked
    // against the bounds, so they have to lie inside the arrays.
    static void Excite(std::initializer_list<std::pair<int, int>> points)
    {
        for (auto [x, y] : points)
            Grid[x][y].Phase = 1;
    }
    // Counts over the medium in use, both bounds included: with MaxX = MaxY = 50 that is 51 * 51 =
    // 2601 points. It indexes Grid with MaxX and MaxY as they stand, so it must not be called
    // while they exceed the grid's capacity.
    static int CountPhase(int phase)
    {
        int n = 0;
        for (int x = 0; x <= MaxX; ++x)
            for (int y = 0; y <= MaxY; ++y)
                n += Grid[x][y].Phase == phase;
        return n;
    }
};

TEST_F(Step, RestingMediumOnlyCountsTheStep)
{
    StepMedium();
    EXPECT_EQ(StepCount, 1);
    EXPECT_EQ(CountPhase(0), 51 * 51);
    for (int x = 0; x <= MaxX; ++x)
        for (int y = 0; y <= MaxY; ++y)
            ASSERT_EQ(Grid[x][y].Activator, 0.0);
}

TEST_F(Step, SinglePointRunsItsCycleAndExcitesNobody)
{
    Excite({{25, 25}});
    // Activator of a neighbour after each step: half its old value, plus 1 while the centre was in
    // phase 1 to 3 before the step. This gives 1, 0.5 + 1 = 1.5 and 0.75 + 1 = 1.75, then plain
    // halving. The sum stays under the threshold, so no neighbour is excited.
    const double neighbour[] = {1.0, 1.5, 1.75, 0.875, 0.4375, 0.21875};
    // The centre starts at 1, passes its refractory phases up to 7 and returns to rest, where it
    // stays.
    const int phase[] = {2, 3, 4, 5, 6, 7, 0, 0, 0};
    for (int i = 0; i < 9; ++i) {
        StepMedium();
        EXPECT_EQ(Grid[25][25].Phase, phase[i]) << "step " << i + 1;
        EXPECT_EQ(Grid[25][25].Activator, 0.0);
        if (i < 6) {
            for (auto [dx, dy] : {std::pair{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}})
                EXPECT_EQ(Grid[25 + dx][25 + dy].Activator, neighbour[i]) << "step " << i + 1;
        }
        // The comparison counts as 1 while the centre is away from rest, so this also proves that
        // no other point has left phase 0.
        EXPECT_EQ(CountPhase(0), 51 * 51 - (phase[i] != 0)) << "step " << i + 1;
    }
}

TEST_F(Step, ThreeInARowExciteTheirCommonNeighbours)
{
    // The points above and below the middle one touch all three excited points and reach 3.0,
    // which excites them. The four diagonal points touch two and stay at rest with 2.0.
    Excite({{24, 25}, {25, 25}, {26, 25}});
    StepMedium();
    EXPECT_EQ(CountPhase(1), 2);
    for (auto [x, y] : {std::pair{25, 24}, {25, 26}}) {
        EXPECT_EQ(Grid[x][y].Phase, 1);
        EXPECT_EQ(Grid[x][y].Activator, 3.0);
    }
    EXPECT_EQ(CountPhase(2), 3);
    for (auto [x, y] : {std::pair{24, 24}, {26, 24}, {24, 26}, {26, 26}}) {
        EXPECT_EQ(Grid[x][y].Phase, 0);
        EXPECT_EQ(Grid[x][y].Activator, 2.0);
    }
    EXPECT_EQ(Grid[23][25].Activator, 1.0);
    EXPECT_EQ(Grid[27][25].Activator, 1.0);

    StepMedium();
    // Each diagonal point keeps 2.0 * 0.5 = 1 and now has three excited neighbours: two of the
    // original row, in phase 2, and the one excited by the previous step. That makes 4.0.
    for (auto [x, y] : {std::pair{24, 24}, {26, 24}, {24, 26}, {26, 26}}) {
        EXPECT_EQ(Grid[x][y].Phase, 1);
        EXPECT_EQ(Grid[x][y].Activator, 4.0);
    }
}

TEST_F(Step, BlockIsCutAtEdgesAndCorners)
{
    struct Case {
        int maxY;
        std::vector<std::pair<int, int>> excited;
        std::pair<int, int> target;
    };
    // Each target sits on a border and has exactly three excited neighbours inside the medium. The
    // row with maxY 30 puts the border well inside the array, where cells beyond it really exist.
    const Case cases[] = {
        {50, {{0, 1}, {1, 0}, {1, 1}}, {0, 0}},
        {50, {{24, 50}, {26, 50}, {25, 49}}, {25, 50}},
        {30, {{24, 30}, {26, 30}, {25, 29}}, {25, 30}},
        {50, {{50, 24}, {50, 26}, {49, 25}}, {50, 25}},
    };
    for (const Case& c : cases) {
        // The cases share one global medium, so the excited points of the previous case must be
        // cleared before MaxY is set for this one.
        ResetMedium();
        MaxY = c.maxY;
        for (auto [x, y] : c.excited)
            Grid[x][y].Phase = 1;
        // Rows beyond MaxY are not in the medium: an excited point there must not count.
        Grid[c.target.first][c.maxY + 1].Phase = 1;
        StepMedium();
        EXPECT_EQ(Grid[c.target.first][c.target.second].Phase, 1) << c.target.first << "," << c.target.second;
        // Exactly 3.0 matters here: for the two targets on the last row, counting the excited
        // point just beyond MaxY would give 4.0 and still pass the phase check.
        EXPECT_EQ(Grid[c.target.first][c.target.second].Activator, 3.0);
    }
}

TEST_F(Step, LonePacemakerCyclesWithoutExcitingItsNeighbours)
{
    Pacemakers[25][25] = 7;
    const int phase[] = {1, 2, 3, 4, 5, 6, 0, 1, 2};
    // The sums use phases from before the step. The first step therefore adds nothing, as the
    // pacemaker was still at 0, and the count starts with the second. In the ninth step the next
    // cycle begins: 0.109375 * 0.5 + 1 = 1.0546875.
    const double neighbour[] = {0.0, 1.0, 1.5, 1.75, 0.875, 0.4375, 0.21875, 0.109375, 1.0546875};
    for (int i = 0; i < 9; ++i) {
        StepMedium();
        EXPECT_EQ(Grid[25][25].Phase, phase[i]);
        EXPECT_EQ(Grid[24][26].Activator, neighbour[i]);
        EXPECT_EQ(CountPhase(0), 51 * 51 - (phase[i] != 0));
    }
}

TEST_F(Step, SquareOfPacemakersExcitesItsSurroundings)
{
    for (auto [x, y] : {std::pair{25, 25}, {26, 25}, {25, 26}, {26, 26}})
        Pacemakers[x][y] = 7;
    // A side point touches two pacemakers, a diagonal one touches a single pacemaker. Sides go 0,
    // 2, then 2 * 0.5 + 2 = 3 and are excited in the third step.
    const std::pair<int, int> sides[] = {{25, 24}, {26, 24}, {24, 25}, {24, 26}, {27, 25}, {27, 26}, {25, 27}, {26, 27}};
    const std::pair<int, int> diagonals[] = {{24, 24}, {27, 24}, {24, 27}, {27, 27}};
    StepMedium();
    StepMedium();
    for (auto [x, y] : sides) {
        EXPECT_EQ(Grid[x][y].Activator, 2.0);
        EXPECT_EQ(Grid[x][y].Phase, 0);
    }
    StepMedium();
    for (auto [x, y] : sides) {
        EXPECT_EQ(Grid[x][y].Activator, 3.0);
        EXPECT_EQ(Grid[x][y].Phase, 1);
    }
    for (auto [x, y] : diagonals)
        EXPECT_EQ(Grid[x][y].Phase, 0);
    StepMedium();
    // The diagonals follow a step later: they held 1.5 after the third step, so 0.75 plus one
    // pacemaker still in phase 3 plus two freshly excited sides gives 3.75.
    for (auto [x, y] : diagonals) {
        EXPECT_EQ(Grid[x][y].Phase, 1);
        EXPECT_EQ(Grid[x][y].Activator, 3.75);
    }
}

TEST_F(Step, PacemakerPhaseWrapsAtItsPeriod)
{
    // The next phase is kept if it is below the period and becomes 0 otherwise. With period 1 it
    // is always 0, since 0 + 1 is not below 1; a phase of 9 with period 7 goes to 0 and then
    // counts 1, 2 as usual.
    Pacemakers[5][5] = 1;
    Pacemakers[9][9] = 7;
    Grid[9][9].Phase = 9;
    Pacemakers[20][20] = 255;
    Grid[20][20].Phase = 255;  // 255 + 1 is not below 255
    StepMedium();
    EXPECT_EQ(Grid[5][5].Phase, 0);
    EXPECT_EQ(Grid[9][9].Phase, 0);
    EXPECT_EQ(Grid[20][20].Phase, 0);
    StepMedium();
    EXPECT_EQ(Grid[5][5].Phase, 0);
    EXPECT_EQ(Grid[9][9].Phase, 1);
    StepMedium();
    EXPECT_EQ(Grid[9][9].Phase, 2);
}

TEST_F(Step, PacemakerKeepsTheActivatorOfItsLastOrdinaryStep)
{
    Grid[10][10].Activator = 4.0;
    StepMedium();
    EXPECT_EQ(Grid[10][10].Activator, 2.0);
    Pacemakers[10][10] = 5;
    Grid[10][10].Activator = 100.0;  // written between steps, replaced by the next step
    // The activator of a pacemaker is not computed, yet 100.0 must not survive: the step has to
    // bring back the 2.0 of the last ordinary step, and do so again over more than two full
    // periods of 5.
    for (int i = 0; i < 12; ++i) {
        StepMedium();
        ASSERT_EQ(Grid[10][10].Activator, 2.0);
    }
    Pacemakers[10][10] = 0;
    Grid[10][10].Phase = 0;
    // Once the pacemaker is removed, the ordinary sum carries on from the kept value: 2.0 * 0.5 =
    // 1.0.
    StepMedium();
    EXPECT_EQ(Grid[10][10].Activator, 1.0);
}

TEST_F(Step, ZeroThresholdExcitesEveryRestingPoint)
{
    // An activator equal to the threshold is enough to excite, so 0.0 against 0.0 starts every
    // resting point. The point in phase 5 is not at rest and simply moves on to 6, hence the one
    // missing from the count.
    Threshold = 0.0;
    Pacemakers[3][3] = 4;
    Grid[7][7].Phase = 5;
    StepMedium();
    EXPECT_EQ(CountPhase(1), 51 * 51 - 1);  // the pacemaker is at 1 by its own cycle
    EXPECT_EQ(Grid[3][3].Phase, 1);
    EXPECT_EQ(Grid[7][7].Phase, 6);
}

TEST_F(Step, EmptyOrExcitationlessCycles)
{
    // No excited phases and no refractory ones: nothing ever gets excited.
    ExcitationTime = 0;
    RefractoryTime = 0;
    // Every activator is above this threshold, so it is the cycle length of 0 alone that keeps the
    // points at rest.
    Threshold = -5.0;
    StepMedium();
    EXPECT_EQ(CountPhase(0), 51 * 51);

    // No excited phases: a pacemaker cycles but excites nobody.
    ResetMedium();
    ExcitationTime = 0;
    // A single wrongly counted neighbour would be enough to excite a point at this threshold.
    Threshold = 1.0;
    Pacemakers[25][25] = 3;
    Grid[10][10].Phase = 1;
    for (int i = 0; i < 6; ++i) {
        StepMedium();
        EXPECT_EQ(Grid[25][25].Phase, (i + 1) % 3);
        EXPECT_EQ(Grid[24][24].Activator, 0.0);
        EXPECT_EQ(Grid[11][11].Activator, 0.0);
    }
}

TEST_F(Step, PhaseBeyondTheCycleIsKept)
{
    Grid[10][10].Phase = 9;
    Grid[10][10].Activator = 2.0;
    Grid[11][10].Phase = 1;
    // Its activator is still computed: own term plus the excited neighbour
    // while that one is excited, then the own term alone.
    const double activator[] = {2.0, 2.0, 2.0, 1.0, 0.5, 0.25};
    // The point starts at 2.0, and 2.0 * 0.5 + 1 is 2.0 again for the three steps in which its
    // neighbour is excited. After that the value halves.
    for (double expected : activator) {
        StepMedium();
        EXPECT_EQ(Grid[10][10].Phase, 9);
        EXPECT_EQ(Grid[10][10].Activator, expected);
    }
    // Times lowered below phases that are set: those points stay where they are.
    ResetMedium();
    Grid[5][5].Phase = 6;
    RefractoryTime = 1;  // cycle of 4
    StepMedium();
    EXPECT_EQ(Grid[5][5].Phase, 6);
}

TEST_F(Step, PhaseWrapsAt256WhenTheCycleIsLonger)
{
    ExcitationTime = 200;
    RefractoryTime = 100;
    // The cycle is 300 long, so 256 is still a valid phase by the rule, but a phase is stored in 8
    // bits and 256 becomes 0.
    Grid[1][1].Phase = 255;
    StepMedium();
    EXPECT_EQ(Grid[1][1].Phase, 0);
}

TEST_F(Step, OverflowLeavesTheMediumAsItWas)
{
    ActivatorDecay = 2.0;
    Pacemakers[3][3] = 7;
    // Doubled by the decay this is 2e308, beyond the largest double of about 1.8e308. The point
    // lies in the middle of the scan, so there is finished work that must not reach Grid.
    Grid[20][30].Activator = 1e308;
    Grid[5][5].Phase = 1;
    const std::vector<TCell> before(&Grid[0][0], &Grid[0][0] + GridCapacity * GridCapacity);
    StepCount = 12;
    // A failed step changes neither Grid nor the count, so trying again must fail in the same way.
    // Points are taken with x in the outer loop and y in the inner one, which puts (20, 29) just
    // before the failing point.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(StepMedium(), EOverflow);
        EXPECT_EQ(StepCount, 12);
        for (int x = 0; x <= MaxX; ++x)
            for (int y = 0; y <= MaxY; ++y) {
                ASSERT_EQ(Grid[x][y].Phase, before[x * GridCapacity + y].Phase);
                ASSERT_EQ(Grid[x][y].Activator, before[x * GridCapacity + y].Activator);
            }
        EXPECT_EQ(Pacemakers[3][3], 7);
        // Points before the failing one were computed, the failing one was not.
        EXPECT_EQ(NextGrid[3][3].Phase, 1);
        EXPECT_EQ(NextGrid[20][29].Activator, 0.0);
        EXPECT_EQ(NextGrid[20][30].Activator, 0.0);
    }
    try {
        StepMedium();
        FAIL() << "no overflow";
    } catch (const EOverflow& e) {
        EXPECT_STREQ(e.what(), "Переполнение при операции с плавающей точкой");
    }
}

TEST_F(Step, NegativeAndOversizedBounds)
{
    // With a negative bound the medium is empty. The step still counts, but it reads and writes no
    // cell: the phase of 1 does not advance and NextGrid keeps its reset value.
    MaxX = -1;
    Grid[0][0].Phase = 1;
    StepMedium();
    EXPECT_EQ(StepCount, 1);
    EXPECT_EQ(Grid[0][0].Phase, 1);
    EXPECT_EQ(NextGrid[0][0].Phase, 0);

    // Bounds beyond the grids are held to their capacity.
    ResetMedium();
    MaxX = 900;
    MaxY = 600;
    Excite({{499, 500}, {500, 499}, {499, 499}});
    StepMedium();
    EXPECT_EQ(Grid[500][500].Phase, 1);
    EXPECT_EQ(Grid[500][500].Activator, 3.0);
}

// A non-finite activator already in Grid makes the sum of its point fail
// however small the decay; the points computed before it must not have
// reached Grid.
TEST_F(Step, NonFiniteActivatorInGridLeavesTheMediumAsItWas)
{
    const double values[] = {HUGE_VAL, -HUGE_VAL, std::nan("")};
    // A decay of 0 does not rescue the sum, because infinity times 0 is NaN.
    const double decays[] = {0.5, 0.0, -1.0};
    for (double value : values)
        for (double decay : decays) {
            ResetMedium();
            ActivatorDecay = decay;
            Excite({{5, 5}, {30, 40}});
            Grid[12][7].Activator = 3.5;
            Grid[20][30].Activator = value;
            // Beyond the medium in use, and at a pacemaker, it is never summed.
            Grid[3][MaxY + 1].Activator = value;
            Pacemakers[2][2] = 4;
            Grid[2][2].Activator = value;
            const std::vector<TCell> before(&Grid[0][0], &Grid[0][0] + GridCapacity * GridCapacity);
            StepCount = 3;
            EXPECT_THROW(StepMedium(), EOverflow) << value << " " << decay;
            EXPECT_EQ(StepCount, 3);
            // Compared as bytes, since a NaN is not equal to itself and would fail an ordinary
            // comparison even when untouched. The whole array is covered, including the cells
            // outside the medium.
            for (int x = 0; x < GridCapacity; ++x)
                for (int y = 0; y < GridCapacity; ++y)
                    ASSERT_EQ(std::memcmp(&Grid[x][y], &before[x * GridCapacity + y], sizeof(TCell)), 0)
                        << x << "," << y << " value " << value << " decay " << decay;
            // The points before the failing one were computed into NextGrid.
            EXPECT_EQ(NextGrid[5][5].Phase, 2);
            EXPECT_EQ(NextGrid[12][7].Activator, 3.5 * decay);
            EXPECT_EQ(NextGrid[20][29].Activator, 0.0);
            // This excited point comes after the failing one in the scan. Had it been computed,
            // its phase here would be 2.
            EXPECT_EQ(NextGrid[30][40].Phase, 0);
        }
}

// The step on every instruction set this processor can run, against the
// step written straight from the rule, on random states and parameters: both
// grids field by field (activators bit for bit), the step count and whether
// the step failed.
class StepDifferential : public ::testing::Test {
protected:
    // The chosen target is process-wide. Setting it here also covers a test body left early by a
    // failed ASSERT, which would otherwise leave its target in force for later tests.
    void TearDown() override { UseStepTarget(0); }
};

TEST_F(StepDifferential, EveryTargetMatchesTheReference)
{
    const std::vector<std::int64_t> targets = StepTargets();
    ASSERT_FALSE(targets.empty());
    std::string names;
    for (std::int64_t t : targets)
        names += std::string(" ") + StepTargetName(t);
    std::printf("[ targets  ]%s\n", names.c_str());
    RecordProperty("targets", names);

    // A fixed seed, so a failure reported by trial and step number can be run again.
    std::mt19937 rng(20261217);
    auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto pick = [&](auto const& table) { return table[uni(0, static_cast<int>(std::size(table)) - 1)]; };

    // Static because each array takes megabytes, too much for the stack.
    static TCell initialGrid[GridCapacity][GridCapacity], initialNext[GridCapacity][GridCapacity];
    static TCell savedGrid[GridCapacity][GridCapacity], savedNext[GridCapacity][GridCapacity];
    static TCell refGrid[GridCapacity][GridCapacity], refNext[GridCapacity][GridCapacity];

    // Activators are compared by bits, so 0.0 and -0.0 count as different and a NaN matches an
    // identical NaN. It stops at the first difference, and the caller's ASSERT adds the target,
    // trial and step.
    auto sameCells = [](const TCell (&a)[GridCapacity][GridCapacity], const TCell (&b)[GridCapacity][GridCapacity],
                        int x0, int x1, const char* what) {
        for (int x = x0; x <= x1; ++x)
            for (int y = 0; y < GridCapacity; ++y)
                if (a[x][y].Phase != b[x][y].Phase ||
                    std::bit_cast<std::uint64_t>(a[x][y].Activator) != std::bit_cast<std::uint64_t>(b[x][y].Activator)) {
                    ADD_FAILURE() << what << " differs at " << x << "," << y << ": phase " << int(a[x][y].Phase)
                                  << " vs " << int(b[x][y].Phase) << ", activator " << a[x][y].Activator << " vs "
                                  << b[x][y].Activator;
                    return false;
                }
        return true;
    };
    // Columns 0..last of both grids, all rows: the medium in use and what lies around it.
    auto copyColumns = [](TCell (&to)[GridCapacity][GridCapacity], const TCell (&from)[GridCapacity][GridCapacity],
                          int last) { std::memcpy(to, from, sizeof(TCell) * GridCapacity * (last + 1)); };

    // An empty medium, sizes just below, at and above powers of two, where loops over whole
    // vectors leave different remainders, and one size beyond the grids.
    const int sizes[] = {-1, 0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 50, 63, 64, 65, 66, 127, 128, 600};
    const double decays[] = {0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 0.25, 1.5};
    const double thresholds[] = {0.0, -0.0, 1.0, 2.0, 3.0, 8.0, -1.0, 2.5};
    // Negative and zero times, values around the 8-bit range of a phase, and values near the
    // 32-bit limits, whose sum with the other time may not fit in 32 bits.
    const std::int32_t oddTimes[] = {-3, 0, 255, 256, 300, INT32_MAX, INT32_MIN, INT32_MAX - 2};

    int overflows = 0, nonFiniteFailures = 0, fastSteps = 0;
    for (int trial = 0; trial < 48; ++trial) {
        ResetMedium();
        const bool big = trial == 0;
        MaxX = big ? 500 : uni(0, 3) == 0 ? pick(sizes) : uni(0, 40);
        MaxY = big ? 500 : uni(0, 3) == 0 ? pick(sizes) : uni(0, 40);
        ExcitationTime = uni(0, 4) == 0 ? pick(oddTimes) : uni(0, 6);
        RefractoryTime = uni(0, 4) == 0 ? pick(oddTimes) : uni(0, 8);
        Threshold = uni(0, 1) ? pick(thresholds) : real(-2.0, 9.0);
        ActivatorDecay = uni(0, 1) ? pick(decays) : real(-1.2, 1.2);
        // Trials 7, 15, 23 and so on grow; trials 3, 11, 19 and so on start with non-finite
        // values.
        const bool growing = trial % 8 == 7;    // sums grow until they overflow
        const bool nonFinite = trial % 8 == 3;  // inf or NaN already in Grid
        // Pacemakers in most columns, or in few (some instruction sets do
        // columns without one their own way), overflows and NaNs included.
        const int pacemakerOdds = trial % 4 >= 2 ? 400 : 10;
        // 1e308 * 1.7 is still finite and the next multiplication is not, so a seeded point can
        // pass one step and overflow in the following one.
        if (growing)
            ActivatorDecay = uni(0, 1) ? 1.7 : -1.7;
        // The medium in use plus one column beyond it, for example 41 when MaxX is 40. Columns up
        // to here are saved, restored and compared at each step; those after it are checked once,
        // at the end of the trial.
        const int last = std::clamp(MaxX + 1, 0, GridCapacity - 1);
        // Random around the medium in use; a plain pattern further out, which must survive.
        for (int x = last + 1; x < GridCapacity; ++x)
            for (int y = 0; y < GridCapacity; ++y) {
                Grid[x][y] = {x - 0.5 * y, static_cast<std::uint8_t>(x + 3 * y)};
                NextGrid[x][y] = {y - 0.25 * x, static_cast<std::uint8_t>(x * y)};
                Pacemakers[x][y] = static_cast<std::uint8_t>((x + y) % 11 == 0 ? y % 12 : 0);
            }
        for (int x = 0; x <= last; ++x)
            for (int y = 0; y < GridCapacity; ++y) {
                TCell& c = Grid[x][y];
                c.Phase = static_cast<std::uint8_t>(uni(0, 3) == 0 ? uni(0, 255) : uni(0, 9));
                c.Activator = uni(0, 3) == 0 ? -0.0 : real(-4.0, 12.0);
                if (growing && uni(0, 200) == 0)
                    c.Activator = uni(0, 1) ? 1e308 : -1e308;
                if (nonFinite && uni(0, 3000) == 0)
                    c.Activator = pick(std::array{HUGE_VAL, -HUGE_VAL, std::nan("")});
                Pacemakers[x][y] = static_cast<std::uint8_t>(uni(1, pacemakerOdds) == 1 ? uni(1, 12) : 0);
                NextGrid[x][y] = {real(-1.0, 1.0), static_cast<std::uint8_t>(uni(0, 255))};
            }
        const bool inUse = MaxX >= 0 && MaxY >= 0;
        // The random seeding above may miss a small medium altogether, so two values are placed
        // inside the bounds. The limit of 500 is needed because a bound can be 600.
        if (nonFinite && inUse)
            for (int i = 0; i < 2; ++i)
                Grid[uni(0, std::min(MaxX, 500))][uni(0, std::min(MaxY, 500))].Activator =
                    pick(std::array{HUGE_VAL, -HUGE_VAL, std::nan("")});
        std::memcpy(initialGrid, Grid, sizeof Grid);
        std::memcpy(initialNext, NextGrid, sizeof NextGrid);

        // The reference and every target start from the same saved cells and count. The last
        // target's result, already checked equal to the reference, is the start of the next step.
        for (int step = 0; step < (big ? 3 : 10); ++step) {
            copyColumns(savedGrid, Grid, last);
            copyColumns(savedNext, NextGrid, last);
            const std::int32_t count = StepCount;
            bool referenceThrew = false;
            try {
                ReferenceStep();
            } catch (const EOverflow&) {
                referenceThrew = true;
            }
            copyColumns(refGrid, Grid, last);
            copyColumns(refNext, NextGrid, last);
            const std::int32_t referenceCount = StepCount;

            for (std::int64_t target : targets) {
                // Columns after last are deliberately not restored, so a stray write there stays
                // in place for the check after the steps.
                copyColumns(Grid, savedGrid, last);
                copyColumns(NextGrid, savedNext, last);
                StepCount = count;
                UseStepTarget(target);
                bool threw = false;
                try {
                    StepMedium();
                } catch (const EOverflow&) {
                    threw = true;
                }
                const std::string where = std::string(StepTargetName(target)) + ", trial " + std::to_string(trial) +
                                          ", step " + std::to_string(step);
                if (inUse) {
                    ASSERT_EQ(LastStepTarget(), target) << where;
                }
                ASSERT_EQ(threw, referenceThrew) << where;
                ASSERT_EQ(StepCount, referenceCount) << where;
                ASSERT_TRUE(sameCells(Grid, refGrid, 0, last, "Grid")) << where;
                ASSERT_TRUE(sameCells(NextGrid, refNext, 0, last, "NextGrid")) << where;
            }
            fastSteps += !referenceThrew && inUse && std::fabs(ActivatorDecay) <= 1.0;
            // The failed step left Grid as it was, so further steps would only repeat the failure.
            if (referenceThrew) {
                ++overflows;
                nonFiniteFailures += nonFinite;
                break;
            }
        }
        // No step of any target wrote beyond the medium's next column.
        if (last + 1 < GridCapacity) {
            ASSERT_TRUE(sameCells(Grid, initialGrid, last + 1, GridCapacity - 1, "Grid beyond")) << trial;
            ASSERT_TRUE(sameCells(NextGrid, initialNext, last + 1, GridCapacity - 1, "NextGrid beyond")) << trial;
        }
    }
    // Failures in the non-finite trials are part of both counts, so a strict excess means that
    // sums of finite values overflowed as well.
    EXPECT_GT(overflows, nonFiniteFailures) << "the sums never overflowed";
    EXPECT_GT(nonFiniteFailures, 0) << "no step met an infinite or NaN activator in Grid";
    EXPECT_GT(fastSteps, 0);
}

}  // namespace

// Declared outside the unnamed namespace: inside it, this would name a different variable, local
// to this file, and not the counter that operator new increments.
extern int AllocationCount;

namespace {
TEST(StepAllocation, StepAllocatesNothing)
{
    ResetMedium();
    MaxX = MaxY = 500;
    PlaceHalfWave(250, 250);
    Pacemakers[100][100] = 5;
    // One step runs before the count is taken, so anything set up once on first use is not held
    // against the steps that follow.
    StepMedium();
    const int before = AllocationCount;
    for (int i = 0; i < 5; ++i)
        StepMedium();
    EXPECT_EQ(AllocationCount, before);
}

// The counter must see every form of new, or a form it misses allocates in
// the library and may be freed by the counter's delete (a mismatched pair).
TEST(StepAllocation, CounterSeesEveryFormOfNew)
{
    // Aligned more strictly than ordinary new guarantees on the usual platforms, so creating it
    // calls the forms that take an alignment.
    struct alignas(64) Wide { char bytes[64]; };
    // Kept in a volatile so that no new/delete pair can be folded away.
    [[maybe_unused]] static void* volatile sink;
    auto keep = [](auto* p) { sink = p; return p; };
    const int before = AllocationCount;
    // Four expressions with int and four with Wide cover single and array, throwing and nothrow.
    // Each makes one allocation, hence the 8 below.
    delete keep(new int(1));
    delete[] keep(new int[3]);
    delete keep(new (std::nothrow) int(2));
    delete[] keep(new (std::nothrow) int[3]);
    delete keep(new Wide);
    delete[] keep(new Wide[2]);
    delete keep(new (std::nothrow) Wide);
    delete[] keep(new (std::nothrow) Wide[2]);
    EXPECT_EQ(AllocationCount - before, 8);
}
}  // namespace
