/*
 * Turns the argument list into one ProgramOptions value and builds the texts for --help and
 * --version; nothing is printed here, as RunKestrune does that and picks the exit code.
 * ParseProgramOptions walks the arguments once, left to right, storing the program's own options
 * and stepping over Qt's, which stay in argv for QApplication. The first mistake ends the walk
 * through Refuse, so the action is settled only after a walk without one.
 */
#include "app/ProgramOptions.h"

#include "lobby/Globals.h"
#include "platform/TextBytes.h"

#include <array>

namespace {

// QApplication's own options; Qt takes them with one dash or two, a value after a blank or after '='.
constexpr std::array<const char*, 15> QtOptionsWithValue = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "qmljsdebugger", "dialogs", "fontengine"};
constexpr std::array<const char*, 2> QtFlags = {"reverse", "widgetcount"};

// The match is exact and case-sensitive; name comes without its dashes and without "=value".
template <std::size_t N> bool OneOf(const QString& name, const std::array<const char*, N>& names)
{
    for (const char* n : names)
        if (name == QLatin1String(n)) return true;
    return false;
}

// Starts from fresh options, so a --debug or --settings read before the mistake is dropped from
// the result.
ProgramOptions Refuse(const QString& problem)
{
    ProgramOptions options;
    options.action = ProgramOptions::Action::Refuse;
    options.problem = problem;
    return options;
}

} // namespace

ProgramOptions ParseProgramOptions(const QStringList& arguments)
{
    ProgramOptions options;
    // Only noted during the walk, so a mistake further on still wins: "--help --bogus" is refused.
    bool help = false;
    bool version = false;
    bool settingsGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h") ||
            argument == QLatin1String("-?")) {
            help = true;
            continue;
        }
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v")) {
            version = true;
            continue;
        }
        if (argument == QLatin1String("--debug")) {
            options.debug = true;
            continue;
        }
        if (argument == QLatin1String("--settings") || argument.startsWith(QLatin1String("--settings="))) {
            if (settingsGiven) return Refuse(QStringLiteral("--settings is given more than once"));
            settingsGiven = true;
            if (argument.contains(QLatin1Char('='))) {
                // Cut at the first '=', so a file name may hold more of them: "--settings=a=b.ini"
                // gives "a=b.ini".
                options.settingsFile = argument.mid(argument.indexOf(QLatin1Char('=')) + 1);
            } else if (i + 1 < arguments.size()) {
                // The next argument is taken whatever it looks like, and the increment keeps the
                // loop from reading it again: "--settings --debug" names a file "--debug" and
                // leaves debug off.
                options.settingsFile = arguments[++i];
            }
            // Catches "--settings" as the last argument, "--settings=" and an empty argument after
            // it alike.
            if (options.settingsFile.isEmpty()) return Refuse(QStringLiteral("--settings needs a file name"));
            continue;
        }
        // A lone "-" is no option and ends up as an unexpected argument below.
        if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
            const qsizetype equals = name.indexOf(QLatin1Char('='));
            if (equals >= 0) name.truncate(equals);
            // A flag takes no value, so "-reverse=1" goes on to be refused as unknown.
            if (OneOf(name, QtFlags) && equals < 0) continue;
            if (OneOf(name, QtOptionsWithValue)) {
                // "-style=Fusion" carries its value and moves nothing; "-style Fusion" must skip
                // "Fusion", or the next round would refuse it as an unexpected argument.
                if (equals < 0 && ++i >= arguments.size())
                    return Refuse(QStringLiteral("%1 needs a value").arg(argument));
                continue;
            }
            return Refuse(QStringLiteral("unknown option %1").arg(argument));
        }
        return Refuse(QStringLiteral("unexpected argument %1: Kestrune opens no files").arg(argument));
    }
    // Help wins over version in either order: "-v -h" shows the help.
    if (help)
        options.action = ProgramOptions::Action::Help;
    else if (version)
        options.action = ProgramOptions::Action::Version;
    return options;
}

QString ProgramUsage(const QString& programName)
{
#ifdef _WIN32
    const QString userFolder = QStringLiteral("%LOCALAPPDATA%\\%1\\");
#else
    const QString userFolder = QStringLiteral("~/.config/%1/");
#endif
    // One arg call with three texts fills the markers in a single pass, so a percent sign inside
    // the program name or the folder is not taken for a marker.
    return QStringLiteral("Usage: %1 [--settings FILE] [--debug]\n"
                          "A lobby client and game launcher for Chocolate Doom network games.\n"
                          "\n"
                          "  --settings FILE  use FILE as the settings file (made by the first Save when\n"
                          "                   missing); its folder also holds the krc and host_configs\n"
                          "                   folders\n"
                          "  --debug          write what the program does to standard error: the IRC\n"
                          "                   lines (passwords hidden), the connection, games,\n"
                          "                   downloads, the router (QT_LOGGING_RULES picks parts:\n"
                          "                   kestrune.irc, .session, .game, .getwad, .portmap)\n"
                          "  -h, --help       show this text and exit\n"
                          "  -v, --version    show the version and exit\n"
                          "\n"
                          "Qt's own options, such as -platform offscreen or -style Fusion, are taken\n"
                          "too. Without --settings the settings are in %2 beside the program when\n"
                          "its folder can be written and is not an installed one, otherwise in the\n"
                          "per-user configuration folder (%3).\n")
        .arg(programName, FromBytes(ProgName) + QStringLiteral(".ini"), userFolder.arg(FromBytes(ProgName)));
}

QString ProgramVersionText()
{
    return QStringLiteral("%1 %2\n").arg(FromBytes(ProgName), FromBytes(ProgVersion));
}
