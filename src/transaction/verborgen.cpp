/*
 * Decides whether the entries in the book's hidden folder may be used, and words the refusal when
 * they may not. PruefeVerborgenenOrdner judges the folder first and then its entries by kind and
 * number of names, without reading their contents. JournalMangel and JournalStaende work on a
 * journal already read: one looks for a reason not to apply it, the other compares it with the
 * files on disk. JournalBeiseitelegen renames the journal, after the same check that the folder is
 * no link.
 */
#include "transaction/verborgen.h"

#include "base/dateinamen.h"
#include "base/ungespeichert.h"
#include "fs/eintrag.h"
#include "fs/ordner.h"
#include "transaction/befehle.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

namespace qvt {

namespace {

// The target comes from the link itself and may hold any bytes, so it goes through Sichtbar; an
// empty result shows as "?".
std::string SichtbaresZiel(const std::string& name) {
    const std::string ziel = VerweisZiel(name);
    return ziel.empty() ? "?" : Sichtbar(ziel);
}

// What a name is, when it is not what the program keeps there.
std::string ArtText(const std::string& name, TEintragsArt art) {
    if (art == TEintragsArt::Verweis) return "ein Verweis auf \"" + SichtbaresZiel(name) + "\"";
    // The qualification is needed: unqualified, the name would find only the two-parameter
    // function here, which hides the one in qvt.
    return qvt::ArtText(art);
}

// A link gets different advice from other kinds: removing it leaves its target alone, and a copy
// of the folder may take its place.
[[noreturn]] void OrdnerFehler(TEintragsArt art) {
    const std::string voll = VollerName(BuchOrdner);
    const bool verweis = art == TEintragsArt::Verweis;
    throw TVerborgenFehler(
        "Der Ordner \"" + voll + "\" des Buchs ist " +
        (verweis ? "kein Ordner des Buchs, sondern " : "kein Ordner, sondern ") +
        ArtText(BuchOrdner, art) +
        ". Quorvantel hält darin Journal, Aufzeichnungen und Protokoll des Buchs und "
        "folgt dort keinem Verweis, damit nichts außerhalb des Buchs gelesen oder geändert wird. "
        "Bitte \"" +
        voll + "\" umbenennen oder entfernen" +
        (verweis ? " (das Ziel des Verweises bleibt unberührt) oder durch eine Kopie des Ordners "
                   "ersetzen"
                 : "") +
        "; fehlt er, legt der nächste Befehl ihn neu an");
}

[[noreturn]] void EintragFehler(const std::string& eintrag, const TEintrag& st) {
    const std::string name = std::string(BuchOrdner) + "/" + eintrag;
    const bool journal = eintrag == "journal";
    // PruefeVerborgenenOrdner passes on only the journal, its temporary files and records, so what
    // is neither of the first two is a record.
    const bool aufzeichnung = !journal && !IstTempDatei(eintrag);
    const std::string was = journal        ? "Das Journal"
                            : aufzeichnung ? "Die Aufzeichnung"
                                           : "Die temporäre Datei";
    std::string text = was + " \"" + VollerName(name) + "\" ist ";
    std::string tun;
    const bool verweis = st.art == TEintragsArt::Verweis;
    // A regular file gets here only because its count of names is not one; every other kind takes
    // the branch below.
    if (st.art == TEintragsArt::Datei) {
        text += "eine Datei mit " + std::to_string(st.namen) +
                " Namen (harte Verknüpfung): ihr anderer Name kann außerhalb des Buchs stehen, wo "
                "Quorvantel nichts ändern darf";
        // The copy is a new file with a single name, and moving it over the old entry drops that
        // name without touching the bytes the other name still reaches.
        tun = "sie durch eine Kopie ersetzen (kopieren, dann die Kopie an ihren Namen "
              "verschieben)";
    } else {
        text += "keine gewöhnliche Datei, sondern " + ArtText(name, st.art) +
                "; im Ordner .quorvantel folgt Quorvantel keinem Verweis und liest nur "
                "gewöhnliche Dateien";
        tun = std::string(verweis ? "den Verweis" : "sie") + " entfernen oder umbenennen" +
              (verweis ? " (sein Ziel bleibt unberührt)" : "");
    }
    // No start has obeyed such a journal: setting it aside loses nothing.
    if (journal)
        tun = "es mit \"" + std::string(BeiseiteBefehl) + "\" beiseitelegen (es bleibt erhalten)";
    throw TVerborgenFehler(text + ". Bitte " + tun);
}

// "a, b, c und 4 weitere"
std::string Aufzaehlung(const std::vector<std::string>& namen) {
    // Twelve names give the first eight and "und 4 weitere"; exactly eight are listed without that
    // ending.
    constexpr std::size_t Genannt = 8;
    std::string text;
    for (std::size_t i = 0; i < namen.size() && i < Genannt; ++i)
        text += (i ? ", " : "") + namen[i];
    if (namen.size() > Genannt)
        text += " und " + std::to_string(namen.size() - Genannt) + " weitere";
    return text;
}

} // namespace

std::string Sichtbar(std::string_view name) {
    std::string text;
    for (char c : name) {
        // Where char is signed, the bytes of an umlaut in UTF-8 are negative and would pass the
        // test for being below 0x20; unsigned, they stay as they are, while a line end becomes
        // \x0A. A backslash is not escaped, so the text is for reading and cannot be turned back
        // into the name.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            text += hex;
        } else {
            text += c;
        }
    }
    return text;
}

std::vector<std::string> PruefeVerborgenenOrdner() {
    std::vector<std::string> fremd;
    const TEintrag ordner = Eintrag(BuchOrdner, false);
    if (!ordner.Da()) {
        // A book without the folder is in order: there is nothing to check and the list stays
        // empty. Any other failure stops here, since the entries could not be judged.
        if (ordner.fehler == ENOENT) return fremd;
        throw TVerborgenFehler("Der Ordner \"" + VollerName(BuchOrdner) +
                               "\" kann nicht gelesen werden. " + std::strerror(ordner.fehler));
    }
    if (ordner.art != TEintragsArt::Ordner) OrdnerFehler(ordner.art);
    TOrdner d(BuchOrdner, true, true);
    if (!d.Offen()) {
        const int f = d.Fehler();
        if (f == ENOTDIR || f == ELOOP)
            OrdnerFehler(TEintragsArt::Verweis); // replaced since looked at
        throw TVerborgenFehler("Der Ordner \"" + VollerName(BuchOrdner) +
                               "\" kann nicht gelesen werden. " + std::strerror(f));
    }
    while (const char* e = d.Naechster()) {
        const std::string name = e;
        const bool record = BefehlsDateiAusName(name).has_value();
        // Sorted out before its kind is looked at, so even a link with such a name is reported to
        // the caller and does not throw.
        if (!record && name.starts_with("befehl-")) {
            fremd.push_back(std::string(BuchOrdner) + "/" + name);
            continue;
        }
        if (!record && name != "journal" && !(IstTempDatei(name) && name.starts_with(".journal.")))
            continue;
        const TEintrag st = d.Eintrag(e);
        if (!st.Da()) {
            if (st.fehler == ENOENT) continue; // gone meanwhile
            throw TVerborgenFehler("Die Datei \"" +
                                   VollerName(std::string(BuchOrdner) + "/" + name) +
                                   "\" kann nicht gelesen werden. " + std::strerror(st.fehler));
        }
        // Both conditions count: a link is not a regular file, and a regular file with two names
        // could be changed here under its other name too.
        if (st.art != TEintragsArt::Datei || st.namen != 1) EintragFehler(name, st);
    }
    return fremd;
}

std::optional<std::string> JournalMangel(const TJournal& journal) {
    for (const TJournalEintrag& e : journal.eintraege) {
        // The name is tested first, also for entries without a before-state. The message further
        // down can therefore print the name as it stands, while this one needs Sichtbar.
        if (!IstDatendateiName(e.name))
            return "der Eintrag \"" + Sichtbar(e.name) + "\" ist kein Name einer Datei des Buchs";
        // No before-state means the file did not exist before the command, so there are no bytes
        // to judge.
        if (!e.vorher) continue;
        if (auto grund = UngespeichertGrund(*e.vorher))
            return "der Stand der Datei \"" + e.name +
                   "\" vor dem Befehl ist keiner, den "
                   "Quorvantel speichert (" +
                   *grund + ")";
    }
    return std::nullopt;
}

std::string JournalStaende(const TDateisystem& fs, const TJournal& journal) {
    std::vector<std::string> vorher, nachher, weder, fremd;
    for (const TJournalEintrag& e : journal.eintraege) {
        // A name that is no data file of the book is only listed, never read.
        if (!IstDatendateiName(e.name)) {
            fremd.push_back("\"" + Sichtbar(e.name) + "\"");
            continue;
        }
        std::optional<std::string> jetzt;
        bool lesbar = true;
        try {
            jetzt = fs.Lies(e.name, nullptr, false, std::numeric_limits<std::size_t>::max());
        } catch (const std::exception&) {
            // A file that cannot be read lands under "weder", so one failure does not cost the
            // report on the others.
            lesbar = false;
        }
        // Compares optionals: a file that was absent before the command and is absent now is equal
        // and counts as before. As this test comes first, an entry whose two states are the same
        // is also listed as before.
        if (lesbar && jetzt == e.vorher)
            vorher.push_back(e.name);
        else if (lesbar && (e.nachher ? jetzt && DateiSumme(*jetzt) == *e.nachher : !jetzt))
            nachher.push_back(e.name);
        else
            weder.push_back(e.name);
    }
    std::string text;
    auto teil = [&](const char* was, const std::vector<std::string>& namen) {
        // Groups without names are left out, and the separator is set only once some text is
        // there.
        if (namen.empty()) return;
        text += (text.empty() ? "" : "; ") + std::string(was) + ": " + Aufzaehlung(namen);
    };
    teil("wie vor dem Befehl", vorher);
    teil("wie nach dem Befehl", nachher);
    teil("weder wie vor noch wie nach dem Befehl", weder);
    teil("keine Datei des Buchs, nicht angerührt", fremd);
    return text.empty() ? "das Journal nennt keine Datei" : text;
}

std::string JournalBeiseitelegen(const TDateisystem& fs) {
    // Renaming inside a folder behind a link would change something outside the book, so this
    // comes before any other step. An absent folder is not refused here.
    if (const TEintrag ordner = Eintrag(BuchOrdner, false);
        ordner.Da() && ordner.art != TEintragsArt::Ordner)
        OrdnerFehler(ordner.art);
    const std::time_t jetzt = std::time(nullptr);
    std::tm t{};
    ::localtime_r(&jetzt, &t);
    char zeit[32];
    std::strftime(zeit, sizeof zeit, "%Y%m%d-%H%M%S", &t);
    const std::string basis = std::string(JournalName) + ".beschaedigt-" + zeit;
    std::string neu = basis;
    // Two journals set aside within the same second would get the same name; the second ends in
    // "-2", the next in "-3", so an earlier one is not replaced.
    for (int n = 2; !fs.Fehlt(neu); ++n)
        neu = basis + "-" + std::to_string(n);
    // The rename moves the entry itself: a link moves as a link, its target stays untouched.
    fs.Umbenennen(JournalName, neu, JournalName, true);
    // The new name lasts through a crash only once the directory holding it is flushed, so this
    // follows the rename and precedes reporting the name.
    fs.FlushVerzeichnisVon(JournalName);
    return neu;
}

} // namespace qvt
