#pragma once
// Keys that remember where a store found them.
#include <cstdint>
#include <string>
#include <string_view>

namespace qvt {

// A key a booking asks for again and again: its section and name, and a version that no other
// text of a key ever has. A store remembers where it found a version, so the next lookup of it
// needs neither hashing nor comparing names. Kept by the caller: a constant, or a member whose
// text changes with the month or the day (Setze).
class TSchluessel {
public:
    TSchluessel(std::string_view sektion, std::string_view name) { Setze(sektion, name); }
    // Takes a new text (and version) when it differs from the one it has.
    void Setze(std::string_view sektion, std::string_view name);
    std::string_view Sektion() const { return sektion_; }
    std::string_view Name() const { return name_; }
    std::uint64_t Version() const { return version_; }

private:
    std::string sektion_, name_;
    std::uint64_t version_ = 0;
};

} // namespace qvt
