#include "transaction/speicherziele.h"

#include "base/fehler.h"

namespace qvt {

void TSpeicherziele::PruefeZiel(TDateiEintrag& e, const std::function<std::string()>& neu) {
    const std::string& name = e.name;
    try {
        if (e.fehlt && name.find('/') == std::string::npos) {
            // Only the folder must take the temporary file, and every such file shares it.
            if (!ordnerGeprueft_) fs_.Speicherziel(name, true);
            ordnerGeprueft_ = true;
            e.ziel = name;
        } else {
            e.ziel = fs_.Speicherziel(name, e.fehlt);
        }
    } catch (const TQvtFehler&) {
        // A save that leaves the file with the bytes it has writes nothing and needs no
        // writable folder: a book on a read-only folder or medium can be opened and shown.
        // Checked again at the next save, which may change it.
        if (!neu) throw;
        if (!e.vorherBekannt) {
            e.vorher = fs_.Lies(name, nullptr, false, OhneGrenze);
            e.vorherBekannt = true;
        }
        if (!e.vorher || *e.vorher != neu()) throw;
        return;
    }
    e.geprueft = true;
}

} // namespace qvt
