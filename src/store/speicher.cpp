#include "store/speicher.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define QVT_GROSSE_SEITEN 1
#endif

namespace qvt {

#ifdef QVT_GROSSE_SEITEN
namespace {

constexpr std::size_t Vorrat = 64u << 20;    // more than the 30-year replay needs
constexpr std::uintptr_t Seite = 2u << 20;   // a huge page
constexpr int StandardSchwelle = 128 * 1024; // where the C library starts both settings

} // namespace

TReplaySpeicher::TReplaySpeicher() {
    auto* anfang = static_cast<char*>(::sbrk(0));
    if (anfang == reinterpret_cast<char*>(-1)) return;
    // Large blocks from the heap too, and every growth of the heap by the whole supply: one
    // block just beyond the free top makes the heap grow now, and freeing it keeps the supply.
    aktiv_ = true; // the destructor puts both settings back
    if (!::mallopt(M_MMAP_THRESHOLD, static_cast<int>(Vorrat)) ||
        !::mallopt(M_TOP_PAD, static_cast<int>(Vorrat)))
        return;
    void* volatile block = std::malloc(::mallinfo2().keepcost + 4096); // not optimised away
    std::free(block);
    auto* ende = static_cast<char*>(::sbrk(0));
    auto von = (reinterpret_cast<std::uintptr_t>(anfang) + Seite - 1) & ~(Seite - 1);
    auto bis = reinterpret_cast<std::uintptr_t>(ende) & ~(Seite - 1);
    if (bis > von) ::madvise(reinterpret_cast<void*>(von), bis - von, MADV_HUGEPAGE);
}

TReplaySpeicher::~TReplaySpeicher() {
    if (!aktiv_) return;
    // The next free at the top of the heap gives the supply back to the system.
    ::mallopt(M_TOP_PAD, StandardSchwelle);
    ::mallopt(M_MMAP_THRESHOLD, StandardSchwelle);
}
#else
TReplaySpeicher::TReplaySpeicher() {}
TReplaySpeicher::~TReplaySpeicher() {}
#endif

} // namespace qvt
