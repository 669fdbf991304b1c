/*
 * Recalculates what a book's files should say from the bookings they list and collects each
 * difference as a finding. PruefeBuch drives it: TPruefer first marks the closed months that were
 * opened again, since later checks are relaxed for them, then takes over the reader's warnings and
 * checks cash files, the passage from month to month, partner files and leftovers. The checks
 * share the loaded book, the set of marked months and one list of findings. A value that is
 * missing or does not read travels as an empty optional and silences the comparisons that depend
 * on it, so one damaged value does not set off a chain of findings.
 */
#include "report/pruefen.h"

#include "base/dateinamen.h"
#include "report/lesehilfen.h"
#include "store/monate.h"

#include "report/ausgabe.h"

#include <cmath>
#include <map>
#include <set>

namespace qvt {

namespace {

// Holds references to the book and the region, so both must outlive it. The methods only read the
// book; what changes is the list of findings and the set of reopened months.
class TPruefer {
public:
    // The three parts are joined by line feeds so that they cannot run together: "a" with "bc" and
    // "ab" with "c" stay different entries.
    TPruefer(const TBuchStand& st, const TRegion& r) : st_(st), r_(r) {
        for (const TWarnung& w : st.warnungen)
            genannt_.insert(w.datei + '\n' + w.sektion + '\n' + w.schluessel);
    }
    // A key the reader has already named as missing.
    bool Genannt(const std::string& datei, std::string_view sektion,
                 std::string_view schluessel) const {
        // Must build the entry just as the constructor does, and compares it exactly, letter case
        // included.
        return genannt_.count(datei + '\n' + std::string(sektion) + '\n' +
                              std::string(schluessel)) > 0;
    }

    std::vector<TBefund> befunde;

    // Empty for a key that is missing, a text that is no number, an infinite value, the marker
    // Fehlwert and a number RealZuCurrency refuses by throwing. Callers that must tell a missing
    // key from an unreadable one ask Finde first.
    std::optional<Currency> Betrag(const TIniInhalt& ini, std::string_view sektion,
                                   std::string_view schluessel) const {
        const auto* z = ini.Finde(sektion, schluessel);
        if (!z) return std::nullopt;
        auto v = TextZuReal(z->Text(), r_);
        if (!v || !std::isfinite(*v) || *v == static_cast<double>(Fehlwert)) return std::nullopt;
        try {
            return RealZuCurrency(*v);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    // The counterpart of Betrag for counters, with the same meaning of an empty result.
    std::optional<std::int32_t> Ganz(const TIniInhalt& ini, std::string_view sektion,
                                     std::string_view schluessel) const {
        const auto* z = ini.Finde(sektion, schluessel);
        if (!z) return std::nullopt;
        auto v = TextZuInteger(z->Text());
        if (!v || *v == Fehlwert) return std::nullopt;
        return v;
    }
    // Lines that do not read still count: three counted lines of which one is unreadable give
    // anzahl 3 but no Wert, so the number can be checked although the amount cannot.
    TSumme Summe(const TIniInhalt& ini, std::size_t si) const {
        TSumme s;
        const auto& sek = ini.Sektionen()[si];
        for (std::size_t zi = 0; zi < sek.zeilen.size(); ++zi)
            if (ini.Zaehlt(si, zi)) s.Plus(Betrag(ini, sek.name, sek.zeilen[zi].name));
        return s;
    }
    // Prefix and equal length together mean equal names without regard to case. The first counting
    // section of that name is taken.
    TSumme Summe(const TIniInhalt& ini, std::string_view sektion) const {
        const auto& sek = ini.Sektionen();
        for (std::size_t si = 0; si < sek.size(); ++si)
            if (ini.Zaehlt(si) && BeginntOhneFall(sek[si].name, sektion) &&
                sek[si].name.size() == sektion.size())
                return Summe(ini, si);
        // No section means no bookings, which is a known sum of 0 and not a gap: a header total is
        // then expected to be 0.
        return {};
    }

    void Befund(const std::string& datei, std::string_view sektion, std::string_view schluessel,
                std::string erwartet, std::string gefunden, std::string text = {}) {
        befunde.push_back({datei, std::string(sektion), std::string(schluessel),
                           std::move(erwartet), std::move(gefunden), std::move(text)});
    }
    // The file's value against what its bookings give; a value that does not read has been
    // named by the reader already.
    void Vergleiche(const std::string& datei, const TIniInhalt& ini, std::string_view sektion,
                    std::string_view schluessel, std::optional<Currency> erwartet,
                    const std::string& text = {}) {
        if (!erwartet) return;
        // Asked before Betrag, which gives nothing for a missing key and an unreadable value
        // alike; only the missing one is reported here, and only if the reader has not done so.
        if (!ini.Finde(sektion, schluessel)) {
            if (!Genannt(datei, sektion, schluessel))
                Befund(datei, sektion, schluessel, BetragText(*erwartet, r_.DezimalTrenner), "",
                       "fehlt");
            return;
        }
        const auto v = Betrag(ini, sektion, schluessel);
        if (v && *v != *erwartet)
            Befund(datei, sektion, schluessel, BetragText(*erwartet, r_.DezimalTrenner),
                   BetragText(*v, r_.DezimalTrenner), text);
    }
    // Works like Vergleiche for whole numbers. With fehlendIstNull a missing key stands for 0 and
    // passes where 0 is expected.
    void VergleicheAnzahl(const std::string& datei, const TIniInhalt& ini, std::string_view sektion,
                          std::string_view schluessel, std::int32_t erwartet,
                          bool fehlendIstNull = false) {
        if (!ini.Finde(sektion, schluessel)) {
            if (!(fehlendIstNull && erwartet == 0) && !Genannt(datei, sektion, schluessel))
                Befund(datei, sektion, schluessel, std::to_string(erwartet), "", "fehlt");
            return;
        }
        const auto v = Ganz(ini, sektion, schluessel);
        if (v && *v != erwartet)
            Befund(datei, sektion, schluessel, std::to_string(erwartet), std::to_string(*v));
    }

    // Before the files are checked, since a month opened again tells of a pact begun again.
    void WiederEroeffneteMonate();
    void Teilhaberdateien();
    void Kassendatei(const TMonatsZahlen& m);
    void Monatsfolge();
    void Fremde();

private:
    // A closed month opened again, by a pact begun again in it or by the closing of the month
    // before it: the opening set its totals and month counters to nothing and kept the listed
    // bookings, the fees and its mark as closed. Told by counters below the bookings listed, or
    // by the pact's booking month naming it.
    bool WiederEroeffnet(const TMonatsZahlen& m, const TIniInhalt& ini, const TSumme& ein,
                         const TSumme& aus, const TSumme& eigen) const;
    // What each booking listed did to the balance, in the order listed: a deposit its amount, a
    // withdrawal its amount less its own part. Empty when a value does not read.
    std::optional<std::vector<std::int64_t>> Schritte(const TIniInhalt& ini) const;
    // The pact was begun again: its start month is not the book's first month, or a month was
    // opened again. A closed month's balance may then have changed after its closing.
    bool NeuBegonnen() const;

    const TBuchStand& st_;
    const TRegion& r_;
    // Places the reader has warned about, asked through Genannt so that a missing key is not
    // reported a second time.
    std::set<std::string> genannt_;
    // Filled by WiederEroeffneteMonate and read by Kassendatei and NeuBegonnen; before it is
    // filled, a reopened month would be judged like an ordinary closed one.
    std::set<std::string> wiederEroeffnet_;
};

bool TPruefer::WiederEroeffnet(const TMonatsZahlen& m, const TIniInhalt& ini, const TSumme& ein,
                               const TSumme& aus, const TSumme& eigen) const {
    // The caller passes only months marked as closed, so a closed month that is still the booking
    // month must have been opened again.
    if (m.monat == st_.buchMonat) return true;
    const auto e = Ganz(ini, "Kasse", "Eingangsbuchungen" + m.monat);
    const auto a = Ganz(ini, "Kasse", "Ausgangsbuchungen" + m.monat);
    // The opening only ever lowers a counter below the bookings listed.
    if ((e && *e > ein.anzahl) || (a && *a > aus.anzahl)) return false;
    const auto rEin = Betrag(ini, "Kopfdaten", "HonorarEingangsbuchung");
    const auto rAus = Betrag(ini, "Kopfdaten", "HonorarAusgangsbuchung");
    const auto hEin = Betrag(ini, "Honorarbuchung", "Honorare aus Einbuchungen");
    const auto hAus = Betrag(ini, "Honorarbuchung", "Honorare aus Ausbuchungen");
    const auto honorare = Betrag(ini, "Honorarbuchung", "Honorare gesamt");
    // True only if the key reads and the total has no gap; dazu carries the fees, which the file's
    // Auszahlungen include on top of the withdrawals.
    const auto gleich = [&](const char* schluessel, const TSumme& t, std::int64_t dazu) {
        const auto v = Betrag(ini, "Kasse", schluessel);
        return v && t.Wert() && v->raw == t.Wert()->raw + dazu;
    };
    // A counter lowered alone is damage: the totals and the fees still give every booking.
    const bool alleGezaehlt =
        honorare && gleich("Einzahlungen", ein, 0) && gleich("Eigenanteile", eigen, 0) &&
        gleich("Auszahlungen", aus, honorare->raw) && rEin && hEin &&
        hEin->raw == rEin->raw * ein.anzahl && rAus && hAus && hAus->raw == rAus->raw * aus.anzahl;
    // Five deposits listed and a counter of 2: if totals and fees still account for all five, the
    // counter alone is wrong, the month is not reopened and Kassendatei reports the counter. If
    // they do not, the month counts as reopened.
    if ((e && *e < ein.anzahl) || (a && *a < aus.anzahl)) return !alleGezaehlt;
    // Fees that neither the counters nor the bookings listed give: the counters were set anew
    // after the fee settlement.
    const auto veraltet = [](const auto& satz, const auto& honorar, const auto& zaehler,
                             std::int32_t gelistet) {
        // With a rate of 2, a fee of 6, a counter of 5 and 5 bookings listed, the fee fits neither
        // product of 10: it was settled for another number of bookings. A rate, fee or counter
        // that does not read proves nothing.
        return satz && honorar && zaehler && honorar->raw != satz->raw * *zaehler &&
               honorar->raw != satz->raw * gelistet;
    };
    // Reached only when neither counter differs from its list, so the fees are the last trace a
    // reopening can have left.
    return veraltet(rEin, hEin, e, ein.anzahl) || veraltet(rAus, hAus, a, aus.anzahl);
}

void TPruefer::WiederEroeffneteMonate() {
    for (const TMonatsZahlen& m : st_.monate) {
        auto it = st_.dateien.find(KassenDateiName(m.monat));
        // An open month cannot have been reopened in this sense, and without the cash file there
        // is nothing to judge by.
        if (m.offen || it == st_.dateien.end()) continue;
        const TIniInhalt& ini = it->second;
        TSumme ein, aus, eigen;
        const auto& sek = ini.Sektionen();
        for (std::size_t si = 0; si < sek.size(); ++si) {
            if (!ini.Zaehlt(si)) continue;
            const std::string& n = sek[si].name;
            // The space at the end of each prefix belongs to it; what follows is the day. The
            // sections of all days flow into one total for each kind.
            TSumme* summe = BeginntOhneFall(n, "TeilhaberEinzahlungen ")   ? &ein
                            : BeginntOhneFall(n, "TeilhaberAuszahlungen ") ? &aus
                            : BeginntOhneFall(n, "TeilhaberEigenanteil ")  ? &eigen
                                                                           : nullptr;
            if (!summe) continue;
            const TSumme t = Summe(ini, si);
            summe->anzahl += t.anzahl;
            summe->raw += t.raw;
            // One amount that does not read makes the whole month's total a gap, while the number
            // of bookings goes on counting.
            summe->bekannt = summe->bekannt && t.bekannt;
        }
        if (WiederEroeffnet(m, ini, ein, aus, eigen)) wiederEroeffnet_.insert(m.monat);
    }
}

// The order of the result matters, because Kassendatei tries the last bookings alone. A file
// without bookings gives an empty list, which is different from no list.
std::optional<std::vector<std::int64_t>> TPruefer::Schritte(const TIniInhalt& ini) const {
    std::vector<std::int64_t> schritte;
    const auto& sek = ini.Sektionen();
    for (std::size_t si = 0; si < sek.size(); ++si) {
        if (!ini.Zaehlt(si)) continue;
        const std::string& n = sek[si].name;
        const bool einzahlung = BeginntOhneFall(n, "TeilhaberEinzahlungen ");
        if (!einzahlung && !BeginntOhneFall(n, "TeilhaberAuszahlungen ")) continue;
        // Both prefixes accepted above are 22 characters long, the space included, so the rest is
        // the day for either of them.
        const std::string eigen = "TeilhaberEigenanteil " + n.substr(22);
        for (std::size_t zi = 0; zi < sek[si].zeilen.size(); ++zi) {
            if (!ini.Zaehlt(si, zi)) continue;
            const std::string_view k = sek[si].zeilen[zi].name;
            const auto b = Betrag(ini, n, k);
            if (!b) return std::nullopt;
            if (einzahlung) {
                schritte.push_back(b->raw);
                continue;
            }
            const auto e = Betrag(ini, eigen, k);
            if (!e) return std::nullopt;
            // A withdrawal of 100 with an own part of 30 lowers the balance by 70, so the step is
            // 30 - 100 = -70.
            schritte.push_back(e->raw - b->raw);
        }
    }
    return schritte;
}

// Relies on WiederEroeffneteMonate having run and on st_.monate starting with the earliest month.
// Without a pact file, a month or a start month there is no sign of a new beginning, and the
// answer is no.
bool TPruefer::NeuBegonnen() const {
    if (!wiederEroeffnet_.empty()) return true;
    const auto p = st_.dateien.find(PaktDateiName);
    if (p == st_.dateien.end() || st_.monate.empty()) return false;
    const auto* start = p->second.Finde("Startdaten", "Buchungsmonat");
    return start && start->Text() != st_.monate.front().monat;
}

// Checks each partner file twice: its header against its own lists, then its lists against the
// cash files. A slip in the header and a booking missing on one side thus give separate findings.
void TPruefer::Teilhaberdateien() {
    // What the cash files list for each partner.
    std::map<std::string, TSumme> ein, aus, eigen;
    for (const TBuchung& b : st_.buchungen) {
        if (b.art == TBuchung::TArt::Einzahlung) {
            ein[b.teilhaber].Plus(b.betrag);
        } else {
            aus[b.teilhaber].Plus(b.betrag);
            eigen[b.teilhaber].Plus(b.eigen);
        }
    }
    std::set<std::string> mitDatei;
    for (const TTeilhaberDatei& t : st_.teilhaber) {
        mitDatei.insert(t.name);
        // The map's at throws if the file is not loaded, so each entry in st_.teilhaber must have
        // its content in st_.dateien.
        const TIniInhalt& ini = st_.dateien.at(t.datei);
        const TSumme e = Summe(ini, "Einzahlungen"), a = Summe(ini, "Auszahlungen"),
                     g = Summe(ini, "Eigenanteil");
        Vergleiche(t.datei, ini, "Kopfdaten", "SummeEinz", e.Wert());
        Vergleiche(t.datei, ini, "Kopfdaten", "SummeAusz", a.Wert());
        Vergleiche(t.datei, ini, "Kopfdaten", "SummeEigen", g.Wert());
        VergleicheAnzahl(t.datei, ini, "Kopfdaten", "AnzahlEinz", e.anzahl);
        VergleicheAnzahl(t.datei, ini, "Kopfdaten", "AnzahlAusz", a.anzahl);
        if (a.anzahl != g.anzahl)
            Befund(t.datei, "Eigenanteil", "", std::to_string(a.anzahl), std::to_string(g.anzahl),
                   "Anzahl der Eigenanteile gegen die der Auszahlungen");
        // The partner's file against the cash files' bookings of the partner.
        auto gegen = [&](const char* sektion, const TSumme& datei, const TSumme& kassen) {
            // Amounts are compared only when the numbers agree. A missing booking would change
            // both, and would otherwise be reported twice for the same section.
            if (datei.anzahl != kassen.anzahl)
                Befund(t.datei, sektion, "", std::to_string(kassen.anzahl),
                       std::to_string(datei.anzahl), "Anzahl der Buchungen in den Kassendateien");
            else if (datei.Wert() && kassen.Wert() && *datei.Wert() != *kassen.Wert())
                Befund(t.datei, sektion, "", BetragText(*kassen.Wert(), r_.DezimalTrenner),
                       BetragText(*datei.Wert(), r_.DezimalTrenner),
                       "Summe der Buchungen in den Kassendateien");
        };
        // The index creates an empty sum for a partner the cash files do not know, so 0 bookings
        // are expected of that partner's file.
        gegen("Einzahlungen", e, ein[t.name]);
        gegen("Auszahlungen", a, aus[t.name]);
        gegen("Eigenanteil", g, eigen[t.name]);
    }
    std::set<std::string> ohneDatei;
    // insert tells whether the name is new, so a partner without a file is reported once, with the
    // month of the first booking met, however many bookings there are.
    for (const TBuchung& b : st_.buchungen)
        if (!mitDatei.count(b.teilhaber) && ohneDatei.insert(b.teilhaber).second)
            Befund(TeilhaberDateiName(b.teilhaber), "", "", "", "",
                   "fehlt; die Kassendatei " + KassenDateiName(b.monat) +
                       " bucht für diesen Teilhaber");
}

// Gathers the month's bookings day by day, then checks counters, keys, balance and fees against
// them. Steps that need untouched totals are left out for a reopened month, and the fee checks for
// an open one.
void TPruefer::Kassendatei(const TMonatsZahlen& m) {
    const std::string datei = KassenDateiName(m.monat);
    auto it = st_.dateien.find(datei);
    if (it == st_.dateien.end()) return; // named by the reader
    const TIniInhalt& ini = it->second;
    const auto& sek = ini.Sektionen();
    TSumme ein, aus, eigen;
    std::map<std::string, std::int32_t> einTag, ausTag;
    // Keys of the withdrawals and of their own parts for each day, kept to find the partner of
    // each entry in both directions.
    std::map<std::string, std::set<std::string>> ausSchluessel, eigenSchluessel;
    for (std::size_t si = 0; si < sek.size(); ++si) {
        if (!ini.Zaehlt(si)) continue;
        const std::string& n = sek[si].name;
        // Adds the current section to a sum if its name begins with vorn. Null for tage or
        // schluessel means that nothing of that kind is kept: own parts have no day counters,
        // deposits no counterpart.
        auto zaehle = [&](std::string_view vorn, TSumme& s,
                          std::map<std::string, std::int32_t>* tage,
                          std::map<std::string, std::set<std::string>>* schluessel) {
            if (!BeginntOhneFall(n, vorn)) return;
            const std::string tag = n.substr(vorn.size());
            const TSumme t = Summe(ini, si);
            s.anzahl += t.anzahl;
            s.raw += t.raw;
            s.bekannt = s.bekannt && t.bekannt;
            if (tage) (*tage)[tag] += t.anzahl;
            if (schluessel)
                for (std::size_t zi = 0; zi < sek[si].zeilen.size(); ++zi)
                    if (ini.Zaehlt(si, zi))
                        (*schluessel)[tag].insert(
                            std::string(std::string_view(sek[si].zeilen[zi].name)));
        };
        zaehle("TeilhaberEinzahlungen ", ein, &einTag, nullptr);
        zaehle("TeilhaberAuszahlungen ", aus, &ausTag, &ausSchluessel);
        zaehle("TeilhaberEigenanteil ", eigen, nullptr, &eigenSchluessel);
    }
    const bool abgeschlossen = !m.offen;
    const bool wieder = wiederEroeffnet_.count(m.monat) > 0;
    if (wieder) {
        // Only what the opening kept can be checked: no counter above the bookings listed.
        for (auto [seite, n] : {std::pair{"Eingangsbuchungen", ein.anzahl},
                                std::pair{"Ausgangsbuchungen", aus.anzahl}})
            if (const auto c = Ganz(ini, "Kasse", seite + m.monat); c && *c > n)
                Befund(datei, "Kasse", seite + m.monat, "höchstens " + std::to_string(n),
                       std::to_string(*c));
    }
    // An open month has no settled fees, so they are 0 there. In a closed month fees that do not
    // read stay empty and silence the checks of Auszahlungen and of the balance.
    const auto honorare =
        abgeschlossen ? Betrag(ini, "Honorarbuchung", "Honorare gesamt") : Currency{};
    if (!wieder) {
        Vergleiche(datei, ini, "Kasse", "Einzahlungen", ein.Wert());
        Vergleiche(datei, ini, "Kasse", "Eigenanteile", eigen.Wert());
        // With withdrawals of 500 and fees of 12 a closed month must show 512, an open one with
        // the same withdrawals 500.
        if (aus.Wert() && honorare)
            Vergleiche(datei, ini, "Kasse", "Auszahlungen",
                       Currency{aus.Wert()->raw + honorare->raw},
                       abgeschlossen ? "mit den Honoraren" : "");
        VergleicheAnzahl(datei, ini, "Kasse", "Eingangsbuchungen" + m.monat, ein.anzahl);
        VergleicheAnzahl(datei, ini, "Kasse", "Ausgangsbuchungen" + m.monat, aus.anzahl);
    }
    // Day counters: every day with bookings, and every counter the file has.
    for (std::size_t si = 0; si < sek.size(); ++si) {
        // Five characters are the length of "Kasse", so longer section names with the same
        // beginning are passed over.
        if (!ini.Zaehlt(si) || !BeginntOhneFall(sek[si].name, "Kasse") || sek[si].name.size() != 5)
            continue;
        for (std::size_t zi = 0; zi < sek[si].zeilen.size(); ++zi) {
            // try_emplace leaves the counts of days with bookings alone and adds 0 for the others:
            // a counter of 3 on a day without bookings is then reported as 3 instead of 0. The
            // month's own counter has the same beginning and is kept out, because it is no day.
            const std::string_view name = sek[si].zeilen[zi].name;
            for (auto [vorn, tage] : {std::pair{std::string_view("Eingangsbuchungen"), &einTag},
                                      std::pair{std::string_view("Ausgangsbuchungen"), &ausTag}})
                if (BeginntOhneFall(name, vorn) && name.size() > vorn.size() &&
                    name.substr(vorn.size()) != m.monat)
                    tage->try_emplace(std::string(name.substr(vorn.size())), 0);
        }
    }
    // Runs for reopened months too, since the opening reset the month counters and not those of
    // the days.
    for (const auto& [tag, n] : einTag)
        VergleicheAnzahl(datei, ini, "Kasse", "Eingangsbuchungen" + tag, n);
    for (const auto& [tag, n] : ausTag)
        VergleicheAnzahl(datei, ini, "Kasse", "Ausgangsbuchungen" + tag, n);
    // A withdrawal and its own part under the same key of the same day.
    for (const auto& [tag, schluessel] : ausSchluessel)
        for (const std::string& s : schluessel)
            if (!eigenSchluessel[tag].count(s))
                Befund(datei, "TeilhaberEigenanteil " + tag, s, "", "",
                       "fehlt zur Auszahlung unter demselben Schlüssel");
    // The loop above may have added days with an empty set to this map; they hold no keys and give
    // no findings.
    for (const auto& [tag, schluessel] : eigenSchluessel)
        for (const std::string& s : schluessel)
            if (!ausSchluessel[tag].count(s))
                Befund(datei, "TeilhaberAuszahlungen " + tag, s, "", "",
                       "fehlt zum Eigenanteil unter demselben Schlüssel");

    // The balance: carried in, plus deposits, less what the box paid out. A month the pact
    // began (or began again) in starts from nothing carried in. Carrying a balance in replaces
    // the balance, so where a pact begun again booked in a month before the month ahead of it
    // was closed, only the bookings after the carrying in count: those listed last.
    const auto vormonat = Betrag(ini, "Kasse", "SummeVormonat");
    // A key that is absent means nothing was carried in, while one that does not read leaves the
    // start unknown and the balance unchecked.
    const bool ohneUebertrag = !ini.Finde("Kasse", "SummeVormonat");
    const auto summe = Betrag(ini, "Kasse", "Summe");
    const auto schritte = Schritte(ini);
    if (ein.Wert() && aus.Wert() && eigen.Wert() && honorare && (vormonat || ohneUebertrag) &&
        summe && schritte && !wieder) {
        const std::int64_t anfang = vormonat ? vormonat->raw : 0;
        // The balance with every booking counted, used only as the expected value in the finding.
        const std::int64_t alle =
            anfang + ein.Wert()->raw - aus.Wert()->raw + eigen.Wert()->raw - honorare->raw;
        // Starts without any booking and adds them from the last one backwards until the balance
        // fits. Carried in 100, fees 5 and the steps +50 and -20 allow 95, 75 and 125; any other
        // balance is reported against 125.
        std::int64_t danach = anfang - honorare->raw;
        bool passt = danach == summe->raw;
        for (auto it = schritte->rbegin(); !passt && it != schritte->rend(); ++it)
            passt = (danach += *it) == summe->raw;
        if (!passt)
            Befund(datei, "Kasse", "Summe", BetragText(Currency{alle}, r_.DezimalTrenner),
                   BetragText(*summe, r_.DezimalTrenner), "Übertrag und Buchungen des Monats");
    }

    if (!abgeschlossen) return;
    // The fee file holds what the cash file's last fee settlement did.
    const std::string honorarDatei = HonorarDateiName(m.monat);
    // Done before reopened months are left, because the opening kept the fees. A fee that the cash
    // file does not give is not compared.
    if (auto h = st_.dateien.find(honorarDatei); h != st_.dateien.end())
        for (const char* s :
             {"Honorare aus Einbuchungen", "Honorare aus Ausbuchungen", "Honorare gesamt"})
            Vergleiche(honorarDatei, h->second, "Honorare", s, Betrag(ini, "Honorarbuchung", s),
                       "wie in der Kassendatei");
    if (wieder) return;
    // The fees: the month's counts at the rates the month was opened with.
    const auto rEin = Betrag(ini, "Kopfdaten", "HonorarEingangsbuchung");
    const auto rAus = Betrag(ini, "Kopfdaten", "HonorarAusgangsbuchung");
    // Rates are multiplied in raw units of a ten-thousandth: 2.50 is 25000, and 12 bookings give
    // 300000, or 30.00.
    std::optional<Currency> hEin, hAus;
    if (rEin) hEin = Currency{rEin->raw * ein.anzahl};
    if (rAus) hAus = Currency{rAus->raw * aus.anzahl};
    Vergleiche(datei, ini, "Honorarbuchung", "Honorare aus Einbuchungen", hEin);
    Vergleiche(datei, ini, "Honorarbuchung", "Honorare aus Ausbuchungen", hAus);
    // Added up from the expected parts and not from those in the file, so a wrong part does not
    // shift the expected total.
    if (hEin && hAus)
        Vergleiche(datei, ini, "Honorarbuchung", "Honorare gesamt",
                   Currency{hEin->raw + hAus->raw});
    // The archive of the closed month.
    if (auto p = st_.dateien.find(PaktDateiName); p != st_.dateien.end()) {
        const std::string archiv = "Monat" + m.monat;
        // A month without an archive section in the pact file gives no finding here.
        if (p->second.HatSektion(archiv)) {
            if (!NeuBegonnen())
                Vergleiche(PaktDateiName, p->second, archiv, "Summe", Betrag(ini, "Kasse", "Summe"),
                           "wie in der Kassendatei");
            // The count the closing archived is that of the month text it was given, which a
            // script may name otherwise: any counter of the file, or none.
            if (const auto c = Ganz(ini, "Kasse", "Eingangsbuchungen" + m.monat);
                c && !NeuBegonnen()) {
                const auto a = Betrag(p->second, archiv, "Eingangsbuchungen");
                // Amounts have four decimals, so an archived count of 12 is 120000 in raw. A count
                // that is missing or does not read passes; below this line a false passt therefore
                // means that a holds a value.
                bool passt =
                    !a || !p->second.Finde(archiv, "Eingangsbuchungen") || a->raw == *c * 10000LL;
                const auto* z = p->second.Finde(archiv, "Eingangsbuchungen");
                if (z && TextZuReal(z->Text(), r_) == static_cast<double>(Fehlwert)) passt = true;
                for (std::size_t si = 0; !passt && si < sek.size(); ++si)
                    if (ini.Zaehlt(si) && BeginntOhneFall(sek[si].name, "Kasse") &&
                        sek[si].name.size() == 5)
                        for (std::size_t zi = 0; !passt && zi < sek[si].zeilen.size(); ++zi) {
                            // Any counter of deposits will do, for a day or for the month; the
                            // finding appears only if none of them equals the archived count.
                            const std::string_view n = sek[si].zeilen[zi].name;
                            if (ini.Zaehlt(si, zi) && BeginntOhneFall(n, "Eingangsbuchungen"))
                                if (const auto w = Ganz(ini, "Kasse", n))
                                    passt = a->raw == *w * 10000LL;
                        }
                if (!passt)
                    Vergleiche(PaktDateiName, p->second, archiv, "Eingangsbuchungen",
                               Currency{*c * 10000LL}, "wie in der Kassendatei");
            }
        }
    }
}

// Follows each closed month to the next one, which must exist and must carry in the balance the
// closed month ended with.
void TPruefer::Monatsfolge() {
    for (const TMonatsZahlen& m : st_.monate) {
        // FolgeMonat is asked only for names that are valid months.
        if (m.offen || !IstBuchMonat(m.monat)) continue;
        const std::string f = FolgeMonat(m.monat);
        const std::string datei = KassenDateiName(f);
        auto it = st_.dateien.find(datei);
        if (it == st_.dateien.end()) {
            // The reader named a month it knows of; a month after the last one it does not.
            bool bekannt = false;
            for (const auto& n : st_.monate)
                bekannt = bekannt || n.monat == f;
            if (!bekannt)
                Befund(datei, "", "", "", "", "fehlt; der Monat " + m.monat + " ist abgeschlossen");
            continue;
        }
        // After a new beginning the closed month's balance may differ from the one carried over,
        // so the comparison would prove nothing.
        if (m.kasse && !NeuBegonnen())
            Vergleiche(datei, it->second, "Kasse", "SummeVormonat", m.kasse,
                       "Kasse am Ende von " + m.monat);
    }
}

// Only temporary files are findings; other files that do not belong to the book go through
// BuchHinweise.
void TPruefer::Fremde() {
    for (const std::string& n : st_.tempDateien)
        Befund(n, "", "", "", "", "übrig gebliebene temporäre Datei");
}

} // namespace

// Gives, for example, "x [Kasse] Summe: erwartet 10, gefunden – (fehlt)". With neither an expected
// nor a found value the text alone follows the colon, without brackets.
std::string BefundText(const TBefund& b) {
    std::string t = b.datei;
    if (!b.sektion.empty()) t += " [" + b.sektion + "]";
    if (!b.schluessel.empty()) t += " " + b.schluessel;
    t += ":";
    if (!b.erwartet.empty() || !b.gefunden.empty()) {
        t += " erwartet " + (b.erwartet.empty() ? std::string("–") : b.erwartet) + ", gefunden " +
             (b.gefunden.empty() ? std::string("–") : b.gefunden);
        if (!b.text.empty()) t += " (" + b.text + ")";
    } else {
        t += " " + b.text;
    }
    return t;
}

// Kept apart from PruefeBuch so that such files do not make a book look damaged.
std::vector<TBefund> BuchHinweise(const TBuchStand& st) {
    // A file of the user's beside the data (an export, a script) harms no data file.
    std::vector<TBefund> hinweise;
    for (const std::string& n : st.fremde)
        hinweise.push_back({n, "", "", "", "", "gehört nicht zum Buch"});
    return hinweise;
}

std::vector<TBefund> PruefeBuch(const TBuchStand& st, const TRegion& r) {
    TPruefer p(st, r);
    p.WiederEroeffneteMonate();
    // The reader's warnings become findings here, which is why the checks keep silent about keys
    // that Genannt knows.
    for (const TWarnung& w : st.warnungen)
        p.befunde.push_back({w.datei, w.sektion, w.schluessel, "", "", w.text});
    // A directory with no files loaded is an empty book and not one that has lost its pact file.
    if (!st.paktDa && !st.dateien.empty())
        p.befunde.push_back({PaktDateiName, "", "", "", "", "die Paktdatei fehlt"});
    for (const TMonatsZahlen& m : st.monate)
        p.Kassendatei(m);
    p.Monatsfolge();
    p.Teilhaberdateien();
    p.Fremde();
    // befunde is a member of a local object and would be copied on return without the move.
    return std::move(p.befunde);
}

} // namespace qvt
