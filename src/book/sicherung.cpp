/*
 * Writes the book's files into a zip archive and reads such an archive back, checked, for
 * restoring. On the way out a manifest with each file's checksum and size goes in first, and the
 * archive is written under a temporary name and then renamed. On the way in LiesSicherung compares
 * the archive with that manifest, and PruefeSicherungsInhalt lays the data files out in a
 * temporary folder and runs the book check on them. The book's files are named relative to the
 * working directory, which has to be its folder. Findings come back as texts, and an empty list
 * means none.
 */
#include "book/sicherung.h"

#include "base/fehler.h"
#include "book/archivbibliothek.h"
#include "book/buch.h"
#include "book/buchform.h"
#include "fs/buchordner.h"
#include "fs/lesedatei.h"
#include "fs/ordner.h"
#include "fs/sha256.h"
#include "fs/tempordner.h"
#include "report/pruefen.h"
#include "store/ini.h"
#include "transaction/befehle.h"
#include "transaction/journal.h"
#include "transaction/protokoll.h"
#include "transaction/verborgen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace qvt {

namespace {

constexpr std::string_view ManifestKopf = "Quorvantel-Sicherung";

// Used both when choosing files for a backup and when judging an archive's names, so that what is
// written is also accepted on reading.
bool IstVerborgeneSicherungsDatei(std::string_view name) {
    return name == "protokoll" || BefehlsDateiAusName(name).has_value();
}

// A name an archive may hold: a data file of the book folder or a file of its hidden folder a
// backup takes, and nothing that could lead out of the folder.
bool IstSicherungsName(std::string_view name) {
    const std::string_view verborgen = std::string_view(BuchOrdner);
    if (name.size() > verborgen.size() + 1 && name.substr(0, verborgen.size()) == verborgen &&
        name[verborgen.size()] == '/') {
        // With a further slash the name could reach a deeper folder or, through "..", leave this
        // one.
        const std::string_view rest = name.substr(verborgen.size() + 1);
        return rest.find('/') == std::string_view::npos && IstVerborgeneSicherungsDatei(rest);
    }
    return name.find('/') == std::string_view::npos && IstDatendateiName(name);
}

// Local time in 15 characters, such as 20270103-213915. AlteAutoSicherungen cuts it out of file
// names by position, so its width must not change.
std::string Zeitstempel(std::time_t zeit) {
    std::tm t{};
    ::localtime_r(&zeit, &t);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &t);
    return text;
}

// The booking month: the newest month of a cash file (the open month has one).
std::string Buchungsmonat(const std::vector<std::string>& dateien) {
    // Six digits of fixed width let max on text find the latest month: 202601 beats 202512.
    // Without a cash file the result is 000000.
    std::string monat = "000000";
    constexpr std::string_view Kasse = "A_Kassendaten";
    for (const std::string& d : dateien)
        if (d.size() == Kasse.size() + 10 && d.compare(0, Kasse.size(), Kasse) == 0 &&
            d.compare(d.size() - 4, 4, ".qvt") == 0) {
            std::string m = d.substr(Kasse.size(), 6);
            if (std::all_of(m.begin(), m.end(), [](char c) { return c >= '0' && c <= '9'; }))
                monat = std::max(monat, m);
        }
    return monat;
}

// A temporary file an interrupted backup left: "." + archive name + ".tmp-" + six characters.
bool IstSicherungsTemp(std::string_view name) {
    constexpr std::string_view Anfang = ".Quorvantel-", Marke = ".zip.tmp-";
    return name.size() > Anfang.size() + Marke.size() + 6 &&
           name.substr(0, Anfang.size()) == Anfang &&
           name.substr(name.size() - 6 - Marke.size(), Marke.size()) == Marke;
}

// The write callback of libarchive: ziel is the string handed to archive_write_open2, and
// returning n tells the library that the whole block was taken.
la_ssize_t AnsEnde(struct archive*, void* ziel, const void* daten, size_t n) {
    static_cast<std::string*>(ziel)->append(static_cast<const char*>(daten), n);
    return static_cast<la_ssize_t>(n);
}

[[noreturn]] void ArchivFehler(struct archive* a, const std::string& name) {
    const TArchivBibliothek& zip = ArchivBibliothek();
    // Copied before the free, as the message belongs to the archive object.
    const std::string grund = zip.archive_error_string(a) ? zip.archive_error_string(a) : "";
    zip.archive_write_free(a);
    throw TQvtFehler("Die Sicherung \"" + name + "\" kann nicht erstellt werden. " + grund);
}

// The zip's bytes: the manifest first, then every file as the book holds it.
std::string Archiv(const std::vector<std::pair<std::string, std::string>>& dateien,
                   const std::string& manifest, std::time_t zeit, const std::string& name) {
    const TArchivBibliothek& zip = ArchivBibliothek();
    // The callback appends here through a pointer, so the string has to stay in place until the
    // archive is closed.
    std::string bytes;
    struct archive* a = zip.archive_write_new();
    // Unpadded: the archive ends where the zip does, so that a cut is seen as one.
    if (zip.archive_write_set_format_zip(a) != ARCHIVE_OK ||
        zip.archive_write_set_bytes_in_last_block(a, 1) != ARCHIVE_OK ||
        zip.archive_write_set_options(a, "zip:compression-level=1") != ARCHIVE_OK ||
        zip.archive_write_open2(a, &bytes, nullptr, AnsEnde, nullptr, nullptr) != ARCHIVE_OK)
        ArchivFehler(a, name);
    auto eintrag = [&](const std::string& pfad, const std::string& inhalt) {
        struct archive_entry* e = zip.archive_entry_new();
        zip.archive_entry_set_pathname(e, pfad.c_str());
        zip.archive_entry_set_size(e, static_cast<la_int64_t>(inhalt.size()));
        zip.archive_entry_set_filetype(e, AE_IFREG);
        zip.archive_entry_set_perm(e, 0644);
        zip.archive_entry_set_mtime(e, zeit, 0);
        // A short write is a failure too, since the header has already announced the size.
        const bool gut = zip.archive_write_header(a, e) == ARCHIVE_OK &&
                         zip.archive_write_data(a, inhalt.data(), inhalt.size()) ==
                             static_cast<la_ssize_t>(inhalt.size());
        // Freed before the test, because ArchivFehler throws.
        zip.archive_entry_free(e);
        if (!gut) ArchivFehler(a, name);
    };
    eintrag(SicherungsManifest, manifest);
    for (const auto& [pfad, inhalt] : dateien)
        eintrag(pfad, inhalt);
    // Closing writes the zip's directory, so an error here makes the archive unusable even though
    // every entry went in.
    if (zip.archive_write_close(a) != ARCHIVE_OK) ArchivFehler(a, name);
    zip.archive_write_free(a);
    return bytes;
}

} // namespace

// Checks the files as a book of their own. A finding speaks about the backup, while an exception
// means that the check could not be carried out. The names go to the folder as given, so callers
// pass only what LiesSicherung has let through.
std::vector<std::string>
PruefeSicherungsInhalt(const std::vector<std::pair<std::string, std::string>>& dateien,
                       const TRegion& einstellungen) {
    const TTempOrdner vorlage("qvt-sicherung-");
    for (const auto& [name, bytes] : dateien) {
        if (name.find('/') != std::string::npos) continue; // only the data files
        const auto geschrieben = vorlage.Schreibe(name, bytes);
        if (geschrieben == TTempOrdner::TGeschrieben::NichtGeschlossen)
            throw TQvtFehler("Prüfung: " + name);
        if (geschrieben != TTempOrdner::TGeschrieben::Ja)
            throw TQvtFehler("Die Datei " + name +
                             " lässt sich zur Prüfung nicht "
                             "schreiben.");
    }
    // The names below and LiesBuch(".") refer to the working directory, hence the change to the
    // copy. Declared after vorlage, this object is destroyed before the folder it points to.
    TOrdnerWechsel wechsel(vorlage.Name());
    TDateisystem fs(false);
    // With a pact file in the backup RegionDesBuchs works out the region, so that amounts are read
    // as that book needs; otherwise einstellungen stays.
    TRegion region = einstellungen;
    if (fs.Existiert(PaktDateiName)) {
        TTransaktion tx(fs);
        const TIniStore pakt(PaktDateiName, tx, einstellungen);
        region = RegionDesBuchs(pakt, einstellungen,
                                [&fs](const std::string& name) { return fs.Lies(name); });
    }
    std::vector<std::string> befunde;
    for (const TBefund& b : PruefeBuch(LiesBuch(".", region), region))
        befunde.push_back("Inhalt: " + BefundText(b));
    return befunde;
}

// A missing file gives the setting as constructed. Lines without "=" or with an unknown key are
// skipped, and of a repeated key the last line counts.
TSicherungsEinstellung LiesSicherungsEinstellung(const TDateisystem& fs) {
    TSicherungsEinstellung e;
    const auto text = fs.LiesEigene(EinstellungenName, false, std::size_t{1} << 16);
    if (!text) return e;
    std::size_t anfang = 0;
    while (anfang < text->size()) {
        std::size_t ende = text->find('\n', anfang);
        if (ende == std::string::npos) ende = text->size();
        const std::string zeile = text->substr(anfang, ende - anfang);
        anfang = ende + 1;
        // Split at the first "=", so the folder's name may hold others: "sicherungsordner=/a=b"
        // gives "/a=b".
        const std::size_t gleich = zeile.find('=');
        if (gleich == std::string::npos) continue;
        const std::string schluessel = zeile.substr(0, gleich), wert = zeile.substr(gleich + 1);
        if (schluessel == "sicherungsordner") e.ordner = wert;
        if (schluessel == "hinweis-gleiche-platte") e.hinweisGezeigt = wert == "gezeigt";
    }
    return e;
}

// Rebuilds the whole file from e, so a caller has to pass every setting it wants kept; lines with
// other keys do not survive.
void SchreibeSicherungsEinstellung(TDateisystem& fs, const TSicherungsEinstellung& e) {
    std::string text;
    if (!e.ordner.empty()) text += "sicherungsordner=" + e.ordner + "\n";
    if (e.hinweisGezeigt) text += "hinweis-gleiche-platte=gezeigt\n";
    fs.LegeVerzeichnisAn(BuchOrdner);
    // Written under another name and then renamed, so an interruption leaves the old settings in
    // place.
    const std::string temp = fs.SchreibeTemp(EinstellungenName, text, fs.Fehlt(EinstellungenName),
                                             fs.Dauerhaft(), EinstellungenName);
    fs.Umbenennen(temp, EinstellungenName, EinstellungenName);
    // The rename itself outlasts a power cut only once the folder is flushed as well.
    if (fs.Dauerhaft()) fs.FlushVerzeichnisVon(EinstellungenName);
}

std::string GleichePlatteHinweis() {
    return "Die Sicherungen liegen im Ordner \"" + VollerName(SicherungsOrdnerVorgabe) +
           "\" des Buchs, auf derselben Platte wie das Buch: Geht sie verloren, sind auch sie "
           "verloren. Bitte im Menü Buch → Sicherungsordner … einen Ordner auf einer anderen "
           "Platte wählen (etwa einem USB-Stick oder einem Netzlaufwerk).";
}

// Lets no std::exception out; the result tells how far it got. With fehler set, an empty pfad
// means that no backup was written, and a filled one that the backup is there but an old one could
// not be removed.
TAutoSicherung AutoSicherung(TDateisystem& fs, std::time_t zeit) {
    TAutoSicherung a;
    try {
        const TSicherungsEinstellung e = LiesSicherungsEinstellung(fs);
        // Decided before the writing, so it holds even when the backup then fails.
        a.beiDerPlatte = e.ordner.empty() && !e.hinweisGezeigt;
        a.pfad = SchreibeSicherung(fs, e.ordner, true, zeit);
        const std::string ordner = e.ordner.empty() ? SicherungsOrdnerVorgabe : e.ordner;
        try {
            // Old backups go only after the new one is written, so a failed run costs none of
            // them.
            for (const std::string& alt : AlteAutoSicherungen(Verzeichnisinhalt(ordner)))
                fs.Entferne(ordner + "/" + alt);
        } catch (const std::exception& f) {
            a.fehler = std::string("Eine alte Sicherung ließ sich nicht entfernen: ") + f.what();
        }
    } catch (const std::exception& f) {
        a.fehler = f.what();
    }
    return a;
}

std::vector<std::string> SicherungsDateien() {
    std::vector<std::string> namen;
    TDateisystem fs(false);
    for (const std::string& n : Verzeichnisinhalt("."))
        if (IstDatendateiName(n) && fs.Art(n) == TDateiArt::Datei) namen.push_back(n);
    for (const std::string& n : Verzeichnisinhalt(BuchOrdner)) {
        const std::string pfad = std::string(BuchOrdner) + "/" + n;
        if (IstVerborgeneSicherungsDatei(n) && fs.Art(pfad) == TDateiArt::Datei)
            namen.push_back(pfad);
    }
    // Sorted, so that manifest and archive do not depend on the order in which the folder is read.
    std::sort(namen.begin(), namen.end());
    return namen;
}

// For month 202612 an automatic one is Quorvantel-202612-20270103-213915-auto.zip.
std::string SicherungsName(const std::string& monat, std::time_t zeit, bool automatisch) {
    return "Quorvantel-" + monat + "-" + Zeitstempel(zeit) + (automatisch ? "-auto" : "") + ".zip";
}

// Collects all files in memory, settles the target, then writes, and returns the path written. An
// empty ziel means the configured folder or else the default one in the book, a text ending in
// ".zip" the archive itself, and other texts a folder.
std::string SchreibeSicherung(TDateisystem& fs, const std::string& ziel, bool automatisch,
                              std::time_t zeit) {
    std::vector<std::pair<std::string, std::string>> dateien;
    std::string manifest;
    const std::vector<std::string> namen = SicherungsDateien();
    const std::string monat = Buchungsmonat(namen);
    // Three fields split by tabs, like the lines of the files, so that LiesSicherung can take them
    // all apart the same way.
    manifest = std::string(ManifestKopf) + "\t" + monat + "\t" + Zeitstempel(zeit) + "\n";
    for (const std::string& n : namen) {
        auto bytes = n.find('/') == std::string::npos ? fs.Lies(n) : fs.LiesEigene(n);
        if (!bytes) continue; // gone since the folder was read
        // Checksum and size come from the very bytes that are archived, so a change on disk in the
        // meantime cannot set the two apart. They are taken before the bytes are moved away.
        manifest += Sha256Hex(*bytes) + "\t" + std::to_string(bytes->size()) + "\t" + n + "\n";
        dateien.emplace_back(n, std::move(*bytes));
    }

    std::string ordner, pfad;
    const std::string name = SicherungsName(monat, zeit, automatisch);
    const std::string eingestellt = ziel.empty() ? LiesSicherungsEinstellung(fs).ordner : "";
    if (!eingestellt.empty()) {
        ordner = eingestellt;
    } else if (ziel.empty()) {
        ordner = SicherungsOrdnerVorgabe;
        fs.LegeVerzeichnisAn(BuchOrdner);
        fs.LegeVerzeichnisAn(ordner);
    } else if (ziel.size() > 4 && ziel.compare(ziel.size() - 4, 4, ".zip") == 0 &&
               fs.Art(ziel) != TDateiArt::Anderes) {
        // Taken as named, without a number, so the rename below replaces an archive that is
        // already there.
        pfad = ziel;
    } else {
        ordner = ziel;
    }
    if (pfad.empty()) {
        while (!ordner.empty() && ordner.size() > 1 && ordner.back() == '/')
            ordner.pop_back();
        pfad = ordner + "/" + name;
        // Two backups in one second: the second gets a number.
        for (int i = 2; !fs.Fehlt(pfad); ++i)
            pfad =
                ordner + "/" + name.substr(0, name.size() - 4) + "-" + std::to_string(i) + ".zip";
    }
    const std::string inhalt = Archiv(dateien, manifest, zeit, pfad);
    // Empty for a bare file name: then the current folder is listed and no prefix is set, as "/"
    // before a name would point to the root.
    const std::string verzeichnis = ElternOrdner(pfad);
    // Leftovers are cleared before the new temporary file exists, since its name can fit the same
    // pattern.
    for (const std::string& n : Verzeichnisinhalt(verzeichnis.empty() ? "." : verzeichnis))
        if (IstSicherungsTemp(n)) fs.Entferne((verzeichnis.empty() ? "" : verzeichnis + "/") + n);
    // The archive gets its final name only when complete, so a run that breaks off leaves no half
    // backup that looks like a whole one.
    const std::string temp = fs.SchreibeTemp(pfad, inhalt, true, fs.Dauerhaft(), pfad);
    fs.Umbenennen(temp, pfad, pfad);
    if (fs.Dauerhaft()) fs.FlushVerzeichnisVon(pfad);
    return pfad;
}

// Faults of the archive become findings, as many as can be found in one pass. The result's dateien
// holds only files that agree with the manifest, but it may lack others, so befunde has to be
// empty before it is used.
TGeleseneSicherung LiesSicherung(const std::string& archiv) {
    TGeleseneSicherung s;
    TDateisystem fs(false);
    std::optional<std::string> bytes;
    try {
        // Read whole, so that the zip's directory at its end is read as written.
        std::string ganz;
        const TLesedatei datei(archiv, false, false);
        if (!datei.Offen()) {
            s.befunde.push_back("Das Archiv \"" + archiv +
                                "\" kann nicht geöffnet werden: " + std::strerror(datei.Fehler()));
            return s;
        }
        // 0 is success, a positive value an errno, and a negative one means more than 2^30 bytes.
        const int fehler = datei.LiesBisEnde(std::size_t{1} << 30, ganz);
        if (fehler != 0) {
            s.befunde.push_back("Das Archiv \"" + archiv + "\" kann nicht gelesen werden" +
                                (fehler > 0 ? std::string(": ") + std::strerror(fehler)
                                            : std::string(" (größer als 1 GiB).")));
            return s;
        }
        bytes = std::move(ganz);
    } catch (const std::exception& e) {
        s.befunde.push_back(e.what());
        return s;
    }

    const TArchivBibliothek& zip = ArchivBibliothek();
    struct archive* a = zip.archive_read_new();
    zip.archive_read_support_format_zip(a);
    std::string manifest;
    bool manifestDa = false;
    std::map<std::string, std::string> gelesen;
    // The library reads straight from bytes, which has to stay unchanged until archive_read_free.
    if (zip.archive_read_open_memory(a, bytes->data(), bytes->size()) != ARCHIVE_OK) {
        s.befunde.push_back(
            "Das Archiv ist kein lesbares Zip-Archiv (abgeschnitten oder "
            "beschädigt): " +
            std::string(zip.archive_error_string(a) ? zip.archive_error_string(a) : ""));
        zip.archive_read_free(a);
        return s;
    }
    for (;;) {
        struct archive_entry* e = nullptr;
        const int r = zip.archive_read_next_header(a, &e);
        if (r == ARCHIVE_EOF) break;
        // A warning still delivers the entry. Other results end the reading, yet what was read so
        // far is still compared with the manifest.
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
            s.befunde.push_back(
                "Das Archiv ist beschädigt oder abgeschnitten: " +
                std::string(zip.archive_error_string(a) ? zip.archive_error_string(a) : ""));
            break;
        }
        const std::string name = zip.archive_entry_pathname(e) ? zip.archive_entry_pathname(e) : "";
        std::string inhalt;
        char puffer[65536];
        la_ssize_t n;
        // No file of a book is larger: a file that unpacks to more would only take memory.
        while ((n = zip.archive_read_data(a, puffer, sizeof puffer)) > 0 &&
               inhalt.size() <= GroessteDatei)
            inhalt.append(puffer, static_cast<std::size_t>(n));
        // The loop stops within one buffer of the limit, whatever size the entry claims to have.
        if (inhalt.size() > GroessteDatei) {
            s.befunde.push_back("Datei " + name + " im Archiv ist größer als " +
                                std::to_string(GroessteDatei >> 20) +
                                " MiB; so große Dateien hat kein Buch.");
            break;
        }
        // One damaged entry does not end the run, so several can be reported. It is not put into
        // gelesen, and the manifest's line for it will therefore report it as missing too.
        if (n < 0) {
            s.befunde.push_back(
                "Datei " + name + " im Archiv ist beschädigt: " +
                std::string(zip.archive_error_string(a) ? zip.archive_error_string(a) : ""));
            continue;
        }
        // Kept out of gelesen, or the last loop would report the manifest as a file it does not
        // list.
        if (name == SicherungsManifest) {
            manifest = std::move(inhalt);
            manifestDa = true;
        } else if (!gelesen.emplace(name, std::move(inhalt)).second) {
            s.befunde.push_back("Datei " + name + " steht zweimal im Archiv.");
        }
    }
    zip.archive_read_free(a);
    if (!manifestDa) {
        s.befunde.push_back("Das Archiv hat kein Inhaltsverzeichnis " +
                            std::string(SicherungsManifest) +
                            "; es ist keine Sicherung eines "
                            "Buchs oder beschädigt.");
        return s;
    }

    std::set<std::string> genannt;
    constexpr std::size_t FehlendeGenannt = 10;
    std::size_t fehlen = 0;
    std::size_t anfang = 0;
    bool kopf = true;
    while (anfang < manifest.size()) {
        std::size_t ende = manifest.find('\n', anfang);
        if (ende == std::string::npos) ende = manifest.size();
        const std::string zeile = manifest.substr(anfang, ende - anfang);
        // Steps over the line break; after a last line without one it lies past the end, which
        // stops the loop.
        anfang = ende + 1;
        const std::size_t t1 = zeile.find('\t');
        // Guarded because npos + 1 wraps to 0, and the search would find nothing new from the
        // start.
        const std::size_t t2 = t1 == std::string::npos ? t1 : zeile.find('\t', t1 + 1);
        if (t2 == std::string::npos) {
            s.befunde.push_back("Das Inhaltsverzeichnis hat eine unlesbare Zeile: " + zeile);
            continue;
        }
        const std::string a1 = zeile.substr(0, t1), a2 = zeile.substr(t1 + 1, t2 - t1 - 1),
                          a3 = zeile.substr(t2 + 1);
        // The first line that splits is taken as the header. Month and time are kept even if the
        // mark is wrong, as the finding already bars the archive.
        if (kopf) {
            kopf = false;
            if (a1 != ManifestKopf)
                s.befunde.push_back("Das Inhaltsverzeichnis beginnt nicht mit \"" +
                                    std::string(ManifestKopf) + "\".");
            s.monat = a2;
            s.zeit = a3;
            continue;
        }
        // Entered before the name is judged, so that a foreign file is not reported a second time
        // as unlisted.
        genannt.insert(a3);
        if (!IstSicherungsName(a3)) {
            s.befunde.push_back("Datei " + a3 + " gehört nicht zu einem Buch.");
            continue;
        }
        auto it = gelesen.find(a3);
        // Counting goes on past the ten that are named: 250 missing files give ten findings and
        // one for the other 240.
        if (it == gelesen.end()) {
            // A cut archive lacks hundreds: the first few say it.
            if (++fehlen <= FehlendeGenannt)
                s.befunde.push_back("Datei " + a3 + " fehlt im Archiv.");
            continue;
        }
        const std::string summe = Sha256Hex(it->second);
        // Size comes first, so a file of the wrong length yields one finding and not a checksum
        // finding as well.
        if (std::to_string(it->second.size()) != a2)
            s.befunde.push_back("Datei " + a3 + ": Größe stimmt nicht (erwartet " + a2 +
                                " Bytes, gefunden " + std::to_string(it->second.size()) + ").");
        else if (summe != a1)
            s.befunde.push_back("Datei " + a3 + ": Prüfsumme stimmt nicht (erwartet " + a1 +
                                ", gefunden " + summe + ").");
        else
            s.dateien.emplace_back(a3, it->second);
    }
    if (fehlen > FehlendeGenannt)
        s.befunde.push_back("Weitere " + std::to_string(fehlen - FehlendeGenannt) +
                            " Dateien fehlen im Archiv.");
    // The opposite direction: a file the manifest does not name has no checksum to be held
    // against, so its presence is a finding.
    for (const auto& [name, inhalt] : gelesen)
        if (!genannt.count(name))
            s.befunde.push_back("Datei " + name + " steht nicht im Inhaltsverzeichnis.");
    return s;
}

// The content is looked at only when the archive agrees with its manifest; otherwise the book
// check would work on an incomplete set of files.
std::vector<std::string> PruefeSicherung(const std::string& archiv, const TRegion& einstellungen) {
    TGeleseneSicherung s = LiesSicherung(archiv);
    if (!s.befunde.empty()) return s.befunde;
    return PruefeSicherungsInhalt(s.dateien, einstellungen);
}

// Only chooses; AutoSicherung does the removing. The earliest backup of each calendar year stays,
// and so do the newest AutoSicherungenBehalten. Names without the "-auto.zip" ending are passed
// over.
std::vector<std::string> AlteAutoSicherungen(const std::vector<std::string>& namen) {
    // "Quorvantel-JJJJMM-JJJJMMTT-hhmmss[-N]-auto.zip", ordered by the time of the backup and
    // then its number.
    std::vector<std::pair<std::string, std::string>> automatisch; // time and number, name
    constexpr std::string_view Anfang = "Quorvantel-", Ende = "-auto.zip";
    // 11 characters of prefix and 7 for the month and its dash put the time at position 18. The
    // year used below is thus that of the backup, not of the booking month.
    constexpr std::size_t Zeit = Anfang.size() + 7, ZeitLaenge = 15;
    for (const std::string& n : namen) {
        if (n.size() < Zeit + ZeitLaenge + Ende.size() ||
            n.compare(0, Anfang.size(), Anfang) != 0 ||
            n.compare(n.size() - Ende.size(), Ende.size(), Ende) != 0)
            continue;
        std::string nummer =
            n.substr(Zeit + ZeitLaenge, n.size() - Ende.size() - Zeit - ZeitLaenge);
        if (!nummer.empty()) nummer.erase(0, 1); // "-N"
        if (nummer.size() > 9) continue;
        automatisch.emplace_back(
            n.substr(Zeit, ZeitLaenge) + std::string(9 - nummer.size(), '0') + nummer, n);
    }
    // Oldest first, which the loop needs both to meet a year's first backup first and to count
    // from the newest end.
    std::sort(automatisch.begin(), automatisch.end());
    std::set<std::string> jahre;
    std::vector<std::string> weg;
    for (std::size_t i = 0; i < automatisch.size(); ++i) {
        const bool ersterDesJahres = jahre.insert(automatisch[i].first.substr(0, 4)).second;
        // With 12 backups of one year and a limit of 10, index 0 stays as the year's first, index
        // 1 goes since 1 + 10 < 12, and the rest stay. Adding the limit to i avoids an unsigned
        // wrap when there are fewer backups than the limit.
        if (!ersterDesJahres && i + AutoSicherungenBehalten < automatisch.size())
            weg.push_back(automatisch[i].second);
    }
    return weg;
}

} // namespace qvt
