/*
 * Parses regional text into day numbers and formats them back, checking the results against a
 * vector table and hand-written rows. A TDateTime counts days, with 1899-12-30 as day 0 and the
 * time of day as the fraction. Parsing takes a reference day besides the TRegion, so no result
 * depends on the day the tests run. The POSIX tests derive a region from a named locale and
 * compare it with fixed values.
 */
#include "store/werte.h"
#include "testhilfen.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <iostream>
#include <locale.h>

namespace qvt {
namespace {

// Cuts at fixed positions, so "2006-03-15" gives 2006, 3 and 15. The separators are not looked at.
TDateTime TagAusIso(const std::string& iso) {
    return KodiereDatum(std::stoi(iso.substr(0, 4)), std::stoi(iso.substr(5, 2)),
                        std::stoi(iso.substr(8, 2)));
}

// "38777" or "1861321/48": both parts are exact doubles, so the quotient is the correctly
// rounded value of the fraction.
double Bruch(const std::string& s) {
    auto strich = s.find('/');
    if (strich == std::string::npos) return static_cast<double>(std::stoll(s));
    // "1861321/48" is 38777 + 25/48, that is day 38777 at 12:30.
    return static_cast<double>(std::stoll(s.substr(0, strich))) /
           static_cast<double>(std::stoll(s.substr(strich + 1)));
}

// Each row holds the input text in hex, the reference day and the expected value, or NONE where
// the text must be refused.
TEST(TextZuDatumZeit, Vektortabelle) {
    const TRegion de = TRegion::Deutsch();
    auto tabelle = test::LiesTabelle("vektoren/datetime_parse.tsv");
    ASSERT_FALSE(tabelle.empty());
    int bestanden = 0;
    for (const auto& zeile : tabelle) {
        // An ASSERT, because the columns are indexed right below; a malformed row ends the whole
        // test.
        ASSERT_EQ(zeile.size(), 3u);
        std::string text = test::HexZuBytes(zeile[0]);
        auto ist = TextZuDatumZeit(text, de, TagAusIso(zeile[1]));
        bool gut;
        if (zeile[2] == "NONE") {
            gut = !ist.has_value();
            EXPECT_FALSE(ist.has_value()) << "'" << text << "' gave " << ist.value_or(0);
        } else {
            // Compared without tolerance: the parser must arrive at the very double that Bruch
            // computes.
            gut = ist.has_value() && *ist == Bruch(zeile[2]);
            EXPECT_TRUE(gut) << "'" << text << "' expected " << zeile[2] << " got "
                             << (ist ? std::to_string(*ist) : std::string("NONE"));
        }
        if (gut) ++bestanden;
    }
    EXPECT_EQ(bestanden, static_cast<int>(tabelle.size()));
    std::cout << "datetime_parse.tsv: " << bestanden << "/" << tabelle.size() << " bestanden\n";
}

// KurzesDatum decides which number is the month, so "15/3/2006" is refused under month-first order
// instead of being swapped. A text without a year takes the year of heute, even where that day is
// months past.
TEST(TextZuDatumZeit, FolgtDerReihenfolgeDesKurzenDatums) {
    const TRegion rf = TRegion::Rueckfall();
    const TDateTime heute = KodiereDatum(2026, 12, 22);
    EXPECT_EQ(TextZuDatumZeit("3/15/2006", rf, heute), KodiereDatum(2006, 3, 15));
    EXPECT_EQ(TextZuDatumZeit("3/15", rf, heute), KodiereDatum(2026, 3, 15));
    EXPECT_EQ(TextZuDatumZeit("15/3/2006", rf, heute), std::nullopt);
    TRegion iso = rf;
    iso.DatumTrenner = '-';
    iso.KurzesDatum = "yyyy-MM-dd";
    EXPECT_EQ(TextZuDatumZeit("2006-03-15", iso, heute), KodiereDatum(2006, 3, 15));
    EXPECT_EQ(TextZuDatumZeit("3-15", iso, heute), KodiereDatum(2026, 3, 15));
}

TEST(Kalender, KodierenUndDekodierenSindUmkehrungen) {
    // Whole negative days decode as the day itself, not the day after.
    for (TDateTime d : {-693593.0, -657434.0, -363.0, -1.0, 0.0, 1.0, 38777.0, 2958465.0}) {
        int j, m, t;
        DekodiereDatum(d, j, m, t);
        // Checked apart from the round trip, where an error in decoding could be cancelled by a
        // matching one in encoding.
        EXPECT_TRUE(IstGueltigerTag(j, m, t)) << d;
        EXPECT_EQ(KodiereDatum(j, m, t), d) << j << "-" << m << "-" << t;
    }
    int j, m, t;
    DekodiereDatum(-1.5, j, m, t); // day -1, noon
    // The sum packs the date as yyyymmdd, here 1899-12-29. The fraction counts forward in time
    // even before day 0, so rounding -1.5 down to day -2 would be a day early.
    EXPECT_EQ(j * 10000 + m * 100 + t, 18991229);
}

struct TTextFall {
    TDateTime Wert;
    bool Deutsch;
    const char* Datum;
    const char* DatumZeit;
};

TEST(DatumText, Formate) {
    // A value at midnight has the same text in both columns, because the time is then left out.
    const TDateTime tag = KodiereDatum(2006, 3, 15);
    const TTextFall faelle[] = {
        {tag, true, "15.03.2006", "15.03.2006"},
        {tag + 0.5, true, "15.03.2006", "15.03.2006 12:00:00"},
        {tag + (9 * 3600 + 5 * 60 + 7) / 86400.0, true, "15.03.2006", "15.03.2006 09:05:07"},
        // Half a millisecond before midnight rounds into the next day.
        {tag + (86400000 - 0.4) / 86400000.0, true, "16.03.2006", "16.03.2006"},
        {KodiereDatum(1, 1, 1), true, "01.01.0001", "01.01.0001"},
        {tag, false, "3/15/06", "3/15/06"},
        {tag + 0.5, false, "3/15/06", "3/15/06 12:00:00 PM"},
        {tag + (13 * 3600 + 4 * 60) / 86400.0, false, "3/15/06", "3/15/06 1:04:00 PM"},
        {tag + 5 / 86400.0, false, "3/15/06", "3/15/06 12:00:05 AM"},
        {KodiereDatum(2009, 11, 5), false, "11/5/09", "11/5/09"},
    };
    for (const auto& f : faelle) {
        const TRegion r = f.Deutsch ? TRegion::Deutsch() : TRegion::Rueckfall();
        EXPECT_EQ(DatumText(f.Wert, r), f.Datum) << f.DatumZeit;
        EXPECT_EQ(DatumZeitText(f.Wert, r), f.DatumZeit) << f.Datum;
    }
}

TEST(DatumText, SchraegstrichIstDerDatumstrenner) {
    TRegion r = TRegion::Deutsch();
    // The slash comes out as DatumTrenner, the quoted word is copied as it stands, and a single d
    // or m is not padded with a zero.
    r.KurzesDatum = "d/m/yyyy 'Tag' d";
    EXPECT_EQ(DatumText(KodiereDatum(2006, 3, 5), r), "5.3.2006 Tag 5");
}

// The POSIX locales; Windows has none of them and reads its regional settings from the system.
#ifndef _WIN32
bool RegionGleich(const TRegion& a, const TRegion& b) {
    return a.DezimalTrenner == b.DezimalTrenner && a.DatumTrenner == b.DatumTrenner &&
           a.KurzesDatum == b.KurzesDatum && a.LangeZeit == b.LangeZeit &&
           a.Vormittag == b.Vormittag && a.Nachmittag == b.Nachmittag;
}

// Runs AusLocale with the named locale set for this thread only.
std::optional<TRegion> UnterLocale(const char* name) {
    locale_t lokal = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    // newlocale gives a null handle for a locale that is not installed; the caller then sees
    // nullopt.
    if (!lokal) return std::nullopt;
    locale_t alt = uselocale(lokal);
    TRegion r = TRegion::AusLocale();
    // The former locale goes back before the handle is freed, since a locale still in use must not
    // be freed.
    uselocale(alt);
    freelocale(lokal);
    return r;
}

TEST(AusLocale, Deutsch) {
    auto r = UnterLocale("de_DE.UTF-8");
    if (!r) GTEST_SKIP() << "locale de_DE.UTF-8 not installed";
    EXPECT_TRUE(RegionGleich(*r, TRegion::Deutsch()))
        << r->DezimalTrenner << " " << r->DatumTrenner << " " << r->KurzesDatum << " "
        << r->LangeZeit << " [" << r->Vormittag << "] [" << r->Nachmittag << "]";
}

TEST(AusLocale, C) {
    auto r = UnterLocale("C");
    // The C locale exists on every POSIX system, so its absence is a failure here and not a reason
    // to skip.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->DezimalTrenner, '.');
    EXPECT_EQ(r->DatumTrenner, '/');
    EXPECT_EQ(r->KurzesDatum, "MM/dd/yy");
    EXPECT_EQ(r->LangeZeit, "hh:nn:ss");
    EXPECT_EQ(r->Vormittag, "AM");
    EXPECT_EQ(r->Nachmittag, "PM");
    // 0.75 of a day is 18:00. The pattern has no AM/PM part, so the hour stays in 24-hour form
    // although both markers are set.
    EXPECT_EQ(DatumZeitText(KodiereDatum(2006, 3, 5) + 0.75, *r), "03/05/06 18:00:00");
}
#endif

} // namespace
} // namespace qvt
