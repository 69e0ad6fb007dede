#include "Entry.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <clocale>
#include <cstdlib>
#include <string>

namespace {

std::size_t SkipSpaces(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    return i;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

TIntegerEntry ReadHex(std::string_view text, std::size_t i)
{
    std::uint32_t bits = 0;
    int significant = 0;
    const std::size_t first = i;
    for (; i < text.size(); ++i) {
        const int d = HexValue(text[i]);
        if (d < 0 || (significant == 8))
            return {false, static_cast<std::int32_t>(bits)};
        bits = (bits << 4) | static_cast<std::uint32_t>(d);
        if (significant > 0 || d != 0)
            ++significant;
    }
    return {i > first, static_cast<std::int32_t>(bits)};
}

TIntegerEntry ReadDecimal(std::string_view text, std::size_t i, bool negative)
{
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t magnitude = 0;
    const std::size_t first = i;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            return {false, static_cast<std::int32_t>(magnitude)};
        const std::uint64_t next = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (next > limit)
            return {false, static_cast<std::int32_t>(magnitude)};
        magnitude = next;
    }
    if (i == first)
        return {false, 0};
    // -2147483648 has no positive counterpart: negate in 64 bits.
    const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return {true, static_cast<std::int32_t>(value)};
}

}  // namespace

TIntegerEntry IntegerEntry(std::string_view text)
{
    std::size_t i = SkipSpaces(text);
    if (i == text.size())
        return {false, 0};
    const char c = text[i];
    if (c == '+' || c == '-')
        return ReadDecimal(text, i + 1, c == '-');
    if (c == '$' || c == 'x' || c == 'X')
        return ReadHex(text, i + 1);
    if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        return ReadHex(text, i + 2);
    return ReadDecimal(text, i, false);
}

TRealEntry RealEntry(std::string_view text)
{
    std::size_t i = SkipSpaces(text);
    std::string number;  // the text in the plain form ReadPlainDecimal reads
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            number += '-';
        ++i;
    }

    std::string intDigits, fracDigits;
    // A failing text yields the mantissa digits read as one whole number.
    // Converted in one go, so that it is rounded once, correctly; a number
    // beyond the range of a double yields the largest finite one.
    auto failed = [&] {
        const std::string digits = intDigits + fracDigits;
        double value = 0.0;
        if (EntryDetail::ReadPlainDecimal(digits, value) == std::errc::result_out_of_range)
            value = DBL_MAX;
        return TRealEntry{false, value};
    };

    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            (point ? fracDigits : intDigits) += c;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    bool exponent = false;
    std::string expDigits;
    bool expNegative = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        exponent = true;
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            expNegative = text[i] == '-';
            ++i;
        }
        for (; i < text.size() && IsDigit(text[i]); ++i)
            expDigits += text[i];
        if (expDigits.empty())
            return failed();
    }
    if (i != text.size())
        return failed();
    if (intDigits.empty() && fracDigits.empty() && !point && !exponent)
        return failed();  // empty, or a sign alone

    if (intDigits.empty() && fracDigits.empty()) {
        // A point alone or an exponent alone reads as zero.
        return {true, number == "-" ? -0.0 : 0.0};
    }
    number += intDigits.empty() ? "0" : intDigits;
    if (!fracDigits.empty())
        number += "." + fracDigits;
    if (exponent) {
        number += expNegative ? "e-" : "e";
        number += expDigits;
    }

    double value = 0.0;
    const std::errc ec = EntryDetail::ReadPlainDecimal(number, value);
    if (ec == std::errc::result_out_of_range) {
        // Out of range either way: too large fails, too small is a signed zero.
        // The decimal order of the first significant digit tells which.
        const std::string digits = intDigits + fracDigits;
        const long long lead = static_cast<long long>(digits.find_first_not_of('0'));
        long long exp = 0;
        for (char c : expDigits)
            exp = std::min(exp * 10 + (c - '0'), 1000000000LL);
        if (expNegative)
            exp = -exp;
        const long long order = static_cast<long long>(intDigits.size()) - lead - 1 + exp;
        if (order >= 0)
            return failed();
        return {true, number[0] == '-' ? -0.0 : 0.0};
    }
    if (ec != std::errc() || !std::isfinite(value))
        return failed();
    return {true, value};
}

namespace EntryDetail {

std::errc ReadPlainDecimal(const std::string& text, double& value)
{
#if defined(__cpp_lib_to_chars)
    double read = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), read);
    if (ec == std::errc() && end != text.data() + text.size())
        return std::errc::invalid_argument;
    if (ec == std::errc())
        value = read;
    return ec;
#else
    return ReadPlainDecimalByStrtod(text, value);
#endif
}

std::errc ReadPlainDecimalByStrtod(const std::string& text, double& value)
{
    // Only the plain form comes here, so the C library reads all of it the
    // same way whatever its locale, but for the decimal point: the C
    // locale's is a full stop, and another is put in its place.
    std::string local = text;
    const char point = *std::localeconv()->decimal_point;
    std::replace(local.begin(), local.end(), '.', point);
    char* end = nullptr;
    const double read = std::strtod(local.c_str(), &end);
    if (local.empty() || end != local.c_str() + local.size())
        return std::errc::invalid_argument;
    const std::size_t exponent = std::min(local.find_first_of("eE"), local.size());
    const bool zero = local.find_first_of("123456789") >= exponent;
    if (std::isinf(read) || (read == 0.0 && !zero))
        return std::errc::result_out_of_range;
    value = read;
    return std::errc();
}

}  // namespace EntryDetail
