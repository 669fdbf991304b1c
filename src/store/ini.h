#pragma once
// The INI store: one data file in memory, read and written by section and key, saved only when
// asked. It saves into the running transaction and never learns how bytes reach the disk.
#include "store/region.h"
#include "store/schluessel.h"
#include "store/werte.h"
#include "transaction/transaktion.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qvt {

// Names compare without letter case, for the letters of Windows-1252; the hash folds as the
// comparison does.
std::uint32_t HashOhneFall(std::string_view s);
bool GleichOhneFall(std::string_view a, std::string_view b);

class TIniDatei;

class TIniStore {
public:
    // Loads the file through the transaction (as the command saved it, else from disk); a
    // missing file gives an empty store and creates nothing.
    TIniStore(std::string dateiname, TTransaktion& tx, const TRegion& region);
    // Released without saving: unsaved changes are discarded.
    ~TIniStore();
    TIniStore(const TIniStore&) = delete;
    TIniStore& operator=(const TIniStore&) = delete;

    const std::string& Dateiname() const { return dateiname_; }
    const TRegion& Region() const { return region_; }

    std::string ReadString(std::string_view sektion, std::string_view name,
                           std::string_view vorgabe) const;
    void WriteString(std::string_view sektion, std::string_view name, std::string_view wert);
    bool ValueExists(std::string_view sektion, std::string_view name) const;
    bool SectionExists(std::string_view sektion) const;

    std::int32_t ReadInteger(std::string_view sektion, std::string_view name,
                             std::int32_t vorgabe) const;
    void WriteInteger(std::string_view sektion, std::string_view name, std::int64_t wert);
    double ReadFloat(std::string_view sektion, std::string_view name, double vorgabe) const;
    void WriteFloat(std::string_view sektion, std::string_view name, double wert);
    // Writes wert under the first key praefix + "_" + n (n = 1, 2, ...) the section does not
    // hold yet, as asking for each in turn and then writing it would: a booking's line of a
    // day or of a partner.
    void WriteFloatUnterFreiem(std::string_view sektion, std::string_view praefix, double wert);
    // The same by keys that remember where they were found.
    bool ValueExists(const TSchluessel& k) const;
    std::int32_t ReadInteger(const TSchluessel& k, std::int32_t vorgabe) const;
    void WriteInteger(const TSchluessel& k, std::int64_t wert);
    double ReadFloat(const TSchluessel& k, double vorgabe) const;
    void WriteFloat(const TSchluessel& k, double wert);
    void WriteDateTime(std::string_view sektion, std::string_view name, TDateTime wert);

    // Saves the whole store into the transaction; outside a command it is written at once.
    void UpdateFile();
    // Takes back the changes since the last save, as a release without saving would.
    void Verwerfen();

    // The bytes UpdateFile writes, with the changes made since the last save.
    std::string Text() const;
    // The bytes of the state last saved (or loaded).
    std::string GespeicherterText() const;
    bool HatUngespeicherteAenderungen() const;
    // The error to stop with when a save would lose bytes the file was loaded from (a NUL
    // byte and all after it, a byte-order mark, a line before the first section), naming the
    // file and the line; empty when the file as loaded can be saved.
    std::optional<std::string> Verlustfehler() const;
    // The same for a reader, which reads the file as the store holds it and saves nothing: what
    // of the file it does not read, naming the line; empty when it reads all.
    std::optional<std::string> Lesehinweis() const;

    // What the store passes to the transaction for its file.
    TTransaktion::TEintrag* Griff() const { return eintrag_; }

private:
    std::string dateiname_;
    TTransaktion& tx_;
    const TRegion& region_;
    std::shared_ptr<TIniDatei> datei_;          // shared with the transaction
    TTransaktion::TEintrag* eintrag_ = nullptr; // the transaction's, while the store is open
};

} // namespace qvt
