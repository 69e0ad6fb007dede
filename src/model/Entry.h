// How the dialogs read numbers typed into their fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

struct TIntegerEntry {
    bool Ok;             // the text is an integer
    std::int32_t Value;  // the number read; for a failing text, the digits read before it failed
};

struct TRealEntry {
    bool Ok;       // the text is a real within the 64-bit range
    double Value;  // the number read; for a failing text, the mantissa digits read, as a whole number
};

// Leading spaces, then either a signed decimal in the 32-bit range or an
// unsigned hexadecimal ($, x, X, 0x, 0X) of at most eight significant digits
// standing for that 32-bit pattern. Nothing may follow.
TIntegerEntry IntegerEntry(std::string_view text);

// Leading spaces, an optional sign, digits with at most one full stop and an
// optional exponent. Nothing may follow; an empty text or a lone sign fails.
TRealEntry RealEntry(std::string_view text);

// How RealEntry turns the decimal it has put in the plain form
// [-]digits[.digits][e[-]digits] into the nearest double: as std::from_chars
// does, out of range when it overflows, or when it underflows to zero from a
// number that is not zero. Where the C++ library has no from_chars for double
// (emscripten's), the C library's correctly rounded strtod gives the same;
// both are here so that the tests can hold them against each other.
namespace EntryDetail {
std::errc ReadPlainDecimal(const std::string& text, double& value);
std::errc ReadPlainDecimalByStrtod(const std::string& text, double& value);
}  // namespace EntryDetail
