/*
 * Encodes CSV text for output; only the Windows-1252 path can fail.
 */
#include "report/csvdatei.h"

#include "base/cp1252.h"

namespace qvt {

std::optional<std::string> CsvDatei(const std::string& csvUtf8, bool cp1252) {
    if (cp1252) return Utf8ZuCp1252(csvUtf8);
    // Empty input still yields the three mark bytes.
    return CsvUtf8Marke + csvUtf8;
}

} // namespace qvt
