/*
 * Checks the values the medium starts with, which cells ClearMedium resets, and how the cycle
 * length behaves at the ends of the int range. Bounds, times and grids are globals, so each test
 * starts from ResetMedium and then sets what it needs.
 */
#include "Medium.h"
#include "reference_step.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(Medium, DefaultsAndStartState)
{
    ResetMedium();
    EXPECT_EQ(MaxX, 50);
    EXPECT_EQ(MaxY, 50);
    EXPECT_EQ(ModelTime, 50);
    EXPECT_FALSE(UnlimitedTime);
    EXPECT_EQ(ExcitationTime, 3);
    EXPECT_EQ(RefractoryTime, 4);
    EXPECT_EQ(Threshold, 3.0);
    EXPECT_EQ(ActivatorDecay, 0.5);
    EXPECT_EQ(sizeof(TCell::Phase), 1u);
    EXPECT_EQ(offsetof(TCell, Activator), 0u);
}

TEST(Medium, ClearTouchesOnlyTheCellsInUse)
{
    ResetMedium();
    for (int x = 0; x < GridCapacity; ++x)
        for (int y = 0; y < GridCapacity; ++y) {
            Grid[x][y] = {1.5, 4};
            NextGrid[x][y] = {2.5, 5};
            Pacemakers[x][y] = 7;
        }
    StepCount = 33;
    MaxX = 20;
    MaxY = 30;
    ClearMedium();
    for (int x = 0; x < GridCapacity; ++x)
        for (int y = 0; y < GridCapacity; ++y) {
            // Both bounds are inclusive: cell (20,30) is cleared, while (21,30) and (20,31) keep
            // phase 4.
            const bool inUse = x <= 20 && y <= 30;
            ASSERT_EQ(Grid[x][y].Phase, inUse ? 0 : 4) << x << "," << y;
            ASSERT_EQ(Grid[x][y].Activator, inUse ? 0.0 : 1.5);
            ASSERT_EQ(Pacemakers[x][y], inUse ? 0 : 7);
            // NextGrid keeps its content even inside the bounds.
            ASSERT_EQ(NextGrid[x][y].Phase, 5);
        }
    EXPECT_EQ(StepCount, 33);

    // Points beyond a lowered bound come back with their content.
    MaxX = 50;
    MaxY = 50;
    EXPECT_EQ(Grid[21][0].Phase, 4);
    EXPECT_EQ(Pacemakers[50][50], 7);
}

TEST(Medium, ClearIsHeldToTheGrids)
{
    ResetMedium();
    // A bound of -1 leaves no column in use, so the phase set at (0,0) has to survive the clear.
    MaxX = -1;
    Grid[0][0].Phase = 3;
    ClearMedium();
    EXPECT_EQ(Grid[0][0].Phase, 3);

    MaxX = 5000;
    MaxY = INT_MAX;
    Grid[500][500].Phase = 3;
    ClearMedium();
    EXPECT_EQ(Grid[500][500].Phase, 0);
}

TEST(Medium, CycleLengthWrapsInsteadOfOverflowing)
{
    ResetMedium();
    EXPECT_EQ(CycleLength(), 7);
    ExcitationTime = INT_MAX;
    RefractoryTime = 1;
    // INT_MAX + 1 wraps to the lowest int; below, INT_MIN - 1 wraps to the highest.
    EXPECT_EQ(CycleLength(), INT_MIN);
    ExcitationTime = INT_MIN;
    RefractoryTime = -1;
    EXPECT_EQ(CycleLength(), INT_MAX);
    // With such a cycle the step still runs: every ordinary point beyond it keeps its phase.
    Grid[1][1].Phase = 2;
    StepMedium();
    EXPECT_EQ(Grid[1][1].Phase, 3);
}

}  // namespace
