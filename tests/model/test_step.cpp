#include "Medium.h"
#include "reference_step.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <random>
#include <vector>

namespace {

class Step : public ::testing::Test {
protected:
    void SetUp() override { ResetMedium(); }

    static void Excite(std::initializer_list<std::pair<int, int>> points)
    {
        for (auto [x, y] : points)
            Grid[x][y].Phase = 1;
    }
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
    const double neighbour[] = {1.0, 1.5, 1.75, 0.875, 0.4375, 0.21875};
    const int phase[] = {2, 3, 4, 5, 6, 7, 0, 0, 0};
    for (int i = 0; i < 9; ++i) {
        StepMedium();
        EXPECT_EQ(Grid[25][25].Phase, phase[i]) << "step " << i + 1;
        EXPECT_EQ(Grid[25][25].Activator, 0.0);
        if (i < 6) {
            for (auto [dx, dy] : {std::pair{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}})
                EXPECT_EQ(Grid[25 + dx][25 + dy].Activator, neighbour[i]) << "step " << i + 1;
        }
        EXPECT_EQ(CountPhase(0), 51 * 51 - (phase[i] != 0)) << "step " << i + 1;
    }
}

TEST_F(Step, ThreeInARowExciteTheirCommonNeighbours)
{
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
    const Case cases[] = {
        {50, {{0, 1}, {1, 0}, {1, 1}}, {0, 0}},
        {50, {{24, 50}, {26, 50}, {25, 49}}, {25, 50}},
        {30, {{24, 30}, {26, 30}, {25, 29}}, {25, 30}},
        {50, {{50, 24}, {50, 26}, {49, 25}}, {50, 25}},
    };
    for (const Case& c : cases) {
        ResetMedium();
        MaxY = c.maxY;
        for (auto [x, y] : c.excited)
            Grid[x][y].Phase = 1;
        // Rows beyond MaxY are not in the medium: an excited point there must not count.
        Grid[c.target.first][c.maxY + 1].Phase = 1;
        StepMedium();
        EXPECT_EQ(Grid[c.target.first][c.target.second].Phase, 1) << c.target.first << "," << c.target.second;
        EXPECT_EQ(Grid[c.target.first][c.target.second].Activator, 3.0);
    }
}

TEST_F(Step, LonePacemakerCyclesWithoutExcitingItsNeighbours)
{
    Pacemakers[25][25] = 7;
    const int phase[] = {1, 2, 3, 4, 5, 6, 0, 1, 2};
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
    for (auto [x, y] : diagonals) {
        EXPECT_EQ(Grid[x][y].Phase, 1);
        EXPECT_EQ(Grid[x][y].Activator, 3.75);
    }
}

TEST_F(Step, PacemakerPhaseWrapsAtItsPeriod)
{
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
    for (int i = 0; i < 12; ++i) {
        StepMedium();
        ASSERT_EQ(Grid[10][10].Activator, 2.0);
    }
    Pacemakers[10][10] = 0;
    Grid[10][10].Phase = 0;
    StepMedium();
    EXPECT_EQ(Grid[10][10].Activator, 1.0);
}

TEST_F(Step, ZeroThresholdExcitesEveryRestingPoint)
{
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
    Threshold = -5.0;
    StepMedium();
    EXPECT_EQ(CountPhase(0), 51 * 51);

    // No excited phases: a pacemaker cycles but excites nobody.
    ResetMedium();
    ExcitationTime = 0;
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
    Grid[1][1].Phase = 255;
    StepMedium();
    EXPECT_EQ(Grid[1][1].Phase, 0);
}

TEST_F(Step, OverflowLeavesTheMediumAsItWas)
{
    ActivatorDecay = 2.0;
    Pacemakers[3][3] = 7;
    Grid[20][30].Activator = 1e308;
    Grid[5][5].Phase = 1;
    const std::vector<TCell> before(&Grid[0][0], &Grid[0][0] + GridCapacity * GridCapacity);
    StepCount = 12;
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

// The fast step against the one written straight from the rule, on random
// states and parameters, bit for bit over both grids.
TEST(StepDifferential, MatchesReferenceOnRandomMedia)
{
    std::mt19937 rng(20261216);
    auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };

    static TCell savedGrid[GridCapacity][GridCapacity];
    static TCell savedNext[GridCapacity][GridCapacity];
    static TCell fastGrid[GridCapacity][GridCapacity];
    static TCell fastNext[GridCapacity][GridCapacity];

    auto sameCells = [](const TCell (&a)[GridCapacity][GridCapacity], const TCell (&b)[GridCapacity][GridCapacity]) {
        for (int x = 0; x < GridCapacity; ++x)
            for (int y = 0; y < GridCapacity; ++y)
                if (a[x][y].Phase != b[x][y].Phase ||
                    std::bit_cast<std::uint64_t>(a[x][y].Activator) != std::bit_cast<std::uint64_t>(b[x][y].Activator)) {
                    ADD_FAILURE() << "differs at " << x << "," << y << ": phase " << int(a[x][y].Phase) << " vs "
                                  << int(b[x][y].Phase) << ", activator " << a[x][y].Activator << " vs "
                                  << b[x][y].Activator;
                    return false;
                }
        return true;
    };

    int overflows = 0;
    for (int trial = 0; trial < 60; ++trial) {
        ResetMedium();
        MaxX = trial == 0 ? 500 : uni(0, 40);
        MaxY = trial == 0 ? 500 : uni(0, 40);
        ExcitationTime = uni(0, 5) == 0 ? uni(-3, 300) : uni(0, 6);
        RefractoryTime = uni(0, 5) == 0 ? uni(-3, 300) : uni(0, 8);
        const double thresholds[] = {0.0, 1.0, 2.0, 3.0, 8.0, -1.0};
        Threshold = uni(0, 1) ? thresholds[uni(0, 5)] : real(-2.0, 9.0);
        const double decays[] = {0.0, -0.0, 0.5, -0.5, 1.0, 1.5};
        ActivatorDecay = uni(0, 1) ? decays[uni(0, 5)] : real(-1.2, 1.2);
        const bool huge = trial % 10 == 9;
        if (huge)
            ActivatorDecay = 1.7;
        for (int x = 0; x < GridCapacity; ++x)
            for (int y = 0; y < GridCapacity; ++y) {
                TCell& c = Grid[x][y];
                c.Phase = static_cast<std::uint8_t>(uni(0, 3) == 0 ? uni(0, 255) : uni(0, 9));
                c.Activator = uni(0, 3) == 0 ? -0.0 : real(-4.0, 12.0);
                if (huge && uni(0, 200) == 0)
                    c.Activator = 1e308;
                Pacemakers[x][y] = static_cast<std::uint8_t>(uni(0, 9) == 0 ? uni(1, 12) : 0);
                NextGrid[x][y] = {real(-1.0, 1.0), static_cast<std::uint8_t>(uni(0, 255))};
            }

        for (int step = 0; step < (trial == 0 ? 3 : 25); ++step) {
            std::memcpy(savedGrid, Grid, sizeof Grid);
            std::memcpy(savedNext, NextGrid, sizeof NextGrid);
            const std::int32_t count = StepCount;

            bool fastThrew = false;
            try {
                StepMedium();
            } catch (const EOverflow&) {
                fastThrew = true;
            }
            std::memcpy(fastGrid, Grid, sizeof Grid);
            std::memcpy(fastNext, NextGrid, sizeof NextGrid);
            const std::int32_t fastCount = StepCount;

            std::memcpy(Grid, savedGrid, sizeof Grid);
            std::memcpy(NextGrid, savedNext, sizeof NextGrid);
            StepCount = count;
            bool referenceThrew = false;
            try {
                ReferenceStep();
            } catch (const EOverflow&) {
                referenceThrew = true;
            }
            ASSERT_EQ(fastThrew, referenceThrew) << "trial " << trial << " step " << step;
            ASSERT_EQ(fastCount, StepCount);
            ASSERT_TRUE(sameCells(fastGrid, Grid)) << "Grid, trial " << trial << " step " << step;
            ASSERT_TRUE(sameCells(fastNext, NextGrid)) << "NextGrid, trial " << trial << " step " << step;
            if (fastThrew) {
                ++overflows;
                break;
            }
        }
    }
    EXPECT_GT(overflows, 0) << "the random states never reached the overflow path";
}

}  // namespace

extern int AllocationCount;

namespace {
TEST(StepAllocation, StepAllocatesNothing)
{
    ResetMedium();
    MaxX = MaxY = 500;
    PlaceHalfWave(250, 250);
    Pacemakers[100][100] = 5;
    StepMedium();
    const int before = AllocationCount;
    for (int i = 0; i < 5; ++i)
        StepMedium();
    EXPECT_EQ(AllocationCount, before);
}
}  // namespace
