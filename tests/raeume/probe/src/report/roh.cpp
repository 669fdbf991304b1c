// ::unlink(name) in a comment, "rename(a, b)" in a string, members and Qt's statics are no raw
// calls; the call in line 11, the stream in line 12 and /proc in line 13 are.
#include <sys/stat.h>

bool Weg(const std::string& name, TDatei& datei, QFile& f) {
    struct stat st;
    datei.open(name);
    datei->rename(name);
    QFile::rename(name, "rename(x)");
    const char* text = R"(unlink("a"))";
    return ::unlink(name.c_str()) == 0 &&
           std::ifstream(name) && f.Open() && 1'000 == 1'000 &&
           Lies("/proc/locks") && TDatei::stat(name) && Oeffne(name) && '"' == text[0];
}
