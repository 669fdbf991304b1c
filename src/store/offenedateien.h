#pragma once
// The pact and the month's cash file as the book holds them open: what the bookings and the
// closing book into. The book owns the stores; the operations reach them through this.
#include "store/ini.h"
#include "store/kassenakte.h"
#include "store/region.h"
#include "store/wertschaden.h"

#include <memory>
#include <optional>
#include <string>

namespace qvt {

struct TOffeneDateien {
    std::unique_ptr<TIniStore>& pakt;
    std::unique_ptr<TKassenKonto>& kasse;
    // The value that kept the start from opening the month's cash file.
    const std::optional<TWertSchaden>& startSchaden;

    // The pact store; an error when the start could not open it.
    TIniStore& Pakt() const {
        if (!pakt) [[unlikely]]
            KeinPakt();
        return *pakt;
    }
    // The open cash file in either form; an error, naming the value that kept it closed, when
    // none is open.
    TKassenKonto& Kasse() const {
        if (!kasse) [[unlikely]]
            KeineKasse();
        return *kasse;
    }

private:
    [[noreturn]] static void KeinPakt();
    [[noreturn]] void KeineKasse() const;
};

// A store an operation will save: one that would mangle its file stops before it is changed.
std::unique_ptr<TIniStore> OeffneZumSchreiben(const std::string& name, TTransaktion& tx,
                                              const TRegion& region);

} // namespace qvt
