/*
 * Includes rooms below app and opens through a member call, so the check reports nothing.
 */
#include "book/buch.h"
#include "report/ausgabe.h"

bool Lade(QFile& datei) { return datei.open(QIODevice::ReadOnly); }
