// The names a journal or a record may act on: the book's own data files only.
#include "transaction/verborgen.h"

#include "testhilfen.h"
#include "transaction/transaktion.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qvt::test {
namespace {

TEST(Datendateiname, NurDieDateienDesBuchs) {
    const std::pair<std::string, bool> faelle[] = {
        {"A_Quorvantel.qvt", true},
        {"A_Kassendaten202612.qvt", true},
        {"A_Kassendaten099901.qvt", true},  // a year below 1000
        {"A_Kassendaten99903.qvt", true},   // as the program names it
        {"A_Anwaltshonorare103.qvt", true}, // January of the year 1
        {"A_Kassendaten1000001.qvt", true}, // after the closing of December 9999
        {"A_Kassendaten10000001.qvt", false},
        {"A_Kassendaten13.qvt", false},
        {"A_Kassendaten99900.qvt", false},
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

// A journal larger than any book's is never read, so that it cannot take all memory; the start
// refuses it, naming it and the command that sets it aside.
TEST(Journalgroesse, EinRiesigesJournalWirdNichtGelesen) {
    TTempVerzeichnis dir;
    TArbeitsverzeichnis imDir(dir.Pfad());
    std::filesystem::create_directory(dir / ".quorvantel");
    SchreibeDatei(dir / ".quorvantel/journal", "QVT-JOURNAL 2\n");
    const std::uintmax_t groesse = std::uintmax_t{3} << 30; // sparse: no disk taken
    std::filesystem::resize_file(dir / ".quorvantel/journal", groesse);
    TDateisystem fs(false);
    TTransaktion tx(fs);
    try {
        tx.Wiederherstellen();
        ADD_FAILURE() << "kein Fehler";
    } catch (const TVerborgenFehler& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("/.quorvantel/journal\" ist größer als 1 GiB"), std::string::npos)
            << text;
        EXPECT_NE(text.find(BeiseiteBefehl), std::string::npos) << text;
    }
    EXPECT_EQ(std::filesystem::file_size(dir / ".quorvantel/journal"), groesse);
}

} // namespace
} // namespace qvt::test
