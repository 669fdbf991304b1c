#pragma once
// The bookings: a deposit and a withdrawal on the partner's side and on the cash side, the
// payout preview, and the range checks that refuse a booking before it writes.
#include "booking/teilhaberzugang.h"
#include "store/currency.h"
#include "store/kassenakte.h"
#include "store/meldungen.h"
#include "store/offenedateien.h"
#include "store/region.h"
#include "store/werte.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qvt {

// DatumText of the last day asked, in the form given: a replay books hundreds of lines on one
// day, and a withdrawal asks for its text twice.
class TTagText {
public:
    // Valid until the next call.
    const std::string& Text(TDateTime datum, const TRegion& region);
    // To be called when the form changes.
    void Vergessen() { bits_.reset(); }

private:
    // The day by its bits, so that only the same value gives the same text.
    std::optional<std::uint64_t> bits_;
    std::string text_;
};

// What a booking reads and writes. The book builds it once, of the parts it owns; the stores
// it names may be opened and closed in between.
struct TBuchungsKontext {
    TOffeneDateien dateien;
    TTeilhaberZugang& teilhaber;
    const std::string& buchMonat; // the month the cash side books into
    const TRegion& region;        // the book's form
    TTagText& tag;
    TMeldungen& meldungen;
    // Why the last partner side refused with a notice; left as it is by a booking that goes
    // through.
    std::string& ablehnung;
};

// The partner sides: false, with a notice, when the booking is refused (a second deposit in
// the month, a value beyond Currency, no partner file to pay out of). A deposit makes the
// partner's file; both book the cash side too. A name that fails TeilhaberNameFehler is an
// error.
bool TeilhaberEinzahlung(const TBuchungsKontext& k, TTeilhaberZiel& ziel, const std::string& monat,
                         Currency betrag, TDateTime datum);
bool TeilhaberAuszahlung(const TBuchungsKontext& k, TTeilhaberZiel& ziel, Currency betrag,
                         TDateTime datum);
// The cash sides return false, with a notice and nothing of them in the store, when the
// booking would take the book beyond Currency (see Bereichsfehler).
bool KassenEinzahlung(const TBuchungsKontext& k, const std::string& monat,
                      const std::string& teilhaber, Currency betrag, TDateTime datum);
bool KassenAuszahlung(const TBuchungsKontext& k, const std::string& monat,
                      const std::string& teilhaber, Currency betrag, Currency eigen,
                      TDateTime datum);
// The payout preview: social and own part texts, "---" where there is none.
std::pair<std::string, std::string> Vorschau(const TBuchungsKontext& k,
                                             const std::string& betragText);

// True, with the notice shown and the reason kept in k.ablehnung, when there is a refusal; the
// changes of kasse since its last save are then taken back.
bool Abgelehnt(const TBuchungsKontext& k, const std::optional<std::string>& grund,
               TKassenKonto* kasse = nullptr);

// A value a booking would give a file, or that the next closing would compute from the files.
struct TBuchungswert {
    std::string_view datei, schluessel;
    long double wert;
    bool imAbschluss = false; // computed by the next closing
};
// The refusal of a booking one of whose values lies beyond Currency, naming the first: the next
// closing could not convert it, nor any closing after it, so the book would be stuck. Empty
// when all lie within.
std::optional<std::string> Bereichsfehler(std::initializer_list<TBuchungswert> werte,
                                          const TRegion& r);
// The same for what the next closing computes from the cash file as a booking leaves it: the
// fees of nEin deposit and nAus withdrawal bookings, and the balance and payouts after them.
// Nothing when the file's fee rates cannot be converted (the closing fails on them whatever is
// booked).
std::optional<std::string> AbschlussBereichsfehler(const TKassenKonto& kasse, std::int64_t nEin,
                                                   std::int64_t nAus, double summe,
                                                   double auszahlungen, const TRegion& r);

} // namespace qvt
