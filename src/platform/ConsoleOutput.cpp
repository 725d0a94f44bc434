#include "platform/ConsoleOutput.h"

#ifdef _WIN32
#include <windows.h>
#endif

void PrintToConsole(std::FILE* to, const QString& text)
{
#ifdef _WIN32
    // A pipe or file handed over by the starter stays; only a missing handle is taken from the console.
    const DWORD which = to == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    if (GetStdHandle(which) == nullptr) {
        if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return;
        if (std::freopen("CONOUT$", "w", to) == nullptr) return;
    }
#endif
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}
