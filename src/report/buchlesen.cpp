/*
 * Reads a book's folder into one TBuchStand and goes on past bad data: a value that is missing or
 * unreadable becomes a gap, mostly with a warning. LiesBuch leads. LiesDateien reads and parses
 * the files first, laying the earlier contents from an unfinished command's journal over them; the
 * later steps work only on these parsed files, through a TLeser. The pact's current month must be
 * known before LiesMonate, whose months then decide which cash files LiesBuchungen goes through.
 * Sorting comes after all bookings are in.
 */
#include "report/buchlesen.h"

#include "base/dateinamen.h"
#include "report/lesehilfen.h"
#include "store/monate.h"

#include "fs/dateisystem.h"
#include "fs/eintrag.h"
#include "fs/ordner.h"
#include "transaction/journal.h"
#include "transaction/lesestand.h"
#include "transaction/verborgen.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <system_error>
#include <thread>

namespace qvt {

namespace {

constexpr std::string_view PaktName = PaktDateiName;
constexpr std::string_view KassenVorn = KassenVorsilbe;
constexpr std::string_view HonorarVorn = HonorarVorsilbe;
constexpr std::string_view Endung = DatenEndung;
constexpr const char* AktuelleDaten = "aktuelle Daten";

// The month of a name vorn + month + ".qvt", or empty.
std::string MonatAusName(std::string_view name, std::string_view vorn) {
    // The length test comes first, so that the prefix and the ending cannot overlap and at least
    // one character is left for the month.
    if (name.size() <= vorn.size() + Endung.size() || name.substr(0, vorn.size()) != vorn ||
        name.substr(name.size() - Endung.size()) != Endung)
        return {};
    std::string monat(name.substr(vorn.size(), name.size() - vorn.size() - Endung.size()));
    return IstBuchMonat(monat) ? monat : std::string();
}

std::string Gekuerzt(std::string_view t) {
    constexpr std::size_t Hoechstens = 40;
    if (t.size() <= Hoechstens) return std::string(t);
    // t[n] is the first byte left out. If it continues a UTF-8 character, the cut moves back to
    // that character's start: with the two bytes of "ä" at 39 and 40, n becomes 39 and the "ä" is
    // dropped whole.
    std::size_t n = Hoechstens;
    while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) // not inside a character
        --n;
    return std::string(t.substr(0, n)) + "…";
}

// Reads typed values from the parsed files by file, section and key, and writes its warnings into
// the same TBuchStand. It holds references only, so the stand and the region must outlive it. A
// caller that expects a value may be absent passes warnen = false and gets the gap silently.
class TLeser {
public:
    TLeser(TBuchStand& stand, const TRegion& region) : st_(stand), r_(region) {}

    // A real of a file; a gap with a warning when it is missing (and warnen) or unreadable.
    std::optional<double> Real(const std::string& datei, std::string_view sektion,
                               std::string_view schluessel, bool warnen = true) {
        const TIniInhalt::TZeile* z = Zeile(datei, sektion, schluessel, warnen);
        if (!z) return std::nullopt;
        const std::string text = z->Text();
        auto v = TextZuReal(text, r_);
        // Infinity and NaN are refused here, so no later sum or conversion meets them.
        if (!v || !std::isfinite(*v)) {
            if (warnen)
                Warne(datei, sektion, schluessel, "„" + Gekuerzt(text) + "“ ist keine Zahl");
            return std::nullopt;
        }
        // This number marks a failed value in the book; taken as an amount it would spoil every
        // total it enters.
        if (*v == static_cast<double>(Fehlwert)) {
            if (warnen) Warne(datei, sektion, schluessel, "enthält den Fehlwert -2147483648");
            return std::nullopt;
        }
        return v;
    }
    std::optional<Currency> Betrag(const std::string& datei, std::string_view sektion,
                                   std::string_view schluessel, bool warnen = true) {
        // Real has already warned of a missing or unreadable value, so only the range remains to
        // be reported here, and no key is warned of twice.
        auto v = Real(datei, sektion, schluessel, warnen);
        if (!v) return std::nullopt;
        try {
            return RealZuCurrency(*v);
        } catch (const std::exception&) {
            if (warnen)
                Warne(datei, sektion, schluessel,
                      "„" + Gekuerzt(RealText(*v, r_)) + "“ liegt außerhalb des Währungsbereichs");
            return std::nullopt;
        }
    }
    std::optional<std::int32_t> Ganz(const std::string& datei, std::string_view sektion,
                                     std::string_view schluessel, bool warnen = true) {
        const TIniInhalt::TZeile* z = Zeile(datei, sektion, schluessel, warnen);
        if (!z) return std::nullopt;
        const std::string text = z->Text();
        // Parsed as an integer from the start, not through Real, so "12,5" is reported instead of
        // being cut to 12.
        auto v = TextZuInteger(text);
        if (!v) {
            if (warnen)
                Warne(datei, sektion, schluessel, "„" + Gekuerzt(text) + "“ ist keine ganze Zahl");
            return std::nullopt;
        }
        if (*v == Fehlwert) {
            if (warnen) Warne(datei, sektion, schluessel, "enthält den Fehlwert -2147483648");
            return std::nullopt;
        }
        return v;
    }
    std::optional<std::string> Text(const std::string& datei, std::string_view sektion,
                                    std::string_view schluessel, bool warnen = true) {
        const TIniInhalt::TZeile* z = Zeile(datei, sektion, schluessel, warnen);
        return z ? std::optional<std::string>(z->Text()) : std::nullopt;
    }
    void Warne(const std::string& datei, std::string_view sektion, std::string_view schluessel,
               const std::string& text) {
        st_.warnungen.push_back({datei, std::string(sektion), std::string(schluessel), text});
    }
    const TIniInhalt* Datei(const std::string& name) const {
        auto it = st_.dateien.find(name);
        return it == st_.dateien.end() ? nullptr : &it->second;
    }

private:
    const TIniInhalt::TZeile* Zeile(const std::string& datei, std::string_view sektion,
                                    std::string_view schluessel, bool warnen) {
        // A missing file gives null without a warning. Otherwise one lost file would bring a
        // warning for each of its keys; LiesMonate reports missing cash and fee files once.
        const TIniInhalt* ini = Datei(datei);
        const TIniInhalt::TZeile* z = ini ? ini->Finde(sektion, schluessel) : nullptr;
        if (!z && ini && warnen) Warne(datei, sektion, schluessel, "fehlt");
        return z;
    }

    TBuchStand& st_;
    const TRegion& r_;
};

// The files of the folder as the last committed command left them.
void LiesDateien(const std::string& verzeichnis, TBuchStand& st) {
    // Names in the current folder get no prefix, so "" and "." lead to the same paths.
    const std::string vorn = verzeichnis.empty() || verzeichnis == "." ? "" : verzeichnis + "/";
    TDateisystem fs(false);

    // A journal in force names files a command was renaming when it stopped: the next start
    // puts them back, so their state before it is the book's.
    // Only the book's own hidden folder and journal, never through a link: a folder handed on
    // from elsewhere may lead out of the book.
    std::map<std::string, std::optional<std::string>> vorher;
    const std::string verborgen = vorn + BuchOrdner;
    // The entry is taken without following a link, so a link in the folder's place is seen as such
    // and its target is not read. A folder that does not exist is no cause for a warning.
    if (const TEintrag ordner = Eintrag(verborgen, false);
        ordner.Da() && ordner.art != TEintragsArt::Ordner) {
        st.warnungen.push_back(
            {BuchOrdner, "", "",
             "der verborgene Ordner des Buchs ist kein Ordner (etwa ein "
             "Verweis) und wird nicht gelesen; gezeigt werden die Datendateien"});
    } else {
        try {
            if (auto j = fs.LiesEigene(vorn + JournalName, false))
                if (auto journal = JournalLesen(*j)) {
                    // A journal with a defect is dropped whole: none of its entries reaches
                    // vorher, since a book put together half from it would show a state that never
                    // was.
                    if (auto mangel = JournalMangel(*journal)) {
                        st.warnungen.push_back(
                            {JournalName, "", "",
                             "das Journal eines unterbrochenen Befehls wird nicht befolgt (" +
                                 *mangel + "); gezeigt werden die Datendateien, wie sie sind"});
                    } else {
                        // The contents before the command, or nothing when the file did not exist
                        // then. Below, the contents replace what the folder holds, and a name
                        // without contents is left out.
                        for (auto& e : journal->eintraege)
                            vorher[e.name] = std::move(e.vorher);
                        st.warnungen.push_back(
                            {JournalName, "", "",
                             "ein unterbrochener Befehl ist noch nicht zurückgenommen; gezeigt "
                             "wird der Stand vor ihm"});
                    }
                }
        } catch (const std::exception&) {
        }
    }

    // A set, because a name may come both from the folder and from the journal, and because its
    // order makes the result independent of the order in which the system lists the folder.
    std::set<std::string> namen;
    if (TOrdner d(verzeichnis.empty() ? "." : verzeichnis, false, true); d.Offen()) {
        while (const char* e = d.Naechster()) {
            const std::string name = e;
            if (name == "." || name == "..") continue;
            namen.insert(name);
        }
    } else {
        st.warnungen.push_back({verzeichnis, "", "", "das Verzeichnis kann nicht gelesen werden"});
    }
    // A file the command had moved away may be missing from the folder just now; its old contents
    // still belong to the book.
    for (const auto& [name, bytes] : vorher)
        if (bytes) namen.insert(name);

    // The names to read first, then their reading and parsing on a few threads: the files
    // share nothing, and a 30-year book has some 800 of them.
    struct TLesen {
        std::string name;
        std::optional<std::string> bytes; // set already from the journal
        bool ausJournal = false;
        // The worker leaves its result in inhalt, fehler or keineDatei; st itself is filled only
        // after the threads have ended.
        std::optional<TIniInhalt> inhalt;
        std::string fehler;
        bool keineDatei = false;
    };
    std::vector<TLesen> lesen;
    for (const std::string& name : namen) {
        if (name == BuchOrdner) continue;
        if (IstTempDatei(name)) {
            // Temporary files the journal names belong to the interrupted command, which has its
            // warning already.
            if (!vorher.count(name)) st.tempDateien.push_back(name);
            continue;
        }
        auto j = vorher.find(name);
        if (j != vorher.end() && !j->second) continue; // made by the interrupted command
        // Accepts the pact, a cash or fee file with a valid month, and a name with neither prefix,
        // which is a partner's. A name with one of the prefixes but no valid month is listed as
        // foreign; otherwise LiesTeilhaber would take it for a partner.
        const bool datenName = name.size() > Endung.size() && name[0] != '.' &&
                               name.substr(name.size() - Endung.size()) == Endung &&
                               (name == PaktName || !MonatAusName(name, KassenVorn).empty() ||
                                !MonatAusName(name, HonorarVorn).empty() ||
                                (name.compare(0, KassenVorn.size(), KassenVorn) != 0 &&
                                 name.compare(0, HonorarVorn.size(), HonorarVorn) != 0));
        if (!datenName) {
            st.fremde.push_back(name);
            continue;
        }
        TLesen l;
        l.name = name;
        if (j != vorher.end()) {
            l.bytes = j->second;
            l.ausJournal = true;
        }
        lesen.push_back(std::move(l));
    }
    // Temporary files while another program holds the book are its commit under way; only
    // those still there once it is seen that none does are what a crash left.
    if (!st.tempDateien.empty()) {
        if (AnderesProgrammHaeltBuch(verzeichnis.empty() ? "." : verzeichnis)) {
            st.tempDateien.clear();
        } else {
            // A commit that ended between the listing and this look has renamed or removed its
            // files by now; those are dropped from the list.
            std::erase_if(st.tempDateien, [&](const std::string& name) {
                return !Eintrag(vorn + name, false).Da();
            });
        }
    }
    // Hands each index to one thread. The workers thus write to different elements of lesen, whose
    // size no longer changes, and need no lock; st is not written to while they run.
    std::atomic<std::size_t> naechste{0};
    auto arbeite = [&] {
        for (std::size_t i; (i = naechste++) < lesen.size();) {
            TLesen& l = lesen[i];
            try {
                if (!l.ausJournal) l.bytes = fs.Lies(vorn + l.name, nullptr, false);
                if (!l.bytes) {
                    l.keineDatei = true; // a folder or a special file of that name
                    continue;
                }
                l.inhalt = TIniInhalt::AusBytes(*l.bytes);
                // The raw bytes are let go as soon as they are parsed, so a large book is not held
                // in memory twice.
                l.bytes.reset();
            } catch (const std::exception& e) {
                // An exception leaving a thread's function would end the program, so it is kept as
                // text and becomes a warning later.
                l.fehler = e.what();
            }
        }
    };
    // hardware_concurrency may answer 0, hence the lower bound of 1. With the upper bound of 2
    // there is at most one helper beside the calling thread, and with 32 files or fewer there is
    // none.
    const unsigned threads =
        std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), 2);
    std::vector<std::thread> helfer;
    try {
        for (unsigned t = 1; t < threads && lesen.size() > 32; ++t)
            helfer.emplace_back(arbeite);
    } catch (const std::system_error&) { // no more threads: this one does the rest
    }
    // The calling thread takes files as well, so all are read even when no helper could be
    // started.
    arbeite();
    for (auto& h : helfer)
        h.join();
    // Runs after the join and in the order of the names, so the warnings come in the same order
    // however the threads shared the work.
    for (TLesen& l : lesen) {
        if (!l.fehler.empty())
            st.warnungen.push_back({l.name, "", "", l.fehler});
        else if (l.keineDatei)
            st.fremde.push_back(l.name);
        else
            st.dateien.emplace(l.name, std::move(*l.inhalt));
    }
    // Folders and special files were added only after the reading, behind the names found earlier.
    std::sort(st.fremde.begin(), st.fremde.end());
}

void LiesTeilhaber(TBuchStand& st, TLeser& l) {
    for (const auto& [name, ini] : st.dateien) {
        // Partner files have no mark of their own: what is neither the pact nor a cash or fee file
        // is one, as LiesDateien let nothing else through.
        if (name == PaktName || !MonatAusName(name, KassenVorn).empty() ||
            !MonatAusName(name, HonorarVorn).empty())
            continue;
        TTeilhaberDatei t;
        t.datei = name;
        // The file's name counts as the partner's name, even where the header names another; the
        // difference only brings a warning.
        t.name = name.substr(0, name.size() - Endung.size());
        if (auto n = l.Text(name, "Kopfdaten", "Teilhaber"); n && *n != t.name)
            l.Warne(name, "Kopfdaten", "Teilhaber",
                    "nennt „" + Gekuerzt(*n) + "“, die Datei heißt nach „" + t.name + "“");
        t.summeEinz = l.Betrag(name, "Kopfdaten", "SummeEinz");
        t.summeEigen = l.Betrag(name, "Kopfdaten", "SummeEigen");
        t.summeAusz = l.Betrag(name, "Kopfdaten", "SummeAusz");
        t.anzahlEinz = l.Ganz(name, "Kopfdaten", "AnzahlEinz");
        t.anzahlAusz = l.Ganz(name, "Kopfdaten", "AnzahlAusz");
        st.teilhaber.push_back(std::move(t));
    }
}

// The partner of a key partner + "_" + n.
std::string TeilhaberAusSchluessel(std::string_view schluessel) {
    // The last "_" separates, since a partner's name may contain some itself: "A_B_12" gives
    // "A_B". "_3", "A_" and "A_1x" have no partner or no number and give empty text.
    auto p = schluessel.rfind('_');
    if (p == std::string_view::npos || p == 0 || p + 1 == schluessel.size()) return {};
    for (char c : schluessel.substr(p + 1))
        if (c < '0' || c > '9') return {};
    return std::string(schluessel.substr(0, p));
}

// Adds the bookings of one month's cash file. Each day has a section of its own for deposits and
// for payouts, with one line for each booking. A month without a cash file adds nothing;
// LiesMonate has already warned of it.
void LiesBuchungen(TBuchStand& st, TLeser& l, const std::string& monat, const TRegion& r) {
    const std::string datei = KassenDateiName(monat);
    const TIniInhalt* ini = l.Datei(datei);
    if (!ini) return;
    const auto& sektionen = ini->Sektionen();
    for (std::size_t si = 0; si < sektionen.size(); ++si) {
        const std::string& sname = sektionen[si].name;
        TBuchung::TArt art;
        std::string_view vorn;
        if (BeginntOhneFall(sname, "TeilhaberEinzahlungen ")) {
            art = TBuchung::TArt::Einzahlung;
            vorn = "TeilhaberEinzahlungen ";
        } else if (BeginntOhneFall(sname, "TeilhaberAuszahlungen ")) {
            art = TBuchung::TArt::Auszahlung;
            vorn = "TeilhaberAuszahlungen ";
        } else {
            continue;
        }
        if (!ini->Zaehlt(si)) continue;
        // Only the length of vorn is used, so the section's own spelling of the prefix does not
        // matter; the rest is the day.
        const std::string tag = sname.substr(vorn.size());
        const auto datum = TextZuDatumZeit(tag, r, 0);
        // The bookings of a day that cannot be read are kept, without a date, and sort behind the
        // dated ones of their month.
        if (!datum) l.Warne(datei, sname, "", "„" + Gekuerzt(tag) + "“ ist kein Datum");
        // A payout's own share stands in a section of its own for the same day, under the same key
        // as the payout.
        const std::string eigenSektion = "TeilhaberEigenanteil " + tag;
        const auto& zeilen = sektionen[si].zeilen;
        for (std::size_t zi = 0; zi < zeilen.size(); ++zi) {
            if (!ini->Zaehlt(si, zi)) continue;
            const std::string schluessel(std::string_view(zeilen[zi].name));
            TBuchung b;
            b.datum = datum;
            b.tag = tag;
            b.monat = monat;
            b.art = art;
            b.teilhaber = TeilhaberAusSchluessel(schluessel);
            if (b.teilhaber.empty()) {
                l.Warne(datei, sname, schluessel, "hat nicht die Form TEILHABER_N");
                // The booking stays in the lists under its whole key, so its amount is not lost.
                b.teilhaber = schluessel;
            }
            b.betrag = l.Betrag(datei, sname, schluessel);
            if (art == TBuchung::TArt::Auszahlung) {
                b.eigen = l.Betrag(datei, eigenSektion, schluessel);
                // The social share is not stored but is what the own share leaves. Subtracting raw
                // values is exact: 1000000 less 300000 is 700000, or 100.00 less 30.00 is 70.00.
                // If either is missing, the share stays a gap.
                if (b.betrag && b.eigen) b.sozial = Currency{b.betrag->raw - b.eigen->raw};
            }
            st.buchungen.push_back(std::move(b));
        }
    }
}

// Gathers the months and their figures from three sources: the pact's archive sections, the names
// of the cash files and the pact's current month. A month known from just one of them still gets
// its row, with a warning for what is missing, so that a lost file shows up instead of vanishing.
void LiesMonate(TBuchStand& st, TLeser& l) {
    const std::string pakt(PaktName);
    const TIniInhalt* p = l.Datei(pakt);
    std::set<std::string, TMonatsFolge> archiviert, monate;
    if (p) {
        const auto& sektionen = p->Sektionen();
        for (std::size_t si = 0; si < sektionen.size(); ++si)
            if (BeginntOhneFall(sektionen[si].name, "Monat") && p->Zaehlt(si)) {
                // "Monat202403" gives "202403"; other sections that begin the same way fail
                // IstBuchMonat.
                const std::string m = sektionen[si].name.substr(5);
                if (IstBuchMonat(m)) archiviert.insert(m);
            }
    }
    monate = archiviert;
    for (const auto& [name, ini] : st.dateien)
        if (auto m = MonatAusName(name, KassenVorn); !m.empty()) monate.insert(m);
    if (st.paktDa && IstBuchMonat(st.buchMonat)) monate.insert(st.buchMonat);

    for (const std::string& m : monate) {
        const std::string kasse = KassenDateiName(m);
        const std::string honorar = HonorarDateiName(m);
        const std::string archiv = "Monat" + m;
        const TIniInhalt* k = l.Datei(kasse);
        const bool imArchiv = archiviert.count(m) > 0;
        TMonatsZahlen z;
        z.monat = m;
        // With a cash file, the mere presence of the key closes the month, whatever its value.
        // Without one, a section in the archive is the evidence.
        const bool abgeschlossen = k ? k->Finde("Kopfdaten", "ABGESCHLOSSEN") != nullptr : imArchiv;
        z.offen = !abgeschlossen;
        if (!k) {
            l.Warne(kasse, "", "", "die Kassendatei fehlt");
            if (imArchiv) {
                // The archive keeps only the balance and the number of deposits, so the month's
                // other amounts stay gaps.
                z.kasse = l.Betrag(pakt, archiv, "Summe");
                if (auto c = l.Real(pakt, archiv, "Eingangsbuchungen"))
                    z.einAnzahl = static_cast<std::int32_t>(*c);
            }
        } else {
            z.einzahlungen = l.Betrag(kasse, "Kasse", "Einzahlungen");
            z.einAnzahl = l.Ganz(kasse, "Kasse", "Eingangsbuchungen" + m);
            z.ausAnzahl = l.Ganz(kasse, "Kasse", "Ausgangsbuchungen" + m);
            z.eigenanteile = l.Betrag(kasse, "Kasse", "Eigenanteile");
            z.kasse = l.Betrag(kasse, "Kasse", "Summe");
            // A month the pact began (or began again) in has no balance carried in.
            z.uebertrag = l.Betrag(kasse, "Kasse", "SummeVormonat",
                                   k->Finde("Kasse", "SummeVormonat") != nullptr);
            const auto gesamt = l.Betrag(kasse, "Kasse", "Auszahlungen");
            if (abgeschlossen) {
                if (l.Datei(honorar)) {
                    z.honorare = l.Betrag(honorar, "Honorare", "Honorare gesamt");
                } else {
                    // Without the fee file, the total noted in the cash file stands in for it, and
                    // the warning tells that it was needed.
                    l.Warne(honorar, "", "", "die Honorardatei fehlt");
                    z.honorare = l.Betrag(kasse, "Honorarbuchung", "Honorare gesamt");
                }
                // In a closed month the cash file's payouts include the fees, which have their own
                // column: 900.00 with fees of 200.00 shows 700.00. Without the fees the payouts
                // stay a gap, since the full sum would mislead.
                if (gesamt && z.honorare) z.auszahlungen = Currency{gesamt->raw - z.honorare->raw};
            } else {
                z.auszahlungen = gesamt;
            }
        }
        // A closed month keeps its share in the archive, the current one among the pact's current
        // data. A month that is neither has no share to show.
        if (imArchiv) {
            z.anteil = l.Real(pakt, archiv, "Sozialanteil");
            z.wichtung = l.Real(pakt, archiv, "SozWichtung");
        } else if (m == st.buchMonat) {
            z.anteil = l.Real(pakt, AktuelleDaten, "Sozialanteil");
        }
        if (abgeschlossen) {
            // The share a closing set is the one the following month runs with, so it is read
            // there, from the archive or from the current data. It does not warn, because the
            // following month's own pass reports a missing value.
            const std::string f = FolgeMonat(m);
            if (archiviert.count(f))
                z.anteilDanach = l.Real(pakt, "Monat" + f, "Sozialanteil", false);
            else if (f == st.buchMonat)
                z.anteilDanach = l.Real(pakt, AktuelleDaten, "Sozialanteil", false);
            if (!imArchiv) l.Warne(pakt, archiv, "", "der Archivabschnitt des Monats fehlt");
        }
        // The target of the closing, from the month's figures as the closing took them.
        if (abgeschlossen && z.einzahlungen && z.auszahlungen && z.honorare && z.kasse &&
            z.einAnzahl) {
            // Shares are counted in ten-thousandths here. Deposits of 6000 against payouts and
            // fees of 4000 give rq = 6000; a balance of 2500 over 10 deposits gives 250 each, so
            // xq = 5000. Then w = 0.5³ = 0.125, and 0.875 * 6000 + 0.125 * 5000 = 5875, a target
            // of 0.5875.
            const long double e = CurrencyZuReal(*z.einzahlungen);
            const long double a = CurrencyZuReal(*z.auszahlungen) + CurrencyZuReal(*z.honorare);
            const long double s = CurrencyZuReal(*z.kasse);
            const long double c = *z.einAnzahl;
            // Without deposits the ratio is 0; the conditions also keep the divisor above zero.
            const long double rq = e > 0 && a + e > 0 ? RundeHalbGerade(e / (a + e) * 10000) : 0;
            long double xq = c > 0 ? RundeHalbGerade(s / c / 500 * 10000) : 0;
            // A negative balance counts as 0 and a very large one as 10000. This keeps w between 0
            // and 1, so the target lies between rq and xq.
            xq = std::clamp(xq, 0.0L, 10000.0L);
            const long double w = xq * xq * xq / 1e12L;
            z.ziel = static_cast<double>(RundeHalbGerade((1 - w) * rq + w * xq) / 10000);
        }
        st.monate.push_back(std::move(z));
    }
}

} // namespace

// Puts a warning on one line as "file [section] key: text"; the parts that are empty, as for a
// warning about a whole file, are left out with their brackets.
std::string WarnungText(const TWarnung& w) {
    std::string t = w.datei;
    if (!w.sektion.empty()) t += " [" + w.sektion + "]";
    if (!w.schluessel.empty()) t += " " + w.schluessel;
    return t + ": " + w.text;
}

// Stricter than IstBuchMonat: exactly four digits of year and two of month, so "202412" passes and
// "202413" does not.
bool IstMonatsText(std::string_view text) {
    if (text.size() != 6) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const int monat = (text[4] - '0') * 10 + (text[5] - '0');
    return monat >= 1 && monat <= 12;
}

// The last two digits are the month, and what stands before them is a year of any length. A
// leading zero is refused, so that each month has one spelling and MonatVor may compare by length.
bool IstBuchMonat(std::string_view text) {
    if (text.size() < 3 || text[0] == '0') return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const int monat = (text[text.size() - 2] - '0') * 10 + (text.back() - '0');
    return monat >= 1 && monat <= 12;
}

bool MonatVor(std::string_view a, std::string_view b) {
    // Without leading zeros the shorter text is the earlier month: "99912" comes before "100001",
    // which a comparison of the texts alone would turn around. Both must be months in the sense of
    // IstBuchMonat, or empty.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

const TTeilhaberDatei* TBuchStand::Teilhaber(const std::string& name) const {
    // The pointer leads into the vector and holds only while teilhaber does not change.
    for (const auto& t : teilhaber)
        if (t.name == name) return &t;
    return nullptr;
}

TBuchStand LiesBuch(const std::string& verzeichnis, const TRegion& region) {
    TBuchStand st;
    StillLesen(verzeichnis.empty() ? "." : verzeichnis, [&] {
        // Begins from nothing at each call, so a repeated reading leaves no files or warnings of
        // the one before.
        st = TBuchStand();
        LiesDateien(verzeichnis, st);
    });
    TLeser l(st, region);
    const std::string pakt(PaktName);
    st.paktDa = l.Datei(pakt) != nullptr;
    if (st.paktDa) {
        if (auto m = l.Text(pakt, AktuelleDaten, "Buchungsmonat")) {
            // Kept even when it is no month, so that the reader can show what the pact says;
            // LiesMonate tests it again before giving it a row.
            st.buchMonat = *m;
            if (!IstBuchMonat(*m))
                l.Warne(pakt, AktuelleDaten, "Buchungsmonat",
                        "„" + Gekuerzt(*m) + "“ ist kein Monat der Form JJJJMM");
        }
    }
    LiesMonate(st, l);
    for (const auto& m : st.monate)
        LiesBuchungen(st, l, m.monat, region);
    // By month, within it the dated before the undated, then by date. The sort is stable, so
    // bookings of one day keep the order in which they were read, and the running totals come out
    // the same at each reading.
    std::stable_sort(st.buchungen.begin(), st.buchungen.end(),
                     [](const TBuchung& a, const TBuchung& b) {
                         if (a.monat != b.monat) return MonatVor(a.monat, b.monat);
                         if (a.datum.has_value() != b.datum.has_value()) return a.datum.has_value();
                         return a.datum && *a.datum < *b.datum;
                     });
    LiesTeilhaber(st, l);
    return st;
}

} // namespace qvt
