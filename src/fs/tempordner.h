#pragma once
// A folder of its own in the system's temporary folder, for work that must not touch the book;
// removed with all it holds when the object ends.
#include <string>
#include <string_view>

namespace qvt {

class TTempOrdner {
public:
    // The folder "<temporary folder>/" + vorn + six random characters. Throws TQvtFehler
    // "Kein temporärer Ordner für die Prüfung. %s" when none can be made.
    explicit TTempOrdner(const std::string& vorn);
    ~TTempOrdner();
    TTempOrdner(const TTempOrdner&) = delete;
    TTempOrdner& operator=(const TTempOrdner&) = delete;

    const std::string& Name() const { return name_; }

    enum class TGeschrieben { Ja, Nein, NichtGeschlossen };
    // Writes the file name in it; NichtGeschlossen when only closing it failed.
    TGeschrieben Schreibe(const std::string& name, std::string_view bytes) const;

private:
    std::string name_;
};

} // namespace qvt
