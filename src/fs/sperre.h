#pragma once
// One program per book: an exclusive advisory lock on the working directory itself.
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

} // namespace qvt
