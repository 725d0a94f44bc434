// The GetWAD menu: download a WAD into the first PWAD folder, or open the library's own setup.
#include "app/Main.h"
#include "getwad/GetWadBinding.h"
#include "lobby/Globals.h"
#include "platform/Dialogs.h"
#include "ui_Main.h"

#include <QDir>
#include <array>
#include <string_view>

namespace {

// Tested in this order as plain substrings with letter case counting, so "DOOM2.WAD" passes on
// while "mytnt.wad" does not.
constexpr std::array<std::string_view, 8> CommercialWadWords = {"doom",    "doom2", "tnt",   "plutonia",
                                                                "heretic", "hexen", "hexdd", "strife"};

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

void TfrmMain::bindGetWadMenu()
{
    on(ui->FetchWAD1, &QAction::triggered, &TfrmMain::FetchWAD1Click);
    on(ui->Setup1, &QAction::triggered, &TfrmMain::Setup1Click);
}

void TfrmMain::FetchWAD1Click()
{
    if (ui->lstPWADSearch->count() == 0) {
        dialogs()->error(
            this, QStringLiteral("Please set ATLEAST 1 PWAD Path on the config page to save PWAD files to!"));
        return;
    }
    const std::string name = dialogs()
                                 ->inputBox(this, QStringLiteral("Download WAD file"),
                                            QStringLiteral("Enter WAD name:"), QString())
                                 .value_or(QString())
                                 .toStdString();
    if (NamesCommercialWad(name)) {
        dialogs()->error(this, QStringLiteral("Downloading of commercial IWAD files is not allowed"));
        return;
    }
    if (name.empty()) return;
    const QString folder = ui->lstPWADSearch->item(0)->text() + QDir::separator();
    // The library shows its own outcome.
    getWad()->fetch(this, name, folder.toStdString(), SettingsFileBareName(), std::string(GetWADSection));
}

void TfrmMain::Setup1Click()
{
    if (getWad() != nullptr) getWad()->setup(this, SettingsFileBareName(), std::string(GetWADSection));
}
