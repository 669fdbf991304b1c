#pragma once
// Taking a command back or restoring it: its record says what each of its files gets (the
// bytes before the command, or those it left), and holds only while every file still holds
// what the command, or its taking back, left there.
#include "fs/dateisystem.h"
#include "transaction/befehle.h"
#include "transaction/journal.h"

#include <optional>
#include <string>
#include <vector>

namespace qvt {

class TUmschaltung {
public:
    // Reads the record; throws TQvtFehler naming it when it is damaged.
    TUmschaltung(const TDateisystem& fs, const TBefehlsDatei& datei);

    // The files the record names.
    const std::vector<TJournalEintrag>& Eintraege() const { return satz_.eintraege; }
    // Reads every file: the name of the first that no longer holds what was left there
    // (anything but that file, a folder or a dangling link, is not), else nothing.
    std::optional<std::string> Pruefe();

    // After Pruefe found them all as left, for each file: what it gets (nothing: it goes)
    // and what it holds now.
    struct TDatei {
        std::string name;
        std::optional<std::string> neu, jetzt;
        bool fehlt = false; // nothing at all of the name is there
    };
    std::vector<TDatei> Dateien();
    // The record as it reads once the switch is written.
    TBefehlsSatz Satz() const;

private:
    const TDateisystem& fs_;
    TBefehlsDatei datei_;
    TJournal satz_;
    struct TJetzt {
        std::optional<std::string> bytes;
        bool fehlt = false;
    };
    std::vector<TJetzt> jetzt_;
};

} // namespace qvt
