#pragma once
// The program's command line, read before anything else so that --help, --version and a mistake are
// answered without a window, even where no display exists. Qt's own options (-platform, -style ...)
// are let through for QApplication.

#include <QString>
#include <QStringList>

struct ProgramOptions {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    QString settingsFile; // --settings FILE, as given; empty: the usual settings file
    bool debug = false;   // --debug: what the program does goes to standard error
    QString problem;      // Refuse: what is wrong, one sentence
};

// arguments: without the program's own name.
ProgramOptions ParseProgramOptions(const QStringList& arguments);

// The text of --help, naming the program as it was called.
QString ProgramUsage(const QString& programName);
// The text of --version.
QString ProgramVersionText();
