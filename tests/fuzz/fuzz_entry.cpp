// libFuzzer target for the two number-entry rules of the dialogs.
//
// Every input is read by IntegerEntry and RealEntry and by the tests' second,
// plain reading of the same rules (EntryOracle.h): whether the text passes,
// and the number it yields either way, must agree. The sanitizers catch
// crashes and undefined behaviour.
#include "Entry.h"
#include "EntryOracle.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The text, printable, for the report of a disagreement.
std::string Shown(std::string_view text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

[[noreturn]] void Disagree(const char* rule, std::string_view text, const std::string& got, const std::string& want)
{
    std::fprintf(stderr, "%s(\"%s\"): got %s, expected %s\n", rule, Shown(text).c_str(), got.c_str(), want.c_str());
    std::abort();
}

std::string Describe(bool ok, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %.17g", ok ? "ok" : "fail", v);
    return buf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const TIntegerEntry gotInt = IntegerEntry(text);
    const entry_oracle::Integer wantInt = entry_oracle::ReadInteger(text);
    if (gotInt.Ok != wantInt.ok || gotInt.Value != wantInt.value)
        Disagree("IntegerEntry", text, Describe(gotInt.Ok, gotInt.Value), Describe(wantInt.ok, wantInt.value));

    const TRealEntry gotReal = RealEntry(text);
    const entry_oracle::Real wantReal = entry_oracle::ReadReal(text);
    // == also takes 0 for -0: the sign of a zero is not part of the rule.
    if (gotReal.Ok != wantReal.ok || !(gotReal.Value == wantReal.value) || !std::isfinite(gotReal.Value))
        Disagree("RealEntry", text, Describe(gotReal.Ok, gotReal.Value), Describe(wantReal.ok, wantReal.value));
    return 0;
}
