#pragma once
// The INI store: an in-memory copy of one data file, saved only when asked.
#include "store/region.h"
#include "store/werte.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qvt {

class TDateisystem;

class TIniStore {
public:
    // Loads the file when it exists; a missing file gives an empty store and creates nothing.
    TIniStore(std::string dateiname, TDateisystem& fs, const TRegion& region);
    TIniStore(const TIniStore&) = delete;
    TIniStore& operator=(const TIniStore&) = delete;

    const std::string& Dateiname() const { return dateiname_; }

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
    void WriteDateTime(std::string_view sektion, std::string_view name, TDateTime wert);

    // Rewrites the whole file from memory (atomically, through the file layer).
    void UpdateFile();

    // The file's bytes as UpdateFile writes them: Windows-1252, CR LF.
    std::string Text() const;
    // Replaces the contents by those of a file text (the load rule).
    void LadeText(std::string_view bytes);

private:
    struct TZeile {
        std::string name; // the whole line when it has no "="
        std::string wert;
        bool mitGleich = true;
    };
    // Lookups fold letter case on the fly, so reads and writes allocate nothing.
    struct THashOhneFall {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept;
    };
    struct TGleichOhneFall {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const noexcept;
    };
    using TIndex = std::unordered_map<std::string, std::size_t, THashOhneFall, TGleichOhneFall>;
    struct TSektion {
        std::string name;
        std::vector<TZeile> zeilen;
        TIndex index; // name -> its last line
    };

    const TSektion* FindeSektion(std::string_view name) const;
    const TZeile* FindeZeile(std::string_view sektion, std::string_view name) const;

    std::string dateiname_;
    TDateisystem& fs_;
    const TRegion& region_;
    std::vector<TSektion> sektionen_;
    TIndex sektionsIndex_; // name -> its last section
};

// Names compare without letter case (ASCII and the Latin-1 letters).
std::string FalteNamen(std::string_view name);

} // namespace qvt
