#include "transaction/ordnerstand.h"

#include <algorithm>

namespace qvt {

namespace {
// Questions after which the entries are looked up rather than the disk.
constexpr std::size_t SortierenAb = 16;
} // namespace

bool TOrdnerStand::NichtDabei(const std::string& name) {
    // A replay asks for each month's new files. Sorted for that once a unit has asked a few
    // times; a single command asks once or twice, which the disk answers sooner.
    if (name.find('/') != std::string::npos) return false;
    if (!sortiert_) {
        if (++fragen_ < SortierenAb) return false;
        std::sort(namen_->begin(), namen_->end());
        sortiert_ = true;
    }
    return !std::binary_search(namen_->begin(), namen_->end(), name);
}

} // namespace qvt
