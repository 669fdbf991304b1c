// Backups end to end: a book put back from one byte for byte and taken back again, damaged
// archives refused naming the damage, and a backup killed at any of its file-system calls.
#include "cli/stoerlauf.h"
#include "fs/sha256.h"
#include "geschichte.h"
#include "testhilfen.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

namespace qvt::test {
namespace {

namespace fs = std::filesystem;

// Collects the .zip files directly in a folder. The other tests' checks for "no backup" and
// "exactly one backup" rest on this list, which ignores files with other extensions.
std::vector<fs::path> Archive(const fs::path& ordner) {
    std::vector<fs::path> zips;
    // A folder that does not exist counts as one without backups; directory_iterator would throw
    // on it.
    if (!fs::exists(ordner)) return zips;
    for (const auto& e : fs::directory_iterator(ordner))
        if (e.path().extension() == ".zip") zips.push_back(e.path());
    // Directory iteration has no fixed order, so the paths are sorted to give the same list on
    // every run.
    std::sort(zips.begin(), zips.end());
    return zips;
}

// The archive's entries in order, name and bytes.
std::vector<std::pair<std::string, std::string>> Eintraege(const std::string& zip) {
    std::vector<std::pair<std::string, std::string>> e;
    struct archive* a = archive_read_new();
    archive_read_support_format_zip(a);
    // libarchive reads straight from the caller's buffer here, so zip has to outlive the reader.
    // Bytes it cannot open as a zip give an empty list.
    if (archive_read_open_memory(a, zip.data(), zip.size()) != ARCHIVE_OK) return e;
    struct archive_entry* k;
    // Any result but ARCHIVE_OK ends the list, the normal end of the archive included, so a caller
    // has to check that it got as many entries as it needs.
    while (archive_read_next_header(a, &k) == ARCHIVE_OK) {
        // The buffer gets the size stated in the entry's header before the read, and the read
        // fills it in place.
        std::string inhalt(static_cast<std::size_t>(archive_entry_size(k)), '\0');
        archive_read_data(a, inhalt.data(), inhalt.size());
        e.emplace_back(archive_entry_pathname(k), std::move(inhalt));
    }
    archive_read_free(a);
    return e;
}

// The counterpart of Eintraege: packs name and content pairs into a new zip in memory, in the
// order given. The damage cases use it to build archives that are sound as zips but whose content
// no longer fits the manifest.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& eintraege) {
    std::string bytes;
    struct archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    // With a last block of 1 byte the output is not padded to the full block size, so the string
    // ends where the zip ends.
    archive_write_set_bytes_in_last_block(a, 1);
    archive_write_open2(
        a, &bytes, nullptr,
        [](struct archive*, void* z, const void* d, size_t n) -> la_ssize_t {
            // libarchive hands back the pointer given to archive_write_open2, here the address of
            // bytes, and each block is appended to it.
            static_cast<std::string*>(z)->append(static_cast<const char*>(d), n);
            // Returning the full count tells libarchive that the whole block was taken.
            return static_cast<la_ssize_t>(n);
        },
        nullptr, nullptr);
    for (const auto& [name, inhalt] : eintraege) {
        struct archive_entry* k = archive_entry_new();
        archive_entry_set_pathname(k, name.c_str());
        // The size has to be set before the header is written, since the header announces how much
        // data follows.
        archive_entry_set_size(k, static_cast<la_int64_t>(inhalt.size()));
        archive_entry_set_filetype(k, AE_IFREG);
        archive_entry_set_perm(k, 0644);
        archive_write_header(a, k);
        archive_write_data(a, inhalt.data(), inhalt.size());
        archive_entry_free(k);
    }
    // Closing writes the zip's central directory through the callback, so bytes is complete only
    // after this call.
    archive_write_close(a);
    archive_write_free(a);
    return bytes;
}

// A 30-year book backed up, destroyed (files removed, one replaced, one added) and put back:
// every data file as it was; taking that back gives the destroyed state again, byte for byte.
TEST(Sicherung, SpieltEinBuchVonDreissigJahrenByteFuerByteEinUndNimmtDasZurueck) {
    if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    TTempVerzeichnis dir;
    const fs::path buch = dir / "buch", ablage = dir / "ablage", skript = dir / "s.txt";
    fs::create_directories(buch);
    fs::create_directories(ablage);
    // The arguments are 30 years and 50 partners, as the timing line printed below says.
    SchreibeDatei(skript, bench::ErzeugeGeschichte(30, 50).skript);
    ASSERT_EQ(Qvt({"-C", buch.string(), "autobuchen", skript.string()}).status, 0);
    const TBaum davor = LiesBaum(buch);

    // The time is only printed, never checked, so a slow machine cannot fail the test.
    const auto start = std::chrono::steady_clock::now();
    const TLauf sichern = Qvt({"-C", buch.string(), "sichern", ablage.string()});
    const double sekunden =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(sichern.status, 0) << sichern.err;
    std::cout << "qvt sichern, 30 Jahre, 50 Teilhaber: " << sekunden << " s\n";
    const auto zips = Archive(ablage);
    // The target folder was created empty, so the one archive in it must come from this run. Given
    // a folder, the command picks the file name itself; the next test gives it a full file path
    // instead.
    ASSERT_EQ(zips.size(), 1u);
    EXPECT_EQ(sichern.aus, "Gesichert: " + zips[0].string() + "\n");
    // rfind with start position 0 can match only at the beginning, so a result of 0 means "starts
    // with".
    EXPECT_EQ(zips[0].filename().string().rfind("Quorvantel-202601-", 0), 0u) << zips[0];
    const TLauf pruefen = Qvt({"sicherung-pruefen", zips[0].string()});
    EXPECT_EQ(pruefen.status, 0) << pruefen.aus << pruefen.err;
    EXPECT_EQ(pruefen.aus, "");

    // The names of the data files that do not begin with "A_"; these are the partner files the
    // damage below picks from.
    std::vector<std::string> teilhaber;
    for (const auto& [name, bytes] : davor)
        if (name.rfind("A_", 0) != 0) teilhaber.push_back(name);
    // The steps below use the indices 0 to 2.
    ASSERT_GE(teilhaber.size(), 3u);
    fs::remove(buch / "A_Quorvantel.qvt");
    fs::remove(buch / "A_Kassendaten201003.qvt");
    fs::remove(buch / teilhaber[0]);
    // Partner 1 now holds partner 2's bytes: a file that exists under the right name with the
    // wrong content, which a restore looking only for missing files would leave as it is.
    fs::copy_file(buch / teilhaber[2], buch / teilhaber[1], fs::copy_options::overwrite_existing);
    // A file the backup does not know. The comparison with davor passes only if the restore
    // removes it.
    fs::copy_file(buch / teilhaber[2], buch / "Neuling.qvt");
    // Taken after all the damage, because undoing the restore has to lead back to exactly this
    // state and not to the sound book.
    const TBaum zerstoert = LiesBaum(buch);

    const TLauf ein = Qvt({"-C", buch.string(), "sicherung-einspielen", "--ja", zips[0].string()});
    ASSERT_EQ(ein.status, 0) << ein.err;
    EXPECT_TRUE(LiesBaum(buch) == davor) << Abweichung(LiesBaum(buch), davor, zerstoert);
    EXPECT_EQ(Qvt({"-C", buch.string(), "pruefen"}).status, 0);

    const TLauf zurueck = Qvt({"-C", buch.string(), "rueckgaengig", "--ja"});
    ASSERT_EQ(zurueck.status, 0) << zurueck.err;
    EXPECT_NE(zurueck.aus.find("Zurückgenommen: Einspielen der Sicherung vom "), std::string::npos)
        << zurueck.aus;
    EXPECT_TRUE(LiesBaum(buch) == zerstoert) << Abweichung(LiesBaum(buch), zerstoert, davor);
    // Redoing the undone restore must give the sound book once more, so both directions are
    // checked byte for byte.
    const TLauf wieder = Qvt({"-C", buch.string(), "wiederherstellen", "--ja"});
    ASSERT_EQ(wieder.status, 0) << wieder.err;
    EXPECT_TRUE(LiesBaum(buch) == davor);
}

// Each damage is named, the archive fails its check and is not put back.
TEST(Sicherung, LehntEinBeschaedigtesArchivAbUndNenntDenSchaden) {
    if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    TWerkstatt werk;
    const fs::path buch = werk / "buch";
    KopiereBuch(werk.MitGeschichte(), buch);
    ASSERT_EQ(Qvt({"-C", buch.string(), "sichern", (werk / "gut.zip").string()}).status, 0);
    const std::string gut = LiesDatei(werk / "gut.zip");
    const auto eintraege = Eintraege(gut);
    ASSERT_GT(eintraege.size(), 3u);
    // The manifest comes first. The code below relies on that twice: index 0 can stand for "not
    // found", and the last manifest case edits e[0].
    ASSERT_EQ(eintraege[0].first, "Quorvantel-Inhalt.txt");
    std::size_t iPakt = 0, iOpfer = 0; // the pact file, and a partner's
    for (std::size_t i = 0; i < eintraege.size(); ++i) {
        if (eintraege[i].first == "A_Quorvantel.qvt") iPakt = i;
        // Takes the first entry whose first '.' or '_' lies beyond position 1, which passes over
        // names like "A_Quorvantel.qvt" with '_' at 1. The manifest at index 0 matches too, but
        // storing 0 leaves iOpfer unset, so the search goes on.
        if (!iOpfer && eintraege[i].first.find_first_of("._") > 1) iOpfer = i;
    }
    ASSERT_TRUE(iPakt && iOpfer);
    const std::string opfer = eintraege[iOpfer].first;

    // One damaged archive. befund must turn up both in the standard output of the check and in the
    // error output of the refused restore.
    struct TFall {
        const char* name;
        std::string bytes;
        std::string befund; // a part of the message
    };
    std::vector<TFall> faelle;
    // A zip keeps its central directory at the end, so half the file has lost it.
    faelle.push_back({"abgeschnitten", gut.substr(0, gut.size() / 2), "abgeschnitten"});
    {
        // A byte of a partner file's compressed data: after its local header (30 bytes, the
        // name, the extra field).
        const std::string kopf = std::string("PK\x03\x04", 4);
        std::size_t o = 0;
        // Goes from one local header signature to the next until the name stored there is the
        // victim's. If none fits, o ends as npos and the assertion below stops the test.
        for (o = gut.find(kopf); o != std::string::npos; o = gut.find(kopf, o + 1)) {
            // Zip stores its numbers low byte first. In a local header the name's length is at
            // offset 26 and the extra field's at 28.
            const auto u16 = [&](std::size_t i) {
                return std::size_t(static_cast<unsigned char>(gut[i])) |
                       std::size_t(static_cast<unsigned char>(gut[i + 1])) << 8;
            };
            if (gut.compare(o + 30, u16(o + 26), opfer) == 0) {
                // Lands on the second byte of the compressed data: with a name of 10 bytes and no
                // extra field that is o + 30 + 10 + 0 + 1 = o + 41.
                o += 30 + u16(o + 26) + u16(o + 28) + 1;
                break;
            }
        }
        ASSERT_NE(o, std::string::npos);
        std::string b = gut;
        // XOR with 0x20 flips exactly one bit, so the byte is sure to change while the archive
        // keeps its length.
        b[o] = static_cast<char>(b[o] ^ 0x20);
        faelle.push_back({"ein Byte gekippt", b, "Datei " + opfer});
    }
    {
        // Each case works on its own copy of the entries, so the damages do not add up.
        auto e = eintraege;
        e.erase(e.begin() + static_cast<long>(iOpfer));
        faelle.push_back({"Datei fehlt", Zip(e), "Datei " + opfer + " fehlt im Archiv."});
    }
    {
        auto e = eintraege;
        e.emplace_back("Zusatz.qvt", e[iOpfer].second);
        faelle.push_back(
            {"Datei dazu", Zip(e), "Datei Zusatz.qvt steht nicht im Inhaltsverzeichnis."});
    }
    {
        // A sound zip whose file is not what the manifest says.
        auto e = eintraege;
        // One byte more than the manifest states, so the size alone gives the damage away.
        e[iOpfer].second += "x";
        faelle.push_back({"Datei geändert", Zip(e), "Datei " + opfer + ": Größe stimmt nicht"});
        // Takes the "x" off again and then flips the lowest bit of the middle byte: the length is
        // right once more and only the checksum can show the change.
        e[iOpfer].second.pop_back();
        e[iOpfer].second[e[iOpfer].second.size() / 2] ^= 1;
        faelle.push_back({"Prüfsumme", Zip(e), "Datei " + opfer + ": Prüfsumme stimmt nicht"});
    }
    {
        // The manifest made to fit a partner's sum that its bookings do not give: the book's
        // own check finds it.
        auto e = eintraege;
        std::string& konto = e[iOpfer].second;
        const auto stelle = konto.find("SummeEinz=");
        ASSERT_NE(stelle, std::string::npos);
        // "SummeEinz=" has 10 characters, so the 9 goes in front of the number's first digit: 150
        // would become 9150.
        konto.insert(stelle + 10, "9");
        std::string& manifest = e[0].second;
        // A manifest line is checksum, tab, size, tab, name. ende is the tab before the name and
        // anfang the start of the line, so the replacement swaps checksum and size and keeps the
        // name.
        const std::string zeile = "\t" + opfer + "\n";
        const auto ende = manifest.find(zeile);
        const auto anfang = manifest.rfind('\n', ende) + 1;
        manifest.replace(anfang, ende - anfang,
                         Sha256Hex(konto) + "\t" + std::to_string(konto.size()));
        faelle.push_back({"Inhalt", Zip(e), "Inhalt: " + opfer});
    }
    faelle.push_back({"kein Zip", "kein Archiv", "kein lesbares Zip-Archiv"});

    const TBaum davor = LiesBaum(buch);
    // All cases share one book. That works because each refused restore has to leave it as it was,
    // which the last check of every round confirms.
    for (const TFall& f : faelle) {
        SCOPED_TRACE(f.name);
        const fs::path zip = werk / "kaputt.zip";
        SchreibeDatei(zip, f.bytes);
        const TLauf p = Qvt({"sicherung-pruefen", zip.string()});
        EXPECT_EQ(p.status, 1);
        EXPECT_NE(p.aus.find(f.befund), std::string::npos) << p.aus << p.err;
        const TLauf ein = Qvt({"-C", buch.string(), "sicherung-einspielen", "--ja", zip.string()});
        // A refused restore ends with 3, while the check of the same archive ends with 1.
        EXPECT_EQ(ein.status, 3) << ein.err;
        EXPECT_NE(ein.err.find(f.befund), std::string::npos) << ein.err;
        EXPECT_TRUE(LiesBaum(buch) == davor);
    }
}

// Killed at each of its file-system calls, a backup leaves the earlier backups as they were and
// under an archive's name only whole archives; the next backup removes what it left.
TEST(Sicherung, EinAbbruchBeiJedemAufrufLaesstDieAltenSicherungenUndKeinHalbesArchiv) {
#if defined(QVT_ASAN)
    GTEST_SKIP() << "the preloaded fault library would come before AddressSanitizer's runtime";
#endif
    if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    TWerkstatt werk;
    const fs::path vorlage = werk / "vorlage", buch = werk / "buch";
    KopiereBuch(werk.MitGeschichte(), vorlage);
    ASSERT_EQ(Qvt({"-C", vorlage.string(), "sichern"}).status, 0);
    const fs::path ordner = fs::path(".quorvantel") / "sicherungen";
    // The one just made.
    std::map<std::string, std::string> alt;
    for (const fs::path& zip : Archive(vorlage / ordner))
        alt[zip.filename().string()] = LiesDatei(zip);
    // Without an earlier backup the loop over alt further down would check nothing.
    ASSERT_GE(alt.size(), 1u);

    KopiereBuch(vorlage, buch);
    // A run without a fault, which counts and logs the file-system calls. It works on a copy, so
    // that vorlage keeps only the backup made above.
    const TGestoerterLauf probe = QvtGestoert({"-C", buch.string(), "sichern"}, {}, true);
    ASSERT_EQ(probe.status, 0) << probe.err;
    ASSERT_GT(probe.gezaehlt, 2);
    int getoetet = 0;
    // Calls are numbered from 1 and the log from 0, hence n - 1 in the trace.
    for (long n = 1; n <= probe.gezaehlt; ++n) {
        SCOPED_TRACE("Abbruch bei Aufruf " + std::to_string(n) + ": " +
                     probe.protokoll.at(static_cast<std::size_t>(n - 1)));
        // Every round starts from the same book; otherwise the remains of the last kill and the
        // backup made after it would change the calls.
        KopiereBuch(vorlage, buch);
        const TGestoerterLauf lauf = QvtGestoert({"-C", buch.string(), "sichern"}, {"", n, "kill"});
        // A status of -1 is counted as a killed run. The comparison after the loop then proves
        // that every planned kill took place and no round passed by simply finishing.
        if (lauf.status == -1) ++getoetet;
        for (const auto& [name, bytes] : alt)
            EXPECT_EQ(LiesDatei(buch / ordner / name), bytes) << name;
        // The kill may have come before or after the new archive got its name, so their number is
        // left open; whatever ends in .zip must pass the check.
        for (const fs::path& zip : Archive(buch / ordner)) {
            const TLauf p = Qvt({"sicherung-pruefen", zip.string()});
            EXPECT_EQ(p.status, 0) << zip << ": " << p.aus;
        }
        // This run follows directly on the killed one, with no cleaning up in between, so it also
        // shows that the remains do not block a new backup.
        ASSERT_EQ(Qvt({"-C", buch.string(), "sichern"}).status, 0);
        for (const auto& e : fs::directory_iterator(buch / ordner))
            EXPECT_EQ(e.path().extension(), ".zip") << e.path();
    }
    EXPECT_EQ(getoetet, probe.gezaehlt);
}

// A replay closes 120 months and writes no backup (its script is the book's source); a closing
// writes one, and a closing whose backup fails (the archive's rename, the disk full) is complete
// all the same, and a notice says why there is no backup.
TEST(Sicherung, NachEinemAbschlussEineSicherungUndEineGescheiterteLaesstDenAbschlussBestehen) {
#if defined(QVT_ASAN)
    GTEST_SKIP() << "the preloaded fault library would come before AddressSanitizer's runtime";
#endif
    if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    TWerkstatt werk;
    const fs::path buch = werk / "buch", skript = werk / "s.txt";
    fs::create_directories(buch);
    SchreibeDatei(skript, bench::ErzeugeGeschichte(10, 20).skript);
    const TLauf lauf = Qvt({"-C", buch.string(), "autobuchen", skript.string()});
    ASSERT_EQ(lauf.status, 0) << lauf.err;
    const fs::path ordner = buch / ".quorvantel" / "sicherungen";
    EXPECT_TRUE(Archive(ordner).empty());

    const std::vector<std::string> args = {"-C", buch.string(), "monat-abschliessen", "--ja"};
    const fs::path vorlage = werk / "vorlage";
    // Copied before the closing, so that the disturbed run below closes the same month from the
    // same state.
    KopiereBuch(buch, vorlage);
    // Only rename calls are counted here. The disturbed run uses the same filter, so a call's
    // number means the same in both.
    const TGestoerterLauf probe = QvtGestoert(args, {"rename"}, true);
    ASSERT_EQ(probe.status, 0) << probe.err;
    const auto zips = Archive(ordner);
    ASSERT_EQ(zips.size(), 1u);
    EXPECT_NE(zips[0].string().find("-auto.zip"), std::string::npos);
    EXPECT_EQ(Qvt({"sicherung-pruefen", zips[0].string()}).status, 0);
    // The book after an undisturbed closing, which the closing with the failed backup has to
    // match.
    const TBaum danach = LiesBaum(buch);
    // The number of the last rename whose log line mentions .zip, counted from 1: a match at index
    // 4 gives call 5. It stays 0 if there is none, which the assertion catches.
    long zipUmbenannt = 0;
    for (std::size_t i = 0; i < probe.protokoll.size(); ++i)
        if (probe.protokoll[i].find(".zip") != std::string::npos) zipUmbenannt = long(i) + 1;
    ASSERT_GT(zipUmbenannt, 0);

    KopiereBuch(vorlage, buch);
    const TGestoerterLauf gestoert = QvtGestoert(args, {"rename", zipUmbenannt, "ENOSPC"});
    EXPECT_EQ(gestoert.status, 0) << gestoert.err;
    EXPECT_NE(gestoert.err.find("Hinweis: Der Monat ist abgeschlossen, aber die Sicherung danach "
                                "ist fehlgeschlagen: "),
              std::string::npos)
        << gestoert.err;
    EXPECT_NE(gestoert.err.find("kann nicht erstellt werden."), std::string::npos) << gestoert.err;
    EXPECT_TRUE(LiesBaum(buch) == danach);
    // No archive here and nothing but .zip files in the loop below: together they mean that the
    // folder is empty and the failed backup left no partial file.
    EXPECT_TRUE(Archive(ordner).empty());
    for (const auto& e : fs::directory_iterator(ordner))
        EXPECT_EQ(e.path().extension(), ".zip") << e.path();
}

// Without the archive library, which is loaded only for a backup, the backup commands stop
// with a message naming it and its package and change nothing; a closing is complete and says
// that its backup failed; the other commands run as ever.
TEST(Sicherung, OhneDieArchivbibliothekHaltenNurDieSicherungenAnUndNennenSie) {
    if (!HatDeutschesLocale()) GTEST_SKIP() << "Locale de_DE.UTF-8 fehlt (localedef)";
    TTempVerzeichnis dir;
    const fs::path buch = dir / "buch", ohne = dir / "ohne", gut = dir / "gut.zip";
    fs::create_directories(buch);
    fs::create_directories(ohne);
    ASSERT_EQ(Qvt({"-C", buch.string(), "pakt-anlegen", "--ja"}).status, 0);
    ASSERT_EQ(Qvt({"-C", buch.string(), "einzahlen", "Elvorn"}).status, 0);
    // Made while the library still loads, so that the failures below can come only from the
    // missing library and not from the archive.
    ASSERT_EQ(Qvt({"-C", buch.string(), "sichern", gut.string()}).status, 0);
    // Found by the loader before the system's library: a file that is none.
    SchreibeDatei(ohne / "libarchive.so.13", "keine Bibliothek");
    // Runs the program with the folder of the false library as its LD_LIBRARY_PATH. The setting
    // goes to that one run; calls through Qvt still find the real library.
    auto ohneBibliothek = [&](const std::vector<std::string>& a) {
        std::vector<std::string> argumente = {"-C", buch.string()};
        argumente.insert(argumente.end(), a.begin(), a.end());
        return Programm(QVT_PROGRAMM, argumente, {{"LD_LIBRARY_PATH", ohne.string()}});
    };
    // The text ends at the opening bracket and paket begins with the closing one. The loader's own
    // reason stands between them and differs between systems, so it is not compared.
    const std::string meldung = "Die Bibliothek \"libarchive.so.13\", mit der Quorvantel "
                                "Sicherungen schreibt und liest, lässt sich nicht laden (";
    const std::string paket = "). Bitte das Paket libarchive13 installieren; alle anderen "
                              "Befehle gehen auch ohne sie.\n";
    const auto vorher = Bestand(buch);
    for (const std::vector<std::string>& a :
         std::vector<std::vector<std::string>>{{"sichern", (dir / "neu.zip").string()},
                                               {"sicherung-pruefen", gut.string()},
                                               {"sicherung-einspielen", gut.string(), "--ja"}}) {
        SCOPED_TRACE(a[0]);
        const TLauf l = ohneBibliothek(a);
        EXPECT_EQ(l.status, 1);
        EXPECT_EQ(l.err.rfind("Fehler: " + meldung, 0), 0u) << l.err;
        EXPECT_NE(l.err.find(paket), std::string::npos) << l.err;
        EXPECT_EQ(Bestand(buch), vorher);
    }
    // The failed backup must not leave even an empty file under the name it was given.
    EXPECT_FALSE(fs::exists(dir / "neu.zip"));
    // Comes after the loop because it changes the book, which the loop compares with vorher in
    // every round.
    const TLauf abschluss = ohneBibliothek({"monat-abschliessen", "--ja"});
    EXPECT_EQ(abschluss.status, 0) << abschluss.err;
    EXPECT_EQ(abschluss.err.rfind("Hinweis: Der Monat ist abgeschlossen, aber die Sicherung "
                                  "danach ist fehlgeschlagen: " +
                                      meldung,
                                  0),
              0u)
        << abschluss.err;
    const TLauf status = ohneBibliothek({"status"});
    EXPECT_EQ(status.status, 0);
    // A command that needs no archive must not mention the library at all.
    EXPECT_EQ(status.err, "");
    // With the usual search path the same archive passes, so the failures above were due to the
    // library alone.
    EXPECT_EQ(Qvt({"sicherung-pruefen", gut.string()}).status, 0);
}

} // namespace
} // namespace qvt::test
