// The rooms of src/ depend one way, and only fs touches files: checked on the sources, and the
// check itself on a sample folder that breaks every rule once.
#include "raeume/raumpruefung.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

const fs::path Quelle = QVT_QUELLEN;
const fs::path Probe = QVT_RAUMPROBE;

std::string Liste(const std::vector<std::string>& zeilen) {
    std::string text;
    for (const std::string& z : zeilen)
        text += z + "\n";
    return text;
}

TEST(Raumordnung, JederRaumIstEinOrdnerUndJederOrdnerEinRaum) {
    const TRaumordnung ordnung = LiesRaumordnung(Quelle / "raeume.txt");
    ASSERT_FALSE(ordnung.reihenfolge.empty());
    for (const std::string& raum : ordnung.reihenfolge)
        EXPECT_TRUE(fs::is_directory(Quelle / raum)) << raum;
    for (const auto& e : fs::directory_iterator(Quelle)) {
        if (e.is_directory()) {
            EXPECT_TRUE(ordnung.ebene.count(e.path().filename().string())) << e.path();
        }
    }
}

// The map names the rooms from the front ends down, each with its line of raeume.txt; rooms of
// one level in the file's order.
TEST(Raumordnung, DieKarteDerReadmeNenntDieRaeumeWieDieReihenfolge) {
    const TRaumordnung ordnung = LiesRaumordnung(Quelle / "raeume.txt");
    std::vector<std::string> erwartet;
    for (const std::string& raum : ordnung.reihenfolge)
        erwartet.push_back(raum + " " + ordnung.text.at(raum));
    std::stable_sort(erwartet.begin(), erwartet.end(), [&](const auto& a, const auto& b) {
        return ordnung.ebene.at(a.substr(0, a.find(' '))) >
               ordnung.ebene.at(b.substr(0, b.find(' ')));
    });
    EXPECT_EQ(Liste(RaeumeDerKarte(Quelle.parent_path() / "README.md")), Liste(erwartet));
}

TEST(Raumordnung, SrcBindetNurTiefereRaeumeEinUndNurFsRuehrtDateienAn) {
    const std::vector<std::string> verstoesse =
        PruefeRaeume(LiesRaumordnung(Quelle / "raeume.txt"), Quelle);
    EXPECT_TRUE(verstoesse.empty()) << verstoesse.size() << " Verstöße:\n" << Liste(verstoesse);
}

TEST(Raumordnung, PruefungNenntJedenVerstossDerProbeUndNurDiese) {
    const std::vector<std::string> erwartet = {
        "src/booking/nachbar.cpp:1: bindet \"closing/sozialanteil.h\" ein, aus closing, einem "
        "Nachbarn von booking",
        "src/report/roh.cpp:11: roher Dateizugriff ::unlink außerhalb von fs",
        "src/report/roh.cpp:12: roher Dateizugriff std::ifstream außerhalb von fs",
        "src/report/roh.cpp:13: liest \"/proc/locks\" außerhalb von fs",
        "src/store/hoch.cpp:2: bindet \"book/buch.h\" ein, aus book, einem Raum über store",
        "src/werkzeug: steht in keinem Raum",
    };
    EXPECT_EQ(Liste(PruefeRaeume(LiesRaumordnung(Quelle / "raeume.txt"), Probe)), Liste(erwartet));
}

} // namespace
} // namespace qvt::test
