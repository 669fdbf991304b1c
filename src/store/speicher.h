#pragma once
// The memory of a long replay.

namespace qvt {

// While it lives, the heap grows in one large step that the kernel may back with huge pages.
// A replay of decades keeps some 25 MB of lines and indexes and reaches into them all over;
// with small pages it spent about a tenth of its time on page faults and address translation.
// Nothing changes where the C library or the kernel does not offer this.
class TReplaySpeicher {
public:
    TReplaySpeicher();
    ~TReplaySpeicher();
    TReplaySpeicher(const TReplaySpeicher&) = delete;
    TReplaySpeicher& operator=(const TReplaySpeicher&) = delete;

private:
    bool aktiv_ = false;
};

} // namespace qvt
