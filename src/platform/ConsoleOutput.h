#pragma once
// Text for the console the program was started from (--help, --version, a mistake in the options).

#include <QString>
#include <cstdio>

// Writes `text` to `to` (stdout or stderr) in the local 8-bit encoding and flushes it. On Windows the
// program is a window program without a console of its own: typed in one, it writes to that one.
void PrintToConsole(std::FILE* to, const QString& text);
