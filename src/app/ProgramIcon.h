#pragma once
#include <QIcon>

// The program's icon at 16, 32 and 48 pixels, drawn rather than shipped as image files.
QIcon ProgramIcon();
