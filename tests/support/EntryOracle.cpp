#include "EntryOracle.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>

namespace entry_oracle {

namespace {

int DigitIn(char c, int base)
{
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'z')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z')
        d = c - 'A' + 10;
    return d < base ? d : -1;
}

// The value of a run of digits, held at a ceiling far above every limit below
// so that comparisons with a limit stay right for runs of any length.
std::uint64_t Saturated(std::string_view digits, int base)
{
    const std::uint64_t ceiling = std::uint64_t{1} << 40;
    std::uint64_t v = 0;
    for (char c : digits) {
        v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(DigitIn(c, base));
        if (v > ceiling)
            v = ceiling;
    }
    return v;
}

double Strtod(const std::string& s)
{
    return std::strtod(s.c_str(), nullptr);
}

// The mantissa digits of a failing text as one whole number, nearest double;
// beyond the range of a double, the largest finite one.
double WholeNumber(const std::string& digits)
{
    if (digits.empty())
        return 0.0;
    const double v = Strtod(digits);
    return std::isinf(v) ? DBL_MAX : v;
}

}  // namespace

Integer ReadInteger(std::string_view text)
{
    std::size_t at = text.find_first_not_of(' ');
    if (at == std::string_view::npos)
        return {false, 0};
    std::string_view rest = text.substr(at);

    // The form: with no sign, a hex prefix; else an optional sign and decimals.
    int base = 10;
    bool negative = false;
    std::size_t prefix = 0;
    if (rest.starts_with("0x") || rest.starts_with("0X")) {
        base = 16;
        prefix = 2;
    } else if (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X') {
        base = 16;
        prefix = 1;
    } else if (rest[0] == '+' || rest[0] == '-') {
        negative = rest[0] == '-';
        prefix = 1;
    }
    rest.remove_prefix(prefix);

    std::size_t run = 0;
    while (run < rest.size() && DigitIn(rest[run], base) >= 0)
        ++run;

    // Eight significant hex digits are exactly the numbers up to FFFFFFFF.
    const std::uint64_t limit = base == 16 ? 0xFFFFFFFFu : negative ? 2147483648u : 2147483647u;

    // The digits read: the longest start of the run that stays within the
    // limit (a longer start never has a smaller value).
    std::size_t read = 0;
    while (read < run && Saturated(rest.substr(0, read + 1), base) <= limit)
        ++read;
    const std::uint64_t magnitude = Saturated(rest.substr(0, read), base);

    const bool ok = run > 0 && read == run && run == rest.size();
    if (ok && negative)
        return {true, static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))};
    // Hex numbers stand for their 32-bit pattern; so does a failing 2147483648.
    return {ok, static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude))};
}

Real ReadReal(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    std::string before, after;  // mantissa digits either side of the point
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            (point ? after : before) += c;
        else if (c == '.' && !point)
            point = true;
        else
            break;
    }
    const Real failing{false, WholeNumber(before + after)};

    bool exponent = false;
    std::string power;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        exponent = true;
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            power += text[i++];
        std::size_t digits = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
            power += text[i];
        if (digits == 0)
            return failing;
    }
    if (i != text.size())
        return failing;
    const bool mantissa = !before.empty() || !after.empty();
    if (!mantissa && !point && !exponent)
        return failing;  // nothing, or a sign alone
    if (!mantissa)
        return {true, 0.0};

    std::string normal = negative ? "-" : "";
    normal += before.empty() ? "0" : before;
    normal += "." + (after.empty() ? std::string("0") : after);
    if (exponent)
        normal += "e" + power;
    const double v = Strtod(normal);
    if (std::isinf(v))
        return failing;  // beyond the range of a 64-bit float
    return {true, v};
}

}  // namespace entry_oracle
