#pragma once
// The book folder's names by their form without letter case (NameOhneFall), as the desktops'
// file systems match names: read once a unit, and kept up with the files the unit makes.
#include "transaction/eintrag.h"
#include "transaction/ordnerstand.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace qvt {

class TOhneFall {
public:
    // See TTransaktion::GleichOhneFall: the names in ordner (when inEinheit and it was read,
    // else on disk) and the files made in eintraege.
    const std::vector<std::string>& Gleich(const std::string& name, bool inEinheit,
                                           const TOrdnerStand& ordner, const TEintraege& eintraege);
    std::uint64_t Stand() const { return stand_; }
    std::uint64_t Version() const { return version_; }
    // The unit made a file of that name.
    void Gemacht(const std::string& name) {
        if (gelesen_ && name.find('/') == std::string::npos) Dazu(name);
    }
    void NeueEinheit();

private:
    void Dazu(const std::string& name);
    void Neu() {
        ++stand_; // nothing of the lists before counts
        ++version_;
    }

    // Each list sorted.
    std::unordered_map<std::string, std::vector<std::string>> listen_;
    bool gelesen_ = false;
    bool gefragt_ = false;             // the unit asked once, for one name (einzeln_)
    std::vector<std::string> einzeln_; // that one name's files
    std::uint64_t stand_ = 0, version_ = 0;
};

} // namespace qvt
