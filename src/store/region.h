#pragma once
// The user's regional settings: every number and date text of the book goes through them.
#include <string>

namespace qvt {

struct TRegion {
    char DezimalTrenner = '.';
    char DatumTrenner = '/';
    // Format tokens: d dd (day), m mm M MM (month), yy yyyy (year) for dates;
    // h hh (hour), n nn (minute), s ss (second), "AMPM" / "am/pm" markers for times.
    std::string KurzesDatum = "m/d/yy";
    std::string LangeZeit = "h:nn:ss AMPM";
    std::string Vormittag = "AM";
    std::string Nachmittag = "PM";

    // German settings as a test or a German system has them.
    static TRegion Deutsch();
    // The settings used when the system's cannot be read.
    static TRegion Rueckfall();
    // Read from the C library locale (LC_NUMERIC, LC_TIME), with the fallbacks above.
    // The caller has run setlocale(LC_ALL, "") before.
    static TRegion AusLocale();
};

} // namespace qvt
