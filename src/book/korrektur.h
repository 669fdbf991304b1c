#pragma once
// How the book names its commands for the log, their records and the questions of taking one
// back: the texts, apart from the commands themselves.
#include "book/buch.h"

#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

namespace qvt {

// The log's date-time text, TT.MM.JJJJ hh:mm:ss whatever the regional settings: the log reads
// the same on every machine.
std::string ProtokollZeit(TDateTime jetzt);
// A command and its arguments as the log names it: an argument that is not plain
// (ProtokollSchlicht) in single quotes, a quote in it doubled: 'Nora;echo x', 'O''Brien'.
std::string AufrufText(std::initializer_list<std::string_view> teile);
// An amount as a user writes it: 100, 12,50, 0,0005; the text itself when it is none.
std::string BetragsText(const std::string& betragText, const TRegion& region);
// A command's outcome as the log states it.
std::string ErgebnisText(const TBefehlsErgebnis& ergebnis);
std::string FehlerText(std::exception_ptr fehler);
// A command's line that no unit of it writes (refused before it began, failed), for
// ProtokolliereOhneEinheit.
TAufzeichnung Vermerk(std::string zeit, std::string aufruf, std::string ergebnis);

} // namespace qvt
