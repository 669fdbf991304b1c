// An include of a room above, one of the own room and one below, and the same in a comment.
#include "book/buch.h"
#include "store/ini.h"
#include "transaction/journal.h"
// #include "book/buch.h"
#include <fstream>
