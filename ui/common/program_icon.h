#pragma once

#include <QIcon>

namespace trevik {

// The program's icon, drawn from the SVG the desktop entry uses too (built into the program),
// at the sizes a window manager asks for.
QIcon ProgramIcon();

}  // namespace trevik
