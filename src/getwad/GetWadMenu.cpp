/*
 * Connects the two menu actions to the GetWAD binding. A download click goes through a chain of
 * checks, each of which can end it: a PWAD folder must be set, the name must hold no commercial
 * WAD word, and it must not be empty. Only then is the binding called, and a non-zero answer leads
 * to the message saying where the file went. The dialogs and the binding are held by reference, so
 * they must outlive the menu object.
 */
#include "getwad/GetWadMenu.h"

#include "getwad/GetWadBinding.h"
#include "lobby/Globals.h"
#include "platform/Dialogs.h"
#include "platform/HandlerGuard.h"

#include <QAction>
#include <QDir>
#include <array>
#include <string_view>

namespace {

// Tested in this order as plain substrings with letter case counting, so "DOOM2.WAD" passes on
// while "mytnt.wad" does not.
constexpr std::array<std::string_view, 8> CommercialWadWords = {"doom",    "doom2", "tnt",   "plutonia",
                                                                "heretic", "hexen", "hexdd", "strife"};

// A word anywhere in the name is enough: "mydoom.wad" is refused because of "doom". An empty name
// matches nothing and is left to the caller.
bool NamesCommercialWad(const std::string& name)
{
    for (const std::string_view word : CommercialWadWords) {
        if (name.find(word) != std::string::npos) return true;
    }
    return false;
}

std::string SettingsFileBareName()
{
    return std::string(ProgName) + ".ini";
}

} // namespace

TGetWadMenu::TGetWadMenu(GetWadMenuView view, THandlerGuard& guard, Dialogs& dialogs, GetWadBinding& getWad,
                         std::function<std::vector<std::string>()> pwadFolders, std::string settingsFile,
                         QObject* parent)
    : QObject(parent), view_(view), dialogs_(dialogs), getWad_(getWad), pwadFolders_(std::move(pwadFolders)),
      settingsFile_(settingsFile.empty() ? SettingsFileBareName() : std::move(settingsFile))
{
    guard.on(view_.FetchWAD1, &QAction::triggered, this, &TGetWadMenu::FetchWAD1Click);
    guard.on(view_.Setup1, &QAction::triggered, this, &TGetWadMenu::Setup1Click);
}

void TGetWadMenu::FetchWAD1Click()
{
    // Asked anew at each click, so the folders are those set at that moment, and before the name,
    // so nobody types one that has nowhere to go.
    const std::vector<std::string> folders = pwadFolders_();
    if (folders.empty()) {
        dialogs_.error(
            view_.window,
            QStringLiteral("Please set ATLEAST 1 PWAD Path on the config page to save PWAD files to!"));
        return;
    }
    const std::string name = dialogs_
                                 .inputBox(view_.window, QStringLiteral("Download WAD file"),
                                           QStringLiteral("Enter WAD name:"), QString())
                                 .value_or(QString())
                                 .toStdString();
    if (NamesCommercialWad(name)) {
        dialogs_.error(view_.window, QStringLiteral("Downloading of commercial IWAD files is not allowed"));
        return;
    }
    // Cancel and an empty entry both end here silently, since value_or turned a missing answer
    // into an empty string.
    if (name.empty()) return;
    const QString first = QString::fromStdString(folders.front());
    // The binding expects a directory ending in a separator. A folder set as "/wads/" becomes
    // "/wads//" here; cleanPath tidies the path shown in the message.
    const QString folder = first + QDir::separator();
    // The library reports its own failures; only the menu knows where a download went.
    if (getWad_.fetch(view_.window, name, folder.toStdString(), settingsFile_, std::string(GetWADSection)) !=
        0)
        dialogs_.message(view_.window, QStringLiteral("%1 was saved as %2")
                                           .arg(QString::fromStdString(name),
                                                QDir::toNativeSeparators(QDir::cleanPath(
                                                    QDir(first).filePath(QString::fromStdString(name))))));
}

void TGetWadMenu::Setup1Click()
{
    getWad_.setup(view_.window, settingsFile_, std::string(GetWADSection));
}
