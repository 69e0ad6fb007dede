// A second reading of the dialogs' number-entry rules, written plainly from
// their wording and apart from the program's own (Entry.h), for the tests to
// hold it against: the fuzz target checks every input against it, the soak
// what each dialog does with the texts typed into it.
#pragma once

#include <cstdint>
#include <string_view>

namespace entry_oracle {

struct Integer {
    bool ok;             // the text is an integer
    std::int32_t value;  // the number read; for a failing text, the digits read before it failed
};

// Leading spaces, then a signed decimal in the 32-bit range or an unsigned
// hexadecimal ($, x, X, 0x, 0X) of at most eight significant digits standing
// for a 32-bit pattern; nothing after it.
Integer ReadInteger(std::string_view text);

struct Real {
    bool ok;       // the text is a real within the range of a 64-bit float
    double value;  // the number read; for a failing text, the mantissa digits read, as a whole number
};

// Leading spaces, an optional sign, digits with at most one point and an
// optional exponent; nothing after it; not empty and not a sign alone.
Real ReadReal(std::string_view text);

}  // namespace entry_oracle
