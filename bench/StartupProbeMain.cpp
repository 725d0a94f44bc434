// bench/startup's build of the program: the program itself, with the first-paint probe added.
#include "FirstPaintProbe.h"

#include "app/Program.h"

#include <QElapsedTimer>
#include <QWidget>
#include <memory>

int main(int argc, char** argv)
{
    QElapsedTimer sinceEntry;
    sinceEntry.start();
    std::unique_ptr<FirstPaintProbe> probe;
    return RunKestrune(
        argc, argv, [&](QWidget& window) { probe = std::make_unique<FirstPaintProbe>(&window, sinceEntry); });
}
