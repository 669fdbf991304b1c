// The names a journal or a record may act on: the book's own data files only.
#include "transaction/verborgen.h"

#include <gtest/gtest.h>

namespace qvt::test {
namespace {

TEST(Datendateiname, NurDieDateienDesBuchs) {
    const std::pair<std::string, bool> faelle[] = {
        {"A_Quorvantel.qvt", true},
        {"A_Kassendaten202612.qvt", true},
        {"A_Kassendaten099901.qvt", true}, // a year below 1000
        {"A_Anwaltshonorare202601.qvt", true},
        {"Elvorn.qvt", true},
        {"Anna Berg.qvt", true},
        {"Tamberlind\xC3\xA9.qvt", true},
        {"A_Kassendaten202613.qvt", false},
        {"A_Kassendaten.qvt", false},
        {"A_Kassendaten2026012.qvt", false},
        {"A_Anwaltshonorare20261.qvt", false},
        {"a_quorvantel.qvt", false},
        {"A_Quorvantel", false},
        {"Elvorn", false},
        {".qvt", false},
        {"..qvt", false},
        {".", false},
        {"..", false},
        {"../Elvorn.qvt", false},
        {"unter/Elvorn.qvt", false},
        {"/etc/Elvorn.qvt", false},
        {"unter\\Elvorn.qvt", false},
        {std::string("Elvorn.qvt\0", 11), false},
        {std::string("Elv\0orn.qvt", 11), false},
        {"Elv\norn.qvt", false},
        {"", false},
    };
    for (const auto& [name, gilt] : faelle)
        EXPECT_EQ(IstDatendateiName(name), gilt) << Sichtbar(name);
}

// What a save of the store never leaves in a data file, by the store's own rule.
TEST(Datendateiname, UngespeicherteStaende) {
    EXPECT_FALSE(UngespeichertGrund("[Kopf]\r\nA=1\r\n"));
    EXPECT_FALSE(UngespeichertGrund(""));
    EXPECT_TRUE(UngespeichertGrund("\xEF\xBB\xBF[Kopf]\r\n"));
    EXPECT_TRUE(UngespeichertGrund(std::string("[Kopf]\r\nA=\0\r\n", 13)));
    EXPECT_TRUE(UngespeichertGrund("vorn\r\n[Kopf]\r\n"));
}

} // namespace
} // namespace qvt::test
