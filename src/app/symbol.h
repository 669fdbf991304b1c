#pragma once
// The program's icon for its windows and the task bar: the menu entry's SVG, built in.
#include <QIcon>

namespace qvt {

// Rendered from the SVG at the sizes desktops ask for when the program is built.
QIcon FensterSymbol();

} // namespace qvt
