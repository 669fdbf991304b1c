#pragma once
// The one error type of the book: it carries the German message the error box shows.
#include <stdexcept>
#include <string>

namespace qvt {

class TQvtFehler : public std::runtime_error {
public:
    explicit TQvtFehler(const std::string& meldung) : std::runtime_error(meldung) {}
};

// The error box appends a period when the message's last character lies above '.'.
std::string FehlerboxText(const std::string& meldung);

} // namespace qvt
