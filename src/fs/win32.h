#pragma once
// What the files of fs/ share on Windows, and no room above sees: names as the system's wide
// text, its errors as the error numbers of <cerrno>, and a handle's entry.
#include "fs/eintrag.h"

#include <cstddef>
#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace qvt {

// The program's UTF-8 name as the system's wide text; '/' stays, the system takes it for '\'.
std::wstring Breit(const std::string& utf8);
// A wide name from the system as UTF-8.
std::string Schmal(const wchar_t* breit, std::size_t laenge);
std::string Schmal(const std::wstring& breit);

// The error number (<cerrno>) of a system error; GetLastError() when none is given.
int Fehlernummer(DWORD fehler);
int LetzterFehler();

// Whether a reparse point stands for another name (a symbolic link, a junction), which the
// program treats as a link, unlike those of cloud or deduplicated files, which are the file.
bool IstNamensverweis(DWORD attribute, DWORD markierung);

// Whether the last part of name is one of the devices Windows finds under that name in every
// folder ("COM1.qvt" is the serial port): such a name is never opened.
bool IstGeraetename(const std::string& name);

// Opens name for reading its entry only, never waiting for a device; folgen: through a link.
HANDLE OeffneEintrag(const std::string& name, bool folgen, DWORD zugriff = FILE_READ_ATTRIBUTES);
// The entry of an open handle.
TEintrag AusHandle(HANDLE h);
// The entry of a failed call: the error taken now.
TEintrag Fehlgeschlagen();

// The handle's file as a descriptor of the C library, which then closes it; -1, and the
// handle closed, when none is left.
int AlsDeskriptor(HANDLE h, int art);
HANDLE AlsHandle(int fd);

// Reads fd from where it stands to its end, as on POSIX (fs/posix.h).
int LiesBisEnde(int fd, std::size_t grenze, std::string& inhalt);

// The full name of what h has open, without the "\\?\" the system puts before it.
std::wstring EndgueltigerName(HANDLE h);

} // namespace qvt
