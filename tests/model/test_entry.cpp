#include "Entry.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <clocale>
#include <iomanip>
#include <random>
#include <vector>
#include <string>
#include <utility>
#include <version>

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

// The two readings of a plain decimal agree bit for bit and in range errors:
// the C library's (the one a browser build uses) with the C++ library's.
// Around the ends of the range and the rounding boundaries, then at random,
// under the C locale and under one whose decimal point is a comma.
TEST(RealEntry, StrtodReadsAsFromChars)
{
#if defined(__cpp_lib_to_chars)
    std::vector<std::string> texts = {
        "0", "-0", "0.000", "-0.0e-5", "1", "-1", "0.1", "123.456", "9007199254740993", "1e22", "1e23",
        "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "1e309", "-1e400",
        "2.2250738585072011e-308", "2.2250738585072014e-308", "4.9406564584124654e-324",
        "2.4703282292062328e-324", "2.4703282292062327e-324", "1e-400", "-1e-400", "0.5e-323",
        "7.2057594037927933e16", "0.30000000000000004", "1" + std::string(400, '0'),
        "0." + std::string(330, '0') + "1", std::string(400, '9')};
    std::mt19937_64 random(20261218);
    for (int i = 0; i < 20000; ++i) {
        std::string t = random() % 2 ? "-" : "";
        t += std::to_string(random() % 100000000000ULL);
        if (random() % 2)
            t += "." + std::to_string(random() % 1000000000ULL);
        if (random() % 2)
            t += (random() % 2 ? "e-" : "e") + std::to_string(random() % 330);
        texts.push_back(t);
    }
    // The process's numeric locale, put back however the test ends.
    struct SavedLocale {
        std::string name;
        SavedLocale()
        {
            const char* current = std::setlocale(LC_NUMERIC, nullptr);
            name = current ? current : "C";
        }
        ~SavedLocale() { std::setlocale(LC_NUMERIC, name.c_str()); }
    } saved;
    // One whose decimal point is a comma, by the C library's name for it:
    // Windows has its own; on Debian scripts/install-deps.sh generates it.
#ifdef _WIN32
    const char* const commaLocale = "Russian_Russia.1251";
#else
    const char* const commaLocale = "ru_RU.UTF-8";
#endif
    for (const auto& [locale, point] : {std::pair<const char*, const char*>{"C", "."}, {commaLocale, ","}}) {
        ASSERT_NE(std::setlocale(LC_NUMERIC, locale), nullptr)
            << "no locale " << locale << " on this machine (on Debian, scripts/install-deps.sh generates it)";
        ASSERT_STREQ(std::localeconv()->decimal_point, point) << "the decimal point of " << locale;
        for (const std::string& t : texts) {
            double a = 42.0, b = 42.0;
            const std::errc ea = EntryDetail::ReadPlainDecimal(t, a);
            const std::errc eb = EntryDetail::ReadPlainDecimalByStrtod(t, b);
            ASSERT_EQ(ea, eb) << t << " in " << locale;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(b)) << t << " in " << locale;
        }
    }
#elif defined(__EMSCRIPTEN__)
    // (Its C library takes any locale name; the decimal point stays a full stop.)
    GTEST_SKIP() << "no from_chars for double in emscripten's C++ library, and no locale with a decimal comma in its "
                    "C library: RealEntry's cases check the C library's reading";
#else
    GTEST_SKIP() << "no from_chars for double in this C++ library: RealEntry's cases check the C library's reading";
#endif
}

}  // namespace
