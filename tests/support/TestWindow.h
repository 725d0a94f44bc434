#pragma once
// A main window for tests: its own program folder (optionally with a prepared settings file) and
// every injected service scripted.

#include "app/Main.h"
#include "chat/ChatTab.h"
#include "game/HostTab.h"
#include "game/JoinHandler.h"
#include "getwad/GetWadMenu.h"
#include "platform/HandlerGuard.h"
#include "platform/KeyDown.h"
#include "platform/RadioGroup.h"
#include "session/LobbySession.h"
#include "settings/SettingsPage.h"
#include "support/ListEntries.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedSecretStore.h"
#include "support/ScriptedServices.h"
#include "support/WaitFor.h"
#include "ui_Main.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

// Readable failures for Qt strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

// Writes a file, making its folders; returns its path.
inline std::string WriteFile(const std::filesystem::path& path, const std::string& content)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
}

// What a test gives a TestWindow in place of its defaults: an empty folder is the program folder,
// a null service the window's scripted one.
struct WindowParts {
    QString programFolder = {};
    QString settingsFolder = {};
    GameLauncher* launcher = nullptr;
    GetWadBinding* getWad = nullptr;
    VortexLink* link = nullptr;     // null: a real socket
    SecretStore* secrets = nullptr; // null: the window's scripted one
    // Where the first start looks for the game: nowhere unless a test lays out a machine, so the
    // machine running the tests does not show through.
    GameSearchPlaces gameSearch = {};
    QString settingsFile = {}; // as --settings names it
    // The user's data folder; empty: one inside the test's folder, never the real one.
    QString dataFolder = {};
    // None unless a test brings one: a window test asks no router.
    PortMapper* portMapper = nullptr;
};

struct TestWindow {
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    RecordingLauncher launcher;
    ScriptedGetWad getWad;
    ScriptedSecretStore secrets;
    std::unique_ptr<TfrmMain> window;

    // The program folder, with a trailing separator.
    QString folder() const { return dir.path() + QLatin1Char('/'); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QString iniPath() const { return folder() + QStringLiteral("Kestrune.ini"); }
    QString iniText() const
    {
        QFile file(iniPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll());
    }
    void writeIni(const QString& text) const
    {
        QFile file(iniPath());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.toUtf8());
    }
    // A folder inside the program folder (made when missing), without a trailing separator.
    QString subfolder(const QString& name) const
    {
        QDir(dir.path()).mkpath(name);
        return folder() + name;
    }
    TfrmMain& open(const WindowParts& given = {})
    {
        window = std::make_unique<TfrmMain>(
            TfrmMainDeps{.programFolder = given.programFolder.isEmpty() ? folder() : given.programFolder,
                         .settingsFolder = given.settingsFolder.isEmpty() ? folder() : given.settingsFolder,
                         .dialogs = dialogs,
                         .launcher = given.launcher ? *given.launcher : static_cast<GameLauncher&>(launcher),
                         .getWad = given.getWad ? *given.getWad : static_cast<GetWadBinding&>(getWad),
                         .link = given.link,
                         .secrets = given.secrets ? given.secrets : &secrets,
                         .portMapper = given.portMapper,
                         .gameSearch = given.gameSearch,
                         .settingsFile = given.settingsFile,
                         .dataFolder = given.dataFolder.isEmpty() ? folder() + QStringLiteral("data/")
                                                                  : given.dataFolder});
        return *window;
    }
    Ui::TfrmMain& ui() { return window->form(); }
    // Fills the fields Save checks so that every check passes: both nicknames, a Chocolate-Doom folder
    // holding the executable, an IWAD folder.
    void fillSaveable(const QString& nick = QStringLiteral("alice"))
    {
        QFile exe(subfolder("choc") + "/" + ui().edtChocDoomExe->text());
        exe.open(QIODevice::WriteOnly);
        ui().edtNick->setText(nick);
        ui().edtAltNick->setText(nick + "_");
        ui().edtChocDoomPath->setText(subfolder("choc"));
        ui().edtIWADPath->setText(subfolder("iwads"));
    }
};
