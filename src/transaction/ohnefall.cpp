#include "transaction/ohnefall.h"

#include "fs/dateisystem.h"

#include <algorithm>

namespace qvt {

namespace {

// f(name) for every entry of the book folder and every file the unit made there.
template <class F>
void JedeDatei(bool inEinheit, const TOrdnerStand& ordner, const TEintraege& eintraege, F f) {
    if (inEinheit && ordner.Namen()) { // outside a unit the disk answers
        for (const std::string& n : *ordner.Namen())
            f(n);
    } else {
        for (const std::string& n : Verzeichnisinhalt("."))
            f(n);
    }
    for (const auto& [n, e] : eintraege)
        if (e->existiert && e->geaendert && n.find('/') == std::string::npos)
            f(n); // made by the unit, perhaps not on disk yet
}

} // namespace

const std::vector<std::string>& TOhneFall::Gleich(const std::string& name, bool inEinheit,
                                                  const TOrdnerStand& ordner,
                                                  const TEintraege& eintraege) {
    // Outside a unit the disk answers each time: another program may have made a file.
    if (!gelesen_ || !inEinheit) {
        if (!inEinheit || !gefragt_) {
            // A command asks for one partner: the folder is read for that name alone. Letter
            // case keeps a name's length, so other lengths need no folding.
            gefragt_ = inEinheit;
            const std::string gesucht = NameOhneFall(name);
            einzeln_.clear();
            JedeDatei(inEinheit, ordner, eintraege, [&](const std::string& n) {
                if (n.size() == gesucht.size() && NameOhneFall(n) == gesucht) einzeln_.push_back(n);
            });
            std::sort(einzeln_.begin(), einzeln_.end());
            einzeln_.erase(std::unique(einzeln_.begin(), einzeln_.end()), einzeln_.end());
            Neu();
            return einzeln_;
        }
        // A replay asks again and again: every name of the folder by its folded form.
        listen_.clear();
        Neu();
        JedeDatei(inEinheit, ordner, eintraege, [this](const std::string& n) { Dazu(n); });
        gelesen_ = inEinheit;
    }
    static const std::vector<std::string> keine;
    const auto it = listen_.find(NameOhneFall(name));
    return it == listen_.end() ? keine : it->second;
}

void TOhneFall::Dazu(const std::string& name) {
    std::vector<std::string>& namen = listen_[NameOhneFall(name)];
    const auto stelle = std::lower_bound(namen.begin(), namen.end(), name);
    if (stelle == namen.end() || *stelle != name) {
        namen.insert(stelle, name);
        ++version_;
    }
}

void TOhneFall::NeueEinheit() {
    listen_.clear();
    gelesen_ = false;
    gefragt_ = false;
    Neu();
}

} // namespace qvt
