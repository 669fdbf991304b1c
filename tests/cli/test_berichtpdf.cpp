// The reports from the shell: quorvantel --bericht and --kontoauszug write PDF files without a
// screen whose text holds the lines qvt verlauf and qvt konto print on the same book; what they
// cannot report ends with 1 and a German message, and no file.
#include "cli/qvtlauf.h"
#include "testhilfen.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

#ifdef QVT_FENSTER

// Reduces each line to its words with single spaces between them and drops blank lines, so that
// column padding does not matter: "Honorare      12" and "Honorare 12" both become "Honorare 12".
// Line order is kept.
std::vector<std::string> EngeZeilen(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string z; std::getline(in, z);) {
        std::istringstream w(z);
        std::string wort, eng;
        while (w >> wort)
            eng += (eng.empty() ? "" : " ") + wort;
        if (!eng.empty()) v.push_back(eng);
    }
    return v;
}

// Compares whole lines, so a figure with extra digits or further text on the same line does not
// pass.
bool Enthaelt(const std::vector<std::string>& zeilen, const std::string& zeile) {
    return std::find(zeilen.begin(), zeilen.end(), zeile) != zeilen.end();
}

class BerichtPdf : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
        fs::create_directory(buch_);
        ASSERT_EQ(Qvt({"-C", buch_.string(), "autobuchen", Testdaten("verlauf/skript.txt")}).status,
                  0);
    }
    // Without a display: the program chooses the offscreen platform itself.
    TLauf Fenster(std::vector<std::string> argumente) {
        // The folder option goes in front of the arguments of the test. The empty values below
        // remove the variables, so neither a display nor a platform set by the user reaches the
        // program.
        argumente.insert(argumente.begin(), {"-C", buch_.string()});
        return Programm(QVT_FENSTER, argumente,
                        {{"QT_QPA_PLATFORM", ""},
                         {"DISPLAY", ""},
                         {"WAYLAND_DISPLAY", ""},
                         {"XDG_RUNTIME_DIR", ablage_.Pfad().string()}});
    }
    // The final "-" sends the text to standard output. The path is absolute because execve does
    // not search PATH; if the tool cannot be started, the result is empty and the expectations on
    // its lines fail.
    std::vector<std::string> PdfZeilen(const fs::path& pdf) {
        return EngeZeilen(Programm("/usr/bin/pdftotext", {"-layout", pdf.string(), "-"}).aus);
    }
    // Must stay declared before buch_, whose initializer uses it.
    TTempVerzeichnis ablage_;
    fs::path buch_ = ablage_ / "buch";
};

TEST_F(BerichtPdf, DieZahlenSindDieVonQvt) {
    const fs::path bericht = ablage_ / "bericht.pdf", konto = ablage_ / "konto.pdf";
    const TLauf b = Fenster({"--bericht", "200611", "--pdf", bericht.string()});
    ASSERT_EQ(b.status, 0) << b.err;
    const TLauf k = Fenster({"--kontoauszug", "Elvorn", "--pdf", konto.string()});
    ASSERT_EQ(k.status, 0) << k.err;

    // qvt verlauf's line of the month, its figures one by one.
    std::string zeile;
    // The space after the month ties the match to the whole first column. Without such a line
    // zeile stays empty and the size check below stops the test before any figure is indexed.
    for (const std::string& z : EngeZeilen(Qvt({"-C", buch_.string(), "verlauf"}).aus))
        if (z.rfind("200611 ", 0) == 0) zeile = z;
    std::istringstream in(zeile);
    std::vector<std::string> w;
    for (std::string s; in >> s;)
        w.push_back(s);
    // Field 0 is the month, and fields 2 to 11 are used below, so a change to the columns of
    // verlauf has to be followed here.
    ASSERT_EQ(w.size(), 12u) << zeile;
    const auto zeilen = PdfZeilen(bericht);
    EXPECT_TRUE(Enthaelt(zeilen, "Übertrag aus dem Vormonat " + w[8]));
    // The page puts the figure in parentheses first, though verlauf prints it second: with w[2] =
    // 500 and w[3] = 5 the line is "Einzahlungen (5) 500".
    EXPECT_TRUE(Enthaelt(zeilen, "Einzahlungen (" + w[3] + ") " + w[2]));
    EXPECT_TRUE(Enthaelt(zeilen, "Auszahlungen ohne Honorare (" + w[5] + ") " + w[4]));
    EXPECT_TRUE(Enthaelt(zeilen, "davon Eigenanteile " + w[6]));
    EXPECT_TRUE(Enthaelt(zeilen, "Honorare " + w[7]));
    EXPECT_TRUE(Enthaelt(zeilen, "Kasse am Monatsende (Übertrag in den nächsten Monat) " + w[9]));
    EXPECT_TRUE(Enthaelt(zeilen, "Sozialanteil im Monat " + w[10]));
    EXPECT_TRUE(Enthaelt(zeilen, "Sozialanteil nach dem Abschluss " + w[11]));
    // The page shows the resolved path, which differs from buch_ when the temporary folder lies
    // behind a symbolic link.
    EXPECT_TRUE(Enthaelt(zeilen, "Buch: " + fs::canonical(buch_).string() + " Monat 11/2006"));
    // The footer says whether the log's chain was intact, in the words qvt's check would use.
    bool kette = false;
    // Only the beginning is compared, since the line number that follows depends on the length of
    // the log.
    for (const std::string& z : zeilen)
        kette = kette || z.rfind("Protokollkette intakt bis Zeile ", 0) == 0;
    EXPECT_TRUE(kette);

    // Every line of qvt konto but the titles, which the page wraps.
    const auto kontoZeilen = PdfZeilen(konto);
    const auto qvt = EngeZeilen(Qvt({"-C", buch_.string(), "konto", "Elvorn"}).aus);
    // Fixes the number of lines, so the loop cannot pass on empty or shortened output. Index 0
    // holds the titles and is skipped.
    ASSERT_EQ(qvt.size(), 7u);
    for (std::size_t i = 1; i < qvt.size(); ++i)
        EXPECT_TRUE(Enthaelt(kontoZeilen, qvt[i])) << qvt[i];
    const std::string info = Programm("/usr/bin/pdfinfo", {konto.string()}).aus;
    // A4 is 210 x 297 mm; at 72 points per 25.4 mm that gives about 595 x 842.
    EXPECT_TRUE(Enthaelt(EngeZeilen(info), "Page size: 595 x 842 pts (A4)")) << info;
    EXPECT_TRUE(Enthaelt(EngeZeilen(info), "Pages: 1")) << info;
}

TEST_F(BerichtPdf, WasSichNichtBerichtenLaesstEndetMitEinerMeldung) {
    const fs::path pdf = ablage_ / "x.pdf";
    // Status 1 stands for a well-formed request that cannot be carried out, 2 for a command line
    // that is itself wrong, such as a missing --pdf or a month not written JJJJMM.
    const struct {
        std::vector<std::string> argumente;
        int status;
        std::string meldung;
    } faelle[] = {
        {{"--bericht", "200702", "--pdf", pdf.string()},
         1,
         "Nicht ausgeführt: Der Monat 200702 ist noch nicht abgeschlossen.\n"},
        {{"--bericht", "209901", "--pdf", pdf.string()},
         1,
         "Nicht ausgeführt: Das Buch hat keinen Monat 209901.\n"},
        {{"--kontoauszug", "Niemand", "--pdf", pdf.string()},
         1,
         "Nicht ausgeführt: Dieser Teilhaber existiert nicht.\n"},
        {{"--bericht", "200611", "--pdf", (ablage_ / "fehlt" / "x.pdf").string()},
         1,
         "Fehler: Die Datei \"" + (ablage_ / "fehlt" / "x.pdf").string() +
             "\" kann nicht geschrieben werden.\n"},
        {{"--bericht", "200611"},
         2,
         "quorvantel: --bericht und --kontoauszug verlangen --pdf DATEI\n"},
        {{"--bericht", "2006-11", "--pdf", pdf.string()},
         2,
         "quorvantel: --bericht verlangt einen Monat JJJJMM\n"},
        {{"--kontoauszug", "Elvorn", "--von", "2006", "--pdf", pdf.string()},
         2,
         "quorvantel: --von und --bis verlangen einen Monat JJJJMM\n"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.meldung);
        const TLauf l = Fenster(f.argumente);
        EXPECT_EQ(l.status, f.status);
        // Searched for rather than compared whole, so other lines on standard error do not matter.
        EXPECT_NE(l.err.find(f.meldung), std::string::npos) << l.err;
        // All cases share this path, so a file written by one would also fail the cases after it.
        EXPECT_FALSE(fs::exists(pdf));
    }
}

#endif

} // namespace
} // namespace qvt::test
