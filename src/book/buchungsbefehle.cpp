// The commands that book and close, and the book's members of the operations' names: each
// hands the operation the book's open files and state.
#include "base/teilhabername.h"
#include "book/buch.h"
#include "book/korrektur.h"
#include "store/wertschaden.h"

namespace qvt {

// Deposits, payouts and the month's closing run in two layers. The outer command methods pack the
// call's text, a description and a label into a TBefehlsAufruf and give the work to AlsEinheit as
// a lambda; the inner methods check the input, ask where needed, book, and turn the outcome into a
// TBefehlsErgebnis. The steps share ablehnung_, which holds the reason when ZielAufloesen or a
// booking fails. The other members forward to the free functions of the same names, with buchung_
// or a context built by Abschluss().
TBefehlsErgebnis TBuch::BefehlEinzahlen(const std::string& teilhaber,
                                        const std::string& betragText) {
    const TBefehlsAufruf aufruf{AufrufText({"einzahlen", teilhaber, betragText}),
                                [&] {
                                    return "Einzahlung von " + BetragsText(betragText, region_) +
                                           " für " + teilhaber + " am " +
                                           DatumText(Heute(), region_);
                                },
                                0, "die Buchung"};
    return AlsEinheit(aufruf, [&] { return Einzahlen(teilhaber, betragText); });
}

TBefehlsErgebnis TBuch::Einzahlen(const std::string& teilhaber, const std::string& betragText) {
    using A = TBefehlsErgebnis::TArt;
    // Too short a name ends as Still, without a Hinweis, while a name TeilhaberNameFehler objects
    // to is shown and rejected. Auszahlen has no such length check.
    if (!MehrZeichenAls(teilhaber, 3))
        return {A::Still, "Der Teilhabername muss mehr als drei Zeichen haben."};
    if (auto fehler = TeilhaberNameFehler(teilhaber)) {
        Hinweis(*fehler);
        return {A::Abgelehnt, *fehler};
    }
    // The text is read by the book's region_, so the same digits and separators can give another
    // amount, or none, under other settings.
    auto betrag = TextZuBetrag(betragText, region_);
    if (!betrag) return {A::Still, "Der Betrag \"" + betragText + "\" ist keine gültige Zahl."};
    // The amount is the pact's contribution, which the start read with the default 100: not
    // the contribution when the pact holds none that reads.
    if (PaktExistiert()) GepruefterReal(Pakt(), "aktuelle Daten", "Beitrag");
    // A null target means the name was not resolved; the reason is then in ablehnung_, and nothing
    // has been booked yet.
    TTeilhaberZiel* ziel = ZielAufloesen(teilhaber);
    if (!ziel) return {A::Abgelehnt, ablehnung_};
    if (!TeilhaberEinzahlung(*ziel, buchMonat_, *betrag, Heute()))
        return {A::Abgelehnt, ablehnung_, ziel->name};
    // The result carries the target's name, which need not be spelled as the caller typed it.
    return {A::Ausgefuehrt, {}, ziel->name};
}

TBefehlsErgebnis TBuch::BefehlAuszahlen(const std::string& teilhaber,
                                        const std::string& betragText) {
    const TBefehlsAufruf aufruf{AufrufText({"auszahlen", teilhaber, betragText}),
                                [&] {
                                    return "Auszahlung von " + BetragsText(betragText, region_) +
                                           " an " + teilhaber + " am " +
                                           DatumText(Heute(), region_);
                                },
                                0, "die Buchung"};
    return AlsEinheit(aufruf, [&] { return Auszahlen(teilhaber, betragText); });
}

TBefehlsErgebnis TBuch::Auszahlen(const std::string& teilhaber, const std::string& betragText) {
    using A = TBefehlsErgebnis::TArt;
    if (auto fehler = TeilhaberNameFehler(teilhaber)) {
        Hinweis(*fehler);
        return {A::Abgelehnt, *fehler};
    }
    TTeilhaberZiel* ziel = ZielAufloesen(teilhaber);
    if (!ziel) return {A::Abgelehnt, ablehnung_};
    const std::string name = ziel->name;
    // A payout needs a participant who already exists; Einzahlen makes no such check. It comes
    // before the amount is read, so an unknown name with a bad amount is reported as the unknown
    // name.
    if (!TeilhaberExistiert(*ziel)) {
        Hinweis("Dieser Teilhaber existiert nicht.");
        return {A::Abgelehnt, "Dieser Teilhaber existiert nicht.", name};
    }
    auto betrag = TextZuBetrag(betragText, region_);
    if (!betrag)
        return {A::Still, "Der Betrag \"" + betragText + "\" ist keine gültige Zahl.", name};
    // Asked only once name and amount have passed, and before anything is booked: a no leaves by
    // Abgebrochen with no booking to undo.
    if (!ui_.Frage("Ist der Eigenanteil auf dem Bankkonto?", "Leistungsbuchung"))
        return {A::Abgebrochen, {}, name};
    if (!TeilhaberAuszahlung(*ziel, *betrag, Heute())) {
        // A failed booking has two outcomes: with a reason in ablehnung_ it is a rejection, with
        // an empty one it is reported as an amount or share outside the limits.
        if (!ablehnung_.empty()) return {A::Abgelehnt, ablehnung_, name};
        return {A::Still,
                "Die Auszahlung wurde nicht gebucht: Betrag oder Sozialanteil liegen "
                "außerhalb der Grenzen der Aufteilung.",
                name};
    }
    return {A::Ausgefuehrt, {}, name};
}

TBefehlsErgebnis TBuch::BefehlMonatAbschliessen() {
    // After an error the unit shows the book as it was before the closing.
    const TBefehlsAufruf aufruf{"monat-abschliessen",
                                [&] { return "Monatsabschluß " + buchMonat_; }, 1,
                                "der Monatsabschluss"};
    TBefehlsErgebnis ergebnis = AlsEinheit(aufruf, [&] {
        TBefehlsErgebnis e;
        // The question is asked inside the unit. Monatsabschluss returns nothing, so after a yes e
        // keeps its default art, and a failure can leave the lambda only as an exception.
        if (ui_.Frage("Den Monat " + buchMonat_ + " abschließen?", "Monatsabschluß"))
            Monatsabschluss(buchMonat_, Heute());
        else
            e.art = TBefehlsErgebnis::TArt::Abgebrochen;
        return e;
    });
    // Runs after a cancelled closing too, but not when an exception leaves AlsEinheit.
    Anzeige();
    return ergebnis;
}

bool TBuch::TeilhaberEinzahlung(const std::string& Teilhaber, const std::string& Monat,
                                Currency Betrag, TDateTime Datum) {
    // The target is built straight from the name, without ZielAufloesen or the name checks of
    // Einzahlen; a caller of this overload must bring a name that is fit to use.
    TTeilhaberZiel ziel{Teilhaber, TeilhaberDateiName(Teilhaber)};
    return TeilhaberEinzahlung(ziel, Monat, Betrag, Datum);
}

bool TBuch::KassenEinzahlung(const std::string& Monat, const std::string& Teilhaber,
                             Currency Betrag, TDateTime Datum) {
    // The qvt:: is needed: unqualified, the lookup would stop at this member, which takes no
    // buchung_.
    return qvt::KassenEinzahlung(buchung_, Monat, Teilhaber, Betrag, Datum);
}

bool TBuch::TeilhaberAuszahlung(const std::string& Teilhaber, Currency Betrag, TDateTime Datum) {
    TTeilhaberZiel ziel{Teilhaber, TeilhaberDateiName(Teilhaber)};
    return TeilhaberAuszahlung(ziel, Betrag, Datum);
}

bool TBuch::KassenAuszahlung(const std::string& Monat, const std::string& Teilhaber,
                             Currency Betrag, Currency Eigen, TDateTime Datum) {
    return qvt::KassenAuszahlung(buchung_, Monat, Teilhaber, Betrag, Eigen, Datum);
}

std::pair<std::string, std::string> TBuch::Vorschau(const std::string& betragText) const {
    return qvt::Vorschau(buchung_, betragText);
}

TAbschlussKontext TBuch::Abschluss() {
    // Built anew for each call, so the month, the day and the replay state are those of that
    // moment. The values are matched by position and must keep this order.
    return {tx_, Dateien(), buchMonat_, region_, meldungen_, Heute(), teilhaber_.Wiedergabe()};
}

// BefehlMonatAbschliessen passes buchMonat_ itself, so Abschlussmonat then refers to the member
// and follows any change made to it. Datum travels beside the context's own Heute(), and the two
// differ when a caller passes another day.
void TBuch::Monatsabschluss(const std::string& Abschlussmonat, TDateTime Datum) {
    qvt::Monatsabschluss(Abschluss(), Abschlussmonat, Datum);
}

void TBuch::Anwaltshonorare(const std::string& Monat, TDateTime Datum) {
    qvt::Anwaltshonorare(Abschluss(), Monat, Datum);
}

// Takes no date, so the day in the context is the only one handed on.
void TBuch::SozialanteilAnpassen(const std::string& Abschlussmonat) {
    qvt::SozialanteilAnpassen(Abschluss(), Abschlussmonat);
}

void TBuch::KassendateiAuf(const std::string& Monat, TDateTime Datum) {
    qvt::KassendateiAuf(Abschluss(), Monat, Datum);
}

} // namespace qvt
