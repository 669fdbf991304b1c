// Partner files whatever the letter case of the typed name, as the desktops' file systems
// find them.
#include "book/buch.h"

namespace qvt {

std::optional<std::string> TBuch::TeilhaberAufloesen(const std::string& teilhaber) {
    // A replay asks for the same partners again and again: what they resolved to stays while
    // the folder's names do.
    if (wiedergabe_) {
        if (aufgeloestStand_ != tx_.OhneFallStand()) {
            aufgeloest_.clear();
            aufgeloestStand_ = tx_.OhneFallStand();
        }
        if (const auto it = aufgeloest_.find(teilhaber);
            it != aufgeloest_.end() && it->second.dateien->size() == it->second.anzahl)
            return it->second.name;
    }
    const std::string name = TeilhaberDateiName(teilhaber);
    const std::vector<std::string>& dateien = tx_.GleichOhneFall(name);
    // Not so without a file: the one a booking makes may be another's in letter case.
    const auto gefunden = [&](std::string aufgeloest) {
        if (wiedergabe_ && !dateien.empty() && aufgeloestStand_ == tx_.OhneFallStand())
            aufgeloest_.insert_or_assign(teilhaber,
                                         TAufgeloest{aufgeloest, &dateien, dateien.size()});
        return aufgeloest;
    };
    if (dateien.empty() || (dateien.size() == 1 && dateien.front() == name))
        return gefunden(teilhaber);
    constexpr std::string_view Endung = ".qvt";
    const std::string& datei = dateien.front();
    if (dateien.size() == 1 && datei.size() > Endung.size() &&
        datei.compare(datei.size() - Endung.size(), Endung.size(), Endung) == 0)
        return gefunden(datei.substr(0, datei.size() - Endung.size()));
    // On the desktops these would be one file; here the book cannot tell which it means.
    std::string namen;
    for (std::size_t i = 0; i < dateien.size(); ++i)
        namen += (i ? "\", \"" : "\"") + dateien[i];
    namen += "\"";
    ablehnung_ = dateien.size() == 1
                     ? "Zum Teilhaber \"" + teilhaber + "\" gehört die Datei " + namen +
                           ", deren Endung nicht \".qvt\" geschrieben ist. Bitte die Datei "
                           "umbenennen."
                     : "Zum Teilhaber \"" + teilhaber +
                           "\" passen mehrere Dateien, die sich nur in Groß- und "
                           "Kleinschreibung unterscheiden: " +
                           namen + ". Bitte nur eine davon behalten.";
    Hinweis(ablehnung_);
    return std::nullopt;
}

} // namespace qvt
