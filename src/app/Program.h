#pragma once
// The whole program as one call, so bench/startup's probe runs exactly what users run.

#include <functional>

class QWidget;

// Runs Kestrune until its main window closes; shown, when given, is called once the window is shown.
int RunKestrune(int argc, char** argv, const std::function<void(QWidget& window)>& shown = {});
