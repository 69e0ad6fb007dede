#include "Entry.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <iomanip>
#include <string>

namespace {

struct IntegerCase {
    const char* text;
    bool ok;
    std::int32_t value;
};

TEST(IntegerEntry, ReadsAndYields)
{
    const IntegerCase cases[] = {
        {"12", true, 12},
        {"  12", true, 12},
        {"+12", true, 12},
        {"-12", true, -12},
        {"007", true, 7},
        {"0", true, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"$0C", true, 12},
        {"0x0c", true, 12},
        {"0X0C", true, 12},
        {"x1f", true, 31},
        {"X1F", true, 31},
        {"$FFFFFFFF", true, -1},
        {"$80000000", true, INT32_MIN},
        {"$000000007FFFFFFF", true, INT32_MAX},  // leading zeros are not significant
        // Failing texts yield the digits read before the first one that does not fit.
        {"", false, 0},
        {"   ", false, 0},
        {"12 ", false, 12},
        {"12a", false, 12},
        {"-3 ", false, 3},
        {"1.0", false, 1},
        {"-$0C", false, 0},
        {"+$0C", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"$1G", false, 1},
        {"-", false, 0},
        {"+", false, 0},
        {"2147483648", false, 214748364},
        {"-2147483649", false, 214748364},
        {"-2147483648 ", false, INT32_MIN},  // 2147483648 read without its sign keeps its 32-bit pattern
        {"$123456789", false, 0x12345678},
        {"abc", false, 0},
        {"\t5", false, 0},
    };
    for (const IntegerCase& c : cases) {
        const TIntegerEntry e = IntegerEntry(c.text);
        EXPECT_EQ(e.Ok, c.ok) << '"' << c.text << '"';
        EXPECT_EQ(e.Value, c.value) << '"' << c.text << '"';
    }
}

struct RealCase {
    const char* text;
    bool ok;
    double value;
};

TEST(RealEntry, ReadsAndYields)
{
    const RealCase cases[] = {
        {"3", true, 3.0},
        {" 3.000", true, 3.0},
        {"3.", true, 3.0},
        {".5e1", true, 5.0},
        {"+0.25", true, 0.25},
        {"1E-3", true, 0.001},
        {"-0.5", true, -0.5},
        {"2.3456", true, 2.3456},
        {"1e308", true, 1e308},
        {".", true, 0.0},
        {"e5", true, 0.0},
        {"-.", true, -0.0},
        {"1e-400", true, 0.0},
        {"4.9e-324", true, 4.9e-324},
        // Failing texts yield the mantissa digits read, as a whole number.
        {"", false, 0.0},
        {"-", false, 0.0},
        {"+", false, 0.0},
        {"   ", false, 0.0},
        {"3,5", false, 3.0},
        {"1,5", false, 1.0},
        {"3.5 ", false, 35.0},
        {"2.5x", false, 25.0},
        {"1.2.3", false, 12.0},
        {"1e", false, 1.0},
        {"1e+", false, 1.0},
        {"1e5x", false, 1.0},
        {"1e400", false, 1.0},
        {"-12.5e999", false, 125.0},
        {"0.0001e309", true, 1e305},
        // More digits than a double holds exactly: read as one correctly rounded number.
        {"99999999999999999x", false, 1e17},
        {"12345678901234567.89x", false, 1234567890123456789.0},
    };
    for (const RealCase& c : cases) {
        const TRealEntry e = RealEntry(c.text);
        EXPECT_EQ(e.Ok, c.ok) << '"' << c.text << '"';
        EXPECT_EQ(e.Value, c.value) << '"' << c.text << "\" read as " << std::setprecision(17) << e.Value;
    }
    EXPECT_TRUE(std::signbit(RealEntry("-.").Value));
    EXPECT_TRUE(std::signbit(RealEntry("-1e-999").Value));
}

TEST(RealEntry, ReadsTheNearestDouble)
{
    // The full stop is the decimal point whatever the process locale says.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(RealEntry("0.1").Value), std::bit_cast<std::uint64_t>(0.1));
    EXPECT_EQ(RealEntry("123456789012345678901234567890").Value, 123456789012345678901234567890.0);
    // A failing text of more digits than a double holds still yields a finite number.
    const std::string many(400, '9');
    const TRealEntry e = RealEntry(many + "x");
    EXPECT_FALSE(e.Ok);
    EXPECT_EQ(e.Value, DBL_MAX);
}

}  // namespace
