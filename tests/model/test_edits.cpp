/*
 * Checks what half-waves, pacemakers and point marks write to the medium, and how StepMedium
 * carries those edits on. The medium is process-wide, so the fixture resets it before each test.
 * The expected numbers rest on the defaults: phases 1 to 3 excited, a cycle of 7, and bounds of
 * 50.
 */
#include "Medium.h"
#include "reference_step.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

class Edits : public ::testing::Test {
protected:
    void SetUp() override { ResetMedium(); }
    static int Written()
    {
        // Scans the whole array, not just the bounds in use, so that a stray write beyond MaxX or
        // MaxY is counted too.
        int n = 0;
        for (int x = 0; x < GridCapacity; ++x)
            for (int y = 0; y < GridCapacity; ++y)
                n += Grid[x][y].Phase != 0;
        return n;
    }
};

TEST_F(Edits, HalfWaveLaysItsBand)
{
    PlaceHalfWave(25, 25);
    // Seven columns, 18 to 24, by 26 rows, 25 to 50.
    EXPECT_EQ(Written(), 182);
    for (int x = 18; x <= 24; ++x)
        for (int y = 25; y <= 50; ++y)
            ASSERT_EQ(Grid[x][y].Phase, 25 - x) << x << "," << y;
    EXPECT_EQ(Grid[25][50].Phase, 0);
    EXPECT_EQ(Grid[18][24].Phase, 0);

    ResetMedium();
    // Height 0 still gives the one row at MaxY; the columns left of 0 are cut off.
    PlaceHalfWave(3, 0);
    EXPECT_EQ(Written(), 3);
    EXPECT_EQ(Grid[0][50].Phase, 3);
    EXPECT_EQ(Grid[1][50].Phase, 2);
    EXPECT_EQ(Grid[2][50].Phase, 1);
}

TEST_F(Edits, HalfWaveWritesNothingForEmptyArguments)
{
    struct Case {
        int pos, height, excitation, refractory;
    };
    // The last three have no positive cycle: 0 + 0, 3 - 3, and INT_MAX + 1, which wraps negative
    // in 32 bits.
    const Case cases[] = {
        {0, 5, 3, 4}, {-3, 5, 3, 4}, {10, -1, 3, 4}, {10, 5, 0, 0}, {10, 5, 3, -3}, {10, 5, INT_MAX, 1},
    };
    for (const Case& c : cases) {
        ResetMedium();
        ExcitationTime = c.excitation;
        RefractoryTime = c.refractory;
        PlaceHalfWave(c.pos, c.height);
        EXPECT_EQ(Written(), 0) << c.pos << " " << c.height << " " << c.excitation << " " << c.refractory;
    }
}

TEST_F(Edits, HalfWaveIsCutToTheMediumInUse)
{
    // Beyond the bounds in use nothing is written, however large the arguments.
    MaxX = 20;
    MaxY = 10;
    // Uncut, the band would cover columns 17 to 23; MaxX leaves 17 to 20, with phases 7 to 4.
    PlaceHalfWave(24, 500);
    for (int x = 0; x < GridCapacity; ++x)
        for (int y = 0; y < GridCapacity; ++y)
            ASSERT_EQ(Grid[x][y].Phase != 0, x >= 17 && x <= 20 && y <= 10) << x << "," << y;
    EXPECT_EQ(Grid[17][0].Phase, 7);
    EXPECT_EQ(Grid[20][10].Phase, 4);

    ResetMedium();
    ExcitationTime = 1000000;  // a cycle far longer than the grid
    PlaceHalfWave(40, INT_MAX);
    EXPECT_EQ(Written(), 40 * 51);
    EXPECT_EQ(Grid[0][0].Phase, 40);
    ResetMedium();
    PlaceHalfWave(INT_MAX, INT_MAX);  // the band lies far right of the medium
    EXPECT_EQ(Written(), 0);
}

TEST_F(Edits, HalfWaveKeepsPacemakersAndActivators)
{
    Pacemakers[20][40] = 5;
    Grid[20][40].Activator = 1.25;
    PlaceHalfWave(25, 25);
    EXPECT_EQ(Pacemakers[20][40], 5);
    EXPECT_EQ(Grid[20][40].Phase, 5);
    EXPECT_EQ(Grid[20][40].Activator, 1.25);
}

TEST_F(Edits, HalfWaveCurlsAroundItsUpperEnd)
{
    PlaceHalfWave(25, 25);
    StepMedium();
    // Rows 26 to 49 touch three excited points of column 24, enough to fire; the end rows 25 and
    // 50 touch only two and fire a step later.
    for (int y = 26; y <= 49; ++y)
        EXPECT_EQ(Grid[25][y].Phase, 1) << y;
    EXPECT_EQ(Grid[25][25].Phase, 0);
    EXPECT_EQ(Grid[25][50].Phase, 0);
    EXPECT_EQ(Grid[23][24].Phase, 1);
    StepMedium();
    EXPECT_EQ(Grid[25][25].Phase, 1);
    EXPECT_EQ(Grid[25][50].Phase, 1);

    auto leftExcited = [] {
        int n = 0;
        for (int x = 0; x <= 17; ++x)
            for (int y = 0; y <= 50; ++y)
                n += Grid[x][y].Phase >= 1 && Grid[x][y].Phase <= 3;
        return n;
    };
    // The refractory rear of the band blocks the direct way left, so excitation has to travel
    // round the upper end and first reaches column 17 at step 16.
    for (int step = 3; step <= 15; ++step) {
        StepMedium();
        ASSERT_EQ(leftExcited(), 0) << "step " << step;
    }
    StepMedium();
    EXPECT_EQ(leftExcited(), 2);
    EXPECT_EQ(Grid[17][22].Phase, 1);
    EXPECT_EQ(Grid[17][23].Phase, 1);
}

TEST_F(Edits, PacemakerPlacedAndRemoved)
{
    PacemakerPeriod = 7;
    Grid[10][10].Phase = 2;
    SetPacemaker(10, 10);
    EXPECT_EQ(Pacemakers[10][10], 7);
    // Placing keeps phase 2, which then counts on through period 7, whose highest phase is 6.
    for (int expected : {3, 4, 5, 6, 0, 1}) {
        StepMedium();
        EXPECT_EQ(Grid[10][10].Phase, expected);
    }

    Pacemakers[30][30] = 9;
    Grid[30][30].Phase = 4;
    PacemakerPeriod = 0;
    SetPacemaker(30, 30);
    EXPECT_EQ(Pacemakers[30][30], 0);
    StepMedium();
    EXPECT_EQ(Grid[30][30].Phase, 5);
}

TEST_F(Edits, MarkPointSetsPhaseAndActivator)
{
    Grid[5][5] = {2.5, 2};
    Pacemakers[5][5] = 6;
    PointPhase = 0;
    MarkPoint(5, 5);
    EXPECT_EQ(Grid[5][5].Phase, 0);
    EXPECT_EQ(Grid[5][5].Activator, 0.0);
    EXPECT_EQ(Pacemakers[5][5], 6);

    PointPhase = 1;
    MarkPoint(40, 40);
    // A lone point adds 1 to each neighbour for only three steps, too little to fire it; eight
    // steps outlast its cycle of 7.
    for (int i = 0; i < 8; ++i)
        StepMedium();
    EXPECT_EQ(Grid[40][40].Phase, 0);
    EXPECT_EQ(Grid[41][41].Phase, 0);
    EXPECT_LT(Grid[41][41].Activator, 3.0);
}

TEST_F(Edits, PointEditsOutsideTheMediumAreIgnored)
{
    PacemakerPeriod = 4;
    PointPhase = 3;
    MaxX = 20;
    // Column 21 exists in the array but lies beyond MaxX, so the bounds in use must decide.
    for (auto [x, y] : {std::pair{21, 0}, {-1, 0}, {0, 51}, {0, -1}, {600, 600}}) {
        SetPacemaker(x, y);
        MarkPoint(x, y);
    }
    EXPECT_EQ(Written(), 0);
    for (int x = 0; x < GridCapacity; ++x)
        for (int y = 0; y < GridCapacity; ++y)
            ASSERT_EQ(Pacemakers[x][y], 0);
}

}  // namespace
