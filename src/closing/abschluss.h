#pragma once
// The month-end closing and its steps: the lawyer's fees, the share adaptation, the month's
// result, and the next month's cash file opened.
#include "store/meldungen.h"
#include "store/offenedateien.h"
#include "store/region.h"
#include "store/werte.h"
#include "transaction/transaktion.h"

#include <string>

namespace qvt {

// What a closing reads and writes.
struct TAbschlussKontext {
    TTransaktion& tx; // the fee file and the next month's cash file are opened in it
    TOffeneDateien dateien;
    std::string& buchMonat; // moves on to the next month
    const TRegion& region;  // the book's form
    TMeldungen& meldungen;
    TDateTime heute; // the command's day, which the next month is opened on
    // A replay holds a month it opens anew in the cash file's own form until its closing.
    bool wiedergabe = false;
};

// Closes the booking month (the fees, the share, the result) and opens the next; the pact's
// booking month follows. abschlussmonat is the month the script names, which the share
// adaptation counts the deposits of.
void Monatsabschluss(const TAbschlussKontext& k, const std::string& abschlussmonat,
                     TDateTime datum);
// The month's fees into its fee file and out of the cash file, which is marked closed.
void Anwaltshonorare(const TAbschlussKontext& k, const std::string& monat, TDateTime datum);
// Archives the pact's current values under the month and pulls the share towards the month's
// target.
void SozialanteilAnpassen(const TAbschlussKontext& k, const std::string& abschlussmonat);
// Opens the month's cash file as the open one: made and initialised from the pact when there is
// none, and so when it is a closed month's, carrying its balance over.
void KassendateiAuf(const TAbschlussKontext& k, const std::string& monat, TDateTime datum);

} // namespace qvt
