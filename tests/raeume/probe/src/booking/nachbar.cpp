#include "closing/sozialanteil.h"
/* #include "script/kommatext.h" */
