// How the dialogs read numbers typed into their fields.
#pragma once

#include <cstdint>
#include <string_view>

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
