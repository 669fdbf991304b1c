#include "fs/eintrag.h"

#include "fs/win32.h"

namespace qvt {

TEintrag Eintrag(const std::string& name, bool folgen) {
    if (IstGeraetename(name)) {
        TEintrag e;
        e.art = TEintragsArt::Geraet;
        return e;
    }
    const HANDLE h = OeffneEintrag(name, folgen);
    if (h == INVALID_HANDLE_VALUE) return Fehlgeschlagen();
    TEintrag e = AusHandle(h);
    ::CloseHandle(h);
    return e;
}

std::string VerweisZiel(const std::string& name) {
    if (Eintrag(name, false).art != TEintragsArt::Verweis) return {};
    const HANDLE h = OeffneEintrag(name, true);
    if (h == INVALID_HANDLE_VALUE) return {};
    const std::string ziel = Schmal(EndgueltigerName(h));
    ::CloseHandle(h);
    return ziel;
}

} // namespace qvt
