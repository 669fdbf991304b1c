#pragma once
// What a transaction holds of a file that a store opened: the store's parsed content, which it
// changes in place. The transaction composes the file's bytes from it when it writes the file.
#include <string>

namespace qvt {

class TDateiInhalt {
public:
    virtual ~TDateiInhalt() = default;
    // The bytes of the state last saved. Throws TQvtFehler naming the file when the content
    // cannot be written. May run on the writer thread while no store has the file open.
    virtual std::string Bytes(const std::string& dateiname) const = 0;
};

// Bytes a unit puts into a file as they are: taking a command back or restoring it.
class TRohInhalt final : public TDateiInhalt {
public:
    explicit TRohInhalt(std::string bytes) : bytes_(std::move(bytes)) {}
    std::string Bytes(const std::string&) const override { return bytes_; }

private:
    std::string bytes_;
};

} // namespace qvt
