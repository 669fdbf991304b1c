#pragma once
// The whole book as a plain-text journal that ledger and hledger read: one transaction per
// deposit, withdrawal and fee settlement, with the book's dates, the partner (or "Anwalt") as
// payee and the kind of booking as note, and the accounts, payees and commodity declared ahead
// for the tools' strict checks.
//   Aktiva:Kasse                               the box
//   Teilhaber:NAME:Einzahlungen                the partner's deposits (negative)
//   Teilhaber:NAME:Auszahlungen:Sozialanteil   the part of a payout the box bears
//   Teilhaber:NAME:Auszahlungen:Eigenanteil    the part the partner paid onto the bank account
//   Teilhaber:NAME:Eigenanteile                that own payment (negative)
//   Aufwand:Anwaltshonorare                    the lawyer's fees
#include "report/buchlesen.h"

#include <string>

namespace qvt {

std::string LedgerJournal(const TBuchStand& st, const TRegion& r);

} // namespace qvt
