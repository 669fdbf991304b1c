/*
 * Bridges the program's UTF-8 names, <cerrno> numbers and C descriptors to the Windows calls.
 * Names pass through Breit on the way in and Schmal on the way out, and system errors become error
 * numbers in Fehlernummer. OeffneEintrag gives a handle that AusHandle turns into an entry.
 * LetzterFehler and Fehlgeschlagen read the thread's last error, so they must run before another
 * system call can replace it.
 */
#include "fs/win32.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>

namespace qvt {

std::wstring Breit(const std::string& utf8) {
    if (utf8.empty()) return {};
    // The first call only measures, the second fills the buffer. When the system refuses the text,
    // n is 0 and the result is empty.
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring breit(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), breit.data(),
                              n);
    return breit;
}

std::string Schmal(const wchar_t* breit, std::size_t laenge) {
    // The conversion call treats a length of 0 as an error, so empty text is answered here.
    if (laenge == 0) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, breit, static_cast<int>(laenge), nullptr, 0,
                                        nullptr, nullptr);
    std::string schmal(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, breit, static_cast<int>(laenge), schmal.data(), n,
                              nullptr, nullptr);
    return schmal;
}

std::string Schmal(const std::wstring& breit) {
    return Schmal(breit.data(), breit.size());
}

int Fehlernummer(DWORD fehler) {
    switch (fehler) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    // An error without a case of its own still counts as a failure, and is not mistaken for a
    // missing file.
    default:
        return EIO;
    }
}

int LetzterFehler() {
    return Fehlernummer(::GetLastError());
}

bool IstNamensverweis(DWORD attribute, DWORD markierung) {
    // The tag means something only when the attribute is set, so both are asked.
    return (attribute & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(markierung);
}

bool IstGeraetename(const std::string& name) {
    const auto schraeg = name.find_last_of("/\\");
    std::string teil = name.substr(schraeg == std::string::npos ? 0 : schraeg + 1);
    // The extension or stream is cut off, then the blanks before it: "x/com1 .qvt" gives "com1 ",
    // then "com1", and is compared as "COM1".
    teil = teil.substr(0, teil.find_first_of(".:"));
    while (!teil.empty() && teil.back() == ' ')
        teil.pop_back();
    // Only ASCII letters are raised, so the bytes of UTF-8 characters stay and no locale plays a
    // part.
    for (char& c : teil)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (teil == "CON" || teil == "PRN" || teil == "AUX" || teil == "NUL" || teil == "CONIN$" ||
        teil == "CONOUT$")
        return true;
    if (teil.size() < 4 || (teil.compare(0, 3, "COM") != 0 && teil.compare(0, 3, "LPT") != 0))
        return false;
    // One digit from 1 to 9 or a superscript ¹, ², ³ in UTF-8, which Windows reserves as well;
    // "COM0" and "COM10" are ordinary names.
    const std::string_view nummer = std::string_view(teil).substr(3);
    return (nummer.size() == 1 && nummer[0] >= '1' && nummer[0] <= '9') || nummer == "\xC2\xB9" ||
           nummer == "\xC2\xB2" || nummer == "\xC2\xB3";
}

HANDLE OeffneEintrag(const std::string& name, bool folgen, DWORD zugriff) {
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened. All three share modes let
    // others go on reading, writing, renaming and deleting meanwhile.
    return ::CreateFileW(
        Breit(name).c_str(), zugriff, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (folgen ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
}

namespace {

// 100 ns since 1601 to ns since 1970.
std::int64_t Nanosekunden(LARGE_INTEGER zeit) {
    // The start of 1970 in units of 100 ns: that time gives 0, and one second later, 10000000
    // units more, gives 1000000000.
    constexpr std::int64_t Abstand = 116444736000000000LL;
    return (zeit.QuadPart - Abstand) * 100;
}

} // namespace

TEintrag AusHandle(HANDLE h) {
    TEintrag e;
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO zeiten;
    if (!::GetFileInformationByHandle(h, &info) ||
        !::GetFileInformationByHandleEx(h, FileBasicInfo, &zeiten, sizeof zeiten))
        return Fehlgeschlagen();
    // Zeroed, so that a failed query leaves a tag that stands for no link, and the entry counts as
    // the folder or file its other attributes show.
    FILE_ATTRIBUTE_TAG_INFO markierung{};
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        ::GetFileInformationByHandleEx(h, FileAttributeTagInfo, &markierung, sizeof markierung);
    const DWORD typ = ::GetFileType(h);
    // Links come first, because a junction carries the folder attribute too and would otherwise
    // pass for a folder.
    if (IstNamensverweis(info.dwFileAttributes, markierung.ReparseTag))
        e.art = TEintragsArt::Verweis;
    else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        e.art = TEintragsArt::Ordner;
    else if (typ == FILE_TYPE_CHAR)
        e.art = TEintragsArt::Geraet;
    else if (typ == FILE_TYPE_PIPE)
        e.art = TEintragsArt::Fifo;
    else if (typ == FILE_TYPE_DISK)
        e.art = TEintragsArt::Datei;
    e.namen = info.nNumberOfLinks;
    e.groesse = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    e.geraet = info.dwVolumeSerialNumber;
    // Together with the volume's serial number this index tells whether two handles have the same
    // file open.
    e.nummer = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    e.geaendertNs = Nanosekunden(zeiten.LastWriteTime);
    e.umgestelltNs = Nanosekunden(zeiten.ChangeTime);
    return e;
}

TEintrag Fehlgeschlagen() {
    TEintrag e;
    e.fehler = LetzterFehler();
    return e;
}

int AlsDeskriptor(HANDLE h, int art) {
    // _O_BINARY is added whatever art says, so the C library leaves line ends as they are.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), art | _O_BINARY);
    if (fd < 0) ::CloseHandle(h);
    return fd;
}

HANDLE AlsHandle(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

int LiesBisEnde(int fd, std::size_t grenze, std::string& inhalt) {
    const HANDLE h = AlsHandle(fd);
    char puffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(h, puffer, sizeof puffer, &n, nullptr)) {
            // Taken at once, because the query below may replace the last error.
            const DWORD f = ::GetLastError();
            // A pipe whose writer has closed it has simply come to its end.
            if (f == ERROR_BROKEN_PIPE || f == ERROR_HANDLE_EOF) return 0;
            // A folder opened as a file reads as on POSIX, where read says EISDIR.
            BY_HANDLE_FILE_INFORMATION info;
            if (::GetFileInformationByHandle(h, &info) &&
                (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                return EISDIR;
            return Fehlernummer(f);
        }
        if (n == 0) return 0;
        inhalt.append(puffer, n);
        // Tested after appending, so inhalt may end up to one buffer longer than grenze; what it
        // held before the call counts too. The caller tells the cases apart by -1 for too long, 0
        // for the end and a positive error number.
        if (inhalt.size() > grenze) return -1;
    }
}

std::wstring EndgueltigerName(HANDLE h) {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            ::GetFinalPathNameByHandleW(h, name.data(), static_cast<DWORD>(name.size()), 0);
        if (n == 0) return {};
        // When the name fits, n is its length without the terminator; otherwise it is the size
        // needed, and the loop asks again with more room.
        if (n < name.size()) {
            name.resize(n);
            break;
        }
        name.resize(n + 1);
    }
    // Tested before the shorter prefix, which these names have as well: "\\?\UNC\server\x" becomes
    // "\\server\x", while "\\?\C:\x" becomes "C:\x".
    if (name.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + name.substr(8);
    if (name.starts_with(L"\\\\?\\")) return name.substr(4);
    return name;
}

} // namespace qvt
