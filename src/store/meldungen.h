#pragma once
// Where an operation's notices and its display refreshes go: to the front end, unless the
// command keeps them back.
#include <string>

namespace qvt {

class TMeldungen {
public:
    // Shown unless silenced: a replay running its lines a second time has shown them once.
    void Hinweis(const std::string& text) {
        if (!stumm_) Zeigen(text);
    }
    // The display shows the book as the operation leaves it, unless the command refreshes it
    // once at its end (a script does, after hundreds of thousands of bookings).
    void Anzeige() {
        if (!anzeigeAus_) Auffrischen();
    }
    bool Stumm() const { return stumm_; }
    void Stumm(bool ja) { stumm_ = ja; }
    void AnzeigeAus(bool ja) { anzeigeAus_ = ja; }

protected:
    TMeldungen() = default;
    ~TMeldungen() = default;
    virtual void Zeigen(const std::string& text) = 0;
    virtual void Auffrischen() = 0;

private:
    bool stumm_ = false;
    bool anzeigeAus_ = false;
};

} // namespace qvt
