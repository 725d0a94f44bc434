// The command line as the program reads it before anything else.
#include "app/ProgramOptions.h"

#include <gtest/gtest.h>

namespace {

using Action = ProgramOptions::Action;

// Runs one table of command lines through ParseProgramOptions and compares four fields of each
// result. A refused line must come back with no settings file, even when one was read before the
// mistake: "--settings a.ini --settings b.ini" expects an empty name, not a.ini.
TEST(ProgramOptions, OursQtsAndMistakes)
{
    struct Case {
        QStringList arguments;
        Action action;
        QString settingsFile;
        QString problem;
        // Has a default so that a row may leave it out; the one row that ends in true is the plain
        // --debug. In the row --debug=1 it must stay false, as the option takes no value.
        bool debug = false;
    };
    const Case cases[] = {
        {{}, Action::Run, {}, {}},
        {{"--help"}, Action::Help, {}, {}},
        {{"-h"}, Action::Help, {}, {}},
        {{"--version"}, Action::Version, {}, {}},
        {{"-v"}, Action::Version, {}, {}},
        {{"--version", "--help"}, Action::Help, {}, {}},
        {{"--settings", "/home/ann/lan.ini"}, Action::Run, "/home/ann/lan.ini", {}},
        {{"--settings=lan party.ini"}, Action::Run, "lan party.ini", {}},
        {{"--debug", "--settings", "k.ini"}, Action::Run, "k.ini", {}, true},
        {{"--debug=1"}, Action::Refuse, {}, "unknown option --debug=1"},
        // Qt's own options pass, with one dash or two, the value after a blank or '='.
        {{"-platform", "offscreen", "--settings", "k.ini"}, Action::Run, "k.ini", {}},
        {{"--style=Fusion", "-reverse", "-session", "1234abcd", "-qwindowtitle", "LAN"}, Action::Run, {}, {}},
        {{"-display", ":1", "--help"}, Action::Help, {}, {}},
        // A mistake wins over --help: the user learns of it before reading the rest.
        {{"--help", "--settngs", "k.ini"}, Action::Refuse, {}, "unknown option --settngs"},
        {{"-iwad"}, Action::Refuse, {}, "unknown option -iwad"},
        {{"--settings"}, Action::Refuse, {}, "--settings needs a file name"},
        {{"--settings="}, Action::Refuse, {}, "--settings needs a file name"},
        {{"--settings", "a.ini", "--settings", "b.ini"},
         Action::Refuse,
         {},
         "--settings is given more than once"},
        {{"-platform"}, Action::Refuse, {}, "-platform needs a value"},
        {{"-reverse=1"}, Action::Refuse, {}, "unknown option -reverse=1"},
        {{"doom2.wad"}, Action::Refuse, {}, "unexpected argument doom2.wad: Kestrune opens no files"},
        {{"-"}, Action::Refuse, {}, "unexpected argument -: Kestrune opens no files"},
    };
    for (const Case& c : cases) {
        const ProgramOptions options = ParseProgramOptions(c.arguments);
        // The joined arguments name the row at fault, as one loop runs them all. Qt strings are
        // turned into std::string so that a failed check prints readable text.
        const std::string what = c.arguments.join(' ').toStdString();
        EXPECT_EQ(options.action, c.action) << what;
        EXPECT_EQ(options.settingsFile.toStdString(), c.settingsFile.toStdString()) << what;
        EXPECT_EQ(options.problem.toStdString(), c.problem.toStdString()) << what;
        EXPECT_EQ(options.debug, c.debug) << what;
    }
}

TEST(ProgramOptions, UsageNamesTheProgramAsCalledAndEveryOption)
{
    // The name is passed in, so the usage must show it as given; the next check pins the whole
    // first line with its line break.
    const QString usage = ProgramUsage("kestrune-test");
    EXPECT_TRUE(usage.startsWith("Usage: kestrune-test [--settings FILE] [--debug]\n"))
        << usage.toStdString();
    for (const char* option : {"--settings FILE", "--debug", "--help", "--version", "-platform"})
        EXPECT_TRUE(usage.contains(option)) << option;
    // The exact text, line break included: a new version number has to be entered here too.
    EXPECT_EQ(ProgramVersionText(), "Kestrune 0.2-beta4\n");
}

} // namespace
