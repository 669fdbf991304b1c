// Numbers read in the C locale give the same double on every system, also at the ends of its
// range, whatever the regional settings say.
#include "fs/region.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cstdint>

namespace qvt::test {
namespace {

struct TCZahl {
    const char* text;
    std::uint64_t bits; // as glibc's strtod gives them
};

TEST(ZahlImCLocale, GibtDieBitsDesStrtodVonLinux) {
    const TCZahl faelle[] = {
        {"0.5e0", 0x3fe0000000000000},
        {"12.e5", 0x41324f8000000000},
        {"0.3e0", 0x3fd3333333333333},
        {"1.5e-10", 0x3de49da7e361ce4c},
        {"9007199254740993.e0", 0x4340000000000000}, // halfway: to even
        {"123456789012345678901234567890.12345e-5", 0x44f056e0f36a6444},
        {"1.7976931348623157e308", 0x7fefffffffffffff},
        {"1.7976931348623159e308", 0x7ff0000000000000}, // rounds past the largest
        {"1.e309", 0x7ff0000000000000},
        {"-1.e309", 0xfff0000000000000},
        {"1.e1000000000000", 0x7ff0000000000000},
        {"4.9406564584124654e-324", 0x0000000000000001},
        {"2.4703282292062327e-324", 0x0000000000000000},
        {"2.4703282292062328e-324", 0x0000000000000001},
        {"-7.0e-320", 0x8000000000003758},
        {"0.000001e-310", 0x000000000134d761},
        {"1000000000000000000000.e-330", 0x0000b8157268fdaf},
        {"0.0000000001e318", 0x7fe1ccf385ebc8a0},
        {"-0.e-400", 0x8000000000000000},
        {"1.e-1000000000000", 0x0000000000000000},
        {"0.e0", 0x0000000000000000},
    };
    // A decimal comma in the program's locale must not change the reading.
    const char* vorher = std::setlocale(LC_NUMERIC, nullptr);
    const std::string alt = vorher ? vorher : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const TCZahl& f : faelle) {
        SCOPED_TRACE(f.text);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(ZahlImCLocale(f.text)), f.bits);
    }
    std::setlocale(LC_NUMERIC, alt.c_str());
}

} // namespace
} // namespace qvt::test
