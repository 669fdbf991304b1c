#pragma once
// One program per book: an exclusive advisory lock on the working directory itself.
#include <string>

namespace qvt {

class TVerzeichnisSperre {
public:
    // Locks the current working directory; throws TQvtFehler when another program holds it.
    TVerzeichnisSperre();
    ~TVerzeichnisSperre();
    TVerzeichnisSperre(const TVerzeichnisSperre&) = delete;
    TVerzeichnisSperre& operator=(const TVerzeichnisSperre&) = delete;

private:
    int fd_ = -1;
};

// Whether a program other than this one holds the lock of the folder verzeichnis; told
// without taking the lock, which would make a writer starting in that moment give up. True
// when the folder cannot be looked at.
bool SperreEinesAnderen(const std::string& verzeichnis);

} // namespace qvt
