#include "settings/SettingsPage.h"

#include "lobby/Globals.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/HandlerGuard.h"
#include "platform/KeyDown.h"
#include "platform/PrivateProfile.h"
#include "platform/SecretStore.h"
#include "platform/ShortPath.h"
#include "platform/TextBytes.h"
#include "platform/WindowPlacement.h"
#include "session/ConnectionWords.h"
#include "session/LobbySession.h"
#include "session/ServerEntry.h"
#include "settings/SettingsRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QSslCertificate>
#include <QTabWidget>
#include <stdexcept>

#ifndef KESTRUNE_DEFAULT_SERVER
#define KESTRUNE_DEFAULT_SERVER "localhost"
#endif
#ifndef KESTRUNE_WEBSITE_URL
#define KESTRUNE_WEBSITE_URL ""
#endif

namespace {

QString ShortForm(const QString& path)
{
    return FromBytes(ShortPath(ToBytes(path)));
}

bool IsDirectory(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

constexpr char PlayerSection[] = "Player_Information";
constexpr char MainSection[] = "Main";
constexpr char PathsSection[] = "Paths";
// Keys of our own, beside the ones every copy of the program has always written.
constexpr char ServerListKey[] = "Server_List";
constexpr char Doom191DemoKey[] = "Use_Doom191_Demo";
constexpr char AccountKey[] = "Account_Name";
constexpr char TlsCaFileKey[] = "TLS_CA_File";
constexpr char MapGamePortKey[] = "Map_Game_Port";
constexpr char ChatLinesKey[] = "Chat_Lines";
constexpr char AlertOnHighlightKey[] = "Alert_On_Highlight";
constexpr char ChatLogKey[] = "Chat_Log";

} // namespace

TSettingsPage::TSettingsPage(SettingsView view, TLobbySession& session, Dialogs& dialogs,
                             GameSearchPlaces gamePlaces, QObject* parent)
    : QObject(parent), view_(view), session_(session), dialogs_(dialogs), gamePlaces_(std::move(gamePlaces))
{
    view_.lblGameSearch->hide();
    // Built-in values that come from the build.
    view_.cmbbxServer->addItem(QStringLiteral(KESTRUNE_DEFAULT_SERVER));
    view_.cmbbxServer->setCurrentIndex(0);
    view_.edtQuitMsg->setText(QStringLiteral("Kestrune - ") + QStringLiteral(KESTRUNE_WEBSITE_URL));
    view_.edtChocDoomExe->setText(FromBytes(DefaultChocDoomExe));
    bind();
    // The password is asked for at connect when no store has it; the box belongs to this page.
    session_.AskPassword = [this](const QString& account, const QString& why) -> std::optional<std::string> {
        const auto typed = dialogs_.askPassword(
            view_.window, QStringLiteral("Account login"),
            why + QStringLiteral("\n\nPassword for the account %1 (used until Kestrune ends):").arg(account));
        if (!typed) return std::nullopt;
        return ToBytes(*typed);
    };
}

void TSettingsPage::bind()
{
    THandlerGuard& g = session_.guard();
    g.on(view_.btnSaveMainConfig, &QPushButton::clicked, this, &TSettingsPage::btnSaveMainConfigClick);
    g.on(view_.btnTSOConfig, &QPushButton::clicked, this, &TSettingsPage::btnTSOConfigClick);
    g.on(view_.btnChocDoomDirSelect, &QPushButton::clicked, this, &TSettingsPage::btnChocDoomDirSelectClick);
    g.on(view_.btnIWADPathSelect, &QPushButton::clicked, this, &TSettingsPage::btnIWADPathSelectClick);
    g.on(view_.btnAddPWADPath, &QPushButton::clicked, this, &TSettingsPage::btnAddPWADPathClick);
    g.on(view_.btnDelPWADPath, &QPushButton::clicked, this, &TSettingsPage::btnDelPWADPathClick);
    g.on(view_.btnDispColour, &QPushButton::clicked, this, &TSettingsPage::btnDispColourClick);
    g.on(view_.btnDispFont, &QPushButton::clicked, this, &TSettingsPage::btnDispFontClick);
    g.on(view_.btnNickColour, &QPushButton::clicked, this, &TSettingsPage::btnNickColourClick);
    g.on(view_.btnNickFont, &QPushButton::clicked, this, &TSettingsPage::btnNickFontClick);
    g.on(view_.btnTextBGColour, &QPushButton::clicked, this, &TSettingsPage::btnTextBGColourClick);
    g.on(view_.btnTextFont, &QPushButton::clicked, this, &TSettingsPage::btnTextFontClick);
    g.on(view_.cmbbxServer->lineEdit(), &QLineEdit::editingFinished, this,
         &TSettingsPage::cmbbxServerEntered);
    OnKeyDown(view_.cmbbxServer->lineEdit(), g, [this](int key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) cmbbxServerEntered();
    });
    g.on(view_.btnTlsCaFileSelect, &QPushButton::clicked, this, &TSettingsPage::btnTlsCaFileSelectClick);
}

void TSettingsPage::applyWindowLocks()
{
    if (!session_.state().SettingsIni) return;
    const PrivateProfile& ini = *session_.state().SettingsIni;
    if (view_.chkLockWindowSize->isChecked())
        view_.window->resize(
            SizeOnScreen(*view_.window, {ini.readInteger(MainSection, "Window_Width", 1000),
                                         ini.readInteger(MainSection, "Window_Height", 752)}));
    if (view_.chkLockWindowPosition->isChecked())
        view_.window->move(
            PositionOnScreen(*view_.window, {ini.readInteger(MainSection, "Window_PosY", 295),
                                             ini.readInteger(MainSection, "Window_PosX", 161)}));
}

void TSettingsPage::OpenSettingsFile()
{
    session_.state().SettingsIni.emplace(ToBytes(session_.settingsFileName()));
}

void TSettingsPage::CloseSettingsFile()
{
    session_.state().SettingsIni.reset();
}

void TSettingsPage::LoadProgConfig()
{
    const PrivateProfile& ini = *session_.state().SettingsIni;
    TprogConfig& c = session_.state().ProgConfig;
    c.Nickname = ini.readString(PlayerSection, "Nickname");
    c.AltNick = ini.readString(PlayerSection, "Alt_Nick");
    c.Location = ini.readString(PlayerSection, "Location");
    c.Email = ini.readString(PlayerSection, "Email");
    c.WebURL = ini.readString(PlayerSection, "WebURL");
    c.OtherInfo = ini.readString(PlayerSection, "Other_Info");
    c.ServerIndex = ini.readInteger(MainSection, "Server", 0);
    c.ChocDoomExe = ini.readString(PathsSection, "ChocDoomExe", std::string(DefaultChocDoomExe));
    const std::string folder = ToBytes(session_.programFolder());
    // A folder that was never stored is what this machine has, never a saved choice replaced.
    const auto stored = [&ini](const char* key) { return ini.valueExists(PathsSection, key); };
    c.ChocDoomPath = ShortPath(
        ini.readString(PathsSection, "ChocDoomPath",
                       stored("ChocDoomPath") ? folder : foundOr(foundGame().programFolder, folder)));
    c.IWADPath = ShortPath(ini.readString(
        PathsSection, "IWADPath", stored("IWADPath") ? folder : foundOr(foundGame().iwadFolder, folder)));
    // The whole value first, as one path: the program folder given as the default, or one folder
    // written unquoted, may hold a blank that would cut it as a list. Otherwise each directory on its
    // own, so that every one of several survives a restart; one that is gone drops out instead of
    // leaving an empty entry.
    const std::string pwadPath = ini.readString(PathsSection, "PWADPath", ToBytes(downloadFolder()));
    TStringList directories;
    if (std::string whole = ShortPath(pwadPath); !whole.empty()) {
        directories.push_back(std::move(whole));
    } else {
        for (const std::string& entry : TextToList(pwadPath, ';')) {
            std::string shortForm = ShortPath(entry);
            if (!shortForm.empty()) directories.push_back(std::move(shortForm));
        }
    }
    c.PWADPath = ListToText(directories, ';');
    c.IgnoredUsers = ini.readString(MainSection, "Ignored_Users");
    session_.state().IgnoreList = TextToList(c.IgnoredUsers, ' ');
    TConnectionConfig& connection = session_.state().Connection;
    connection.AccountName = ini.readString(MainSection, AccountKey);
    connection.TlsCaFile = ini.readString(MainSection, TlsCaFileKey);
}

// The PWAD folder of a first start: the program folder of a portable copy, as always; an installed
// program's folder belongs to the package manager (downloads would fail there, or as root land among
// the system's programs), so it is the user's own settings folder instead.
QString TSettingsPage::downloadFolder() const
{
    return ProgramFolderTakesSettings(session_.programFolder()) ? session_.programFolder()
                                                                : session_.settingsFolder();
}

const FoundGame& TSettingsPage::foundGame()
{
    if (!foundGame_) {
        const std::vector<std::string_view> iwads(IWADFiles.begin(), IWADFiles.end());
        foundGame_ = FindGame(gamePlaces_, std::string(DefaultChocDoomExe), iwads, LocalFiles());
    }
    return *foundGame_;
}

std::string TSettingsPage::foundOr(const std::string& found, const std::string& fallback)
{
    showGameSearch();
    return found.empty() ? fallback : found;
}

void TSettingsPage::showGameSearch()
{
    view_.lblGameSearch->setText(GameSearchReport(foundGame(), gamePlaces_));
    view_.lblGameSearch->show();
}

void TSettingsPage::LoadSettingsAtStart()
{
    // A write that was killed half-way leaves its temporary file beside the settings file.
    RemoveStaleWriteFiles(ToBytes(session_.settingsFileName()));
    if (!QFileInfo::exists(session_.settingsFileName())) {
        OpenSettingsFile();
        const std::string programFolder = ToBytes(session_.programFolder());
        const FoundGame& found = foundGame();
        view_.edtChocDoomPath->setText(FromBytes(ShortPath(foundOr(found.programFolder, programFolder))));
        view_.edtIWADPath->setText(FromBytes(ShortPath(foundOr(found.iwadFolder, programFolder))));
        view_.lstPWADSearch->clear();
        view_.lstPWADSearch->addItem(ShortForm(downloadFolder()));
        view_.pcMain->setCurrentWidget(view_.tabConfigure);
        view_.pcConfig->setCurrentIndex(0);
        return;
    }
    OpenSettingsFile();
    LoadProgConfig();
    const PrivateProfile& ini = *session_.state().SettingsIni;

    if (ini.readBool(MainSection, "Lock_Window_Size", false))
        view_.window->resize(
            SizeOnScreen(*view_.window, {ini.readInteger(MainSection, "Window_Width", 734),
                                         ini.readInteger(MainSection, "Window_Height", 712)}));
    if (ini.readBool(MainSection, "Lock_Window_Position", false))
        view_.window->move(
            PositionOnScreen(*view_.window, {ini.readInteger(MainSection, "Window_PosY", 328),
                                             ini.readInteger(MainSection, "Window_PosX", 137)}));

    view_.chkLockWindowSize->setChecked(ini.readBool(MainSection, "Lock_Window_Size", false));
    view_.chkLockWindowPosition->setChecked(ini.readBool(MainSection, "Lock_Window_Position", false));
    view_.chkMinToTray->setChecked(ini.readBool(MainSection, "MinToTray", false));
    view_.chkFlashOnGame->setChecked(ini.readBool(MainSection, "Flash_On_Game", false));
    view_.chkBeepOnGame->setChecked(ini.readBool(MainSection, "Beep_On_Game", false));
    view_.chkDoom191demo->setChecked(ini.readBool(MainSection, Doom191DemoKey, false));
    view_.chkMapGamePort->setChecked(ini.readBool(MainSection, MapGamePortKey, true));
    view_.chkAlertOnHighlight->setChecked(ini.readBool(MainSection, AlertOnHighlightKey, true));
    view_.chkChatLog->setChecked(ini.readBool(MainSection, ChatLogKey, false));
    // A stored count outside what the box offers is brought inside it rather than refused.
    view_.edtChatLines->setValue(ini.readInteger(MainSection, ChatLinesKey, view_.edtChatLines->value()));

    view_.edtQuitMsg->setText(
        FromBytes(ini.readString(PlayerSection, "Quit_Message", ToBytes(view_.edtQuitMsg->text()))));

    const std::pair<QWidget*, const char*> looks[] = {
        {view_.richedtDisplay, "Disp"}, {view_.lstNicknames, "Nick"}, {view_.edtInput, "Input"}};
    for (const auto& [control, prefix] : looks) {
        const std::string p = prefix;
        SetControlBackground(control, ini.readInteger(MainSection, p + "_Background_Colour", 16777215));
        QFont font = control->font();
        font.setFamily(FromBytes(ini.readString(MainSection, p + "_Font_Name", "MS Sans Serif")));
        const int size = ini.readInteger(MainSection, p + "_Font_Size", 8);
        if (size > 0) font.setPointSize(size);
        control->setFont(font);
        SetControlFontColour(control, ini.readInteger(MainSection, p + "_Font_Colour", 0));
    }

    const TprogConfig& c = session_.state().ProgConfig;
    view_.edtNick->setText(FromBytes(c.Nickname));
    view_.edtAltNick->setText(FromBytes(c.AltNick));
    view_.edtLocation->setText(FromBytes(c.Location));
    view_.edtAddInfo->setText(FromBytes(c.OtherInfo));
    view_.edtEmailAddr->setText(FromBytes(c.Email));
    view_.edtWebAddr->setText(FromBytes(c.WebURL));
    view_.edtAccount->setText(FromBytes(session_.state().Connection.AccountName));
    view_.edtTlsCaFile->setText(FromBytes(session_.state().Connection.TlsCaFile));
    loadServerList();
    view_.cmbbxServer->setCurrentIndex(
        c.ServerIndex >= 0 && c.ServerIndex < view_.cmbbxServer->count() ? c.ServerIndex : -1);
    view_.edtChocDoomExe->setText(FromBytes(c.ChocDoomExe));
    view_.edtChocDoomPath->setText(FromBytes(c.ChocDoomPath));
    view_.edtIWADPath->setText(FromBytes(c.IWADPath));
    view_.lstPWADSearch->clear();
    for (const std::string& entry : TextToList(c.PWADPath, ';'))
        view_.lstPWADSearch->addItem(FromBytes(entry));
}

void TSettingsPage::loadServerList()
{
    QStringList entries;
    for (int i = 0; i < view_.cmbbxServer->count(); ++i)
        entries << view_.cmbbxServer->itemText(i);
    const std::string stored = session_.state().SettingsIni->readString(MainSection, ServerListKey);
    for (const std::string& entry : TextToList(stored, ';')) {
        const QString text = FromBytes(entry);
        if (ParseServerEntry(text)) entries << text;
    }
    view_.cmbbxServer->clear();
    view_.cmbbxServer->addItems(SortedServerList(entries));
}

void TSettingsPage::saveServerList()
{
    TStringList entries;
    for (int i = 0; i < view_.cmbbxServer->count(); ++i)
        entries.push_back(ToBytes(view_.cmbbxServer->itemText(i)));
    session_.state().SettingsIni->writeString(MainSection, ServerListKey, ListToText(entries, ';'));
}

void TSettingsPage::cmbbxServerEntered()
{
    QComboBox* box = view_.cmbbxServer;
    const QString typed = box->currentText().trimmed();
    const int current = box->currentIndex();
    if (current >= 0 && typed == box->itemText(current)) return;
    if (!ParseServerEntry(typed)) {
        box->setEditText(current >= 0 ? box->itemText(current) : QString());
        return;
    }
    int index = box->findText(typed, Qt::MatchFixedString);
    if (index < 0) {
        index = 0;
        while (index < box->count() && QString::compare(box->itemText(index), typed, Qt::CaseInsensitive) < 0)
            ++index;
        box->insertItem(index, typed);
    }
    box->setCurrentIndex(index);
}

void TSettingsPage::showSettingsCheck(const QString& text, int page, QWidget* field)
{
    dialogs_.message(view_.window, text);
    view_.pcConfig->setCurrentIndex(page);
    field->setFocus();
}

// Save and Session Save: the checks in order, each field taken into ProgConfig as soon as its check
// has passed; with writeToFile, each value is written as soon as it is taken.
bool TSettingsPage::takeCheckedFields(bool writeToFile)
{
    TprogConfig& c = session_.state().ProgConfig;
    PrivateProfile* ini =
        writeToFile && session_.state().SettingsIni ? &*session_.state().SettingsIni : nullptr;
    auto write = [ini](const char* section, const char* key, const std::string& value) {
        if (ini != nullptr) ini->writeString(section, key, value);
    };

    if (view_.edtNick->text().isEmpty()) {
        showSettingsCheck(QStringLiteral("Please enter a nickname in the appropriate field"), 0,
                          view_.edtNick);
        return false;
    }
    // A nickname the server would refuse never leaves here: the user learns why now, not from a
    // failed connection.
    if (const auto problem = NicknameProblem(ToBytes(view_.edtNick->text()))) {
        showSettingsCheck(QStringLiteral("The nickname \"%1\" cannot be used: %2.")
                              .arg(view_.edtNick->text(), FromBytes(*problem)),
                          0, view_.edtNick);
        return false;
    }
    c.Nickname = ToBytes(view_.edtNick->text());
    write(PlayerSection, "Nickname", c.Nickname);

    if (view_.edtAltNick->text().isEmpty()) {
        showSettingsCheck(QStringLiteral("Please enter an alternative nickname in the appropriate field"), 0,
                          view_.edtAltNick);
        return false;
    }
    if (const auto problem = NicknameProblem(ToBytes(view_.edtAltNick->text()))) {
        showSettingsCheck(QStringLiteral("The backup nickname \"%1\" cannot be used: %2.")
                              .arg(view_.edtAltNick->text(), FromBytes(*problem)),
                          0, view_.edtAltNick);
        return false;
    }
    c.AltNick = ToBytes(view_.edtAltNick->text());
    write(PlayerSection, "Alt_Nick", c.AltNick);

    const QString caFile = view_.edtTlsCaFile->text().trimmed();
    if (!caFile.isEmpty() && QSslCertificate::fromPath(caFile, QSsl::Pem).isEmpty()) {
        showSettingsCheck(QStringLiteral("No certificate could be read from %1: give a PEM file of "
                                         "certificates, or leave the field empty.")
                              .arg(caFile),
                          0, view_.edtTlsCaFile);
        return false;
    }
    TConnectionConfig& connection = session_.state().Connection;
    const std::string account = ToBytes(view_.edtAccount->text().trimmed());
    // Another account's password is not this one's.
    if (account != connection.AccountName) session_.setAccountPassword({});
    connection.AccountName = account;
    connection.TlsCaFile = ToBytes(caFile);
    takePassword(writeToFile);

    const QString chocDoomPath = view_.edtChocDoomPath->text();
    if (!IsDirectory(chocDoomPath)) {
        showSettingsCheck(QStringLiteral("Please Enter a valid ChocDoom directory path"), 3,
                          view_.edtChocDoomPath);
        return false;
    }
    c.ChocDoomPath = writeToFile ? ToBytes(chocDoomPath) : ShortPath(ToBytes(chocDoomPath));
    write(PathsSection, "ChocDoomPath", ShortPath(ToBytes(chocDoomPath)));

    if (!QFileInfo(chocDoomPath + QLatin1Char(PathDelim) + view_.edtChocDoomExe->text()).isFile()) {
        showSettingsCheck(QStringLiteral("ChocDoom Executable File not found!"), 3, view_.edtChocDoomExe);
        return false;
    }
    c.ChocDoomExe = ToBytes(view_.edtChocDoomExe->text());
    write(PathsSection, "ChocDoomExe", c.ChocDoomExe);

    const QString iwadPath = view_.edtIWADPath->text();
    if (!IsDirectory(iwadPath)) {
        showSettingsCheck(QStringLiteral("IWADs dir not found!"), 3, view_.edtIWADPath);
        return false;
    }
    c.IWADPath = writeToFile ? ToBytes(iwadPath) : ShortPath(ToBytes(iwadPath));
    write(PathsSection, "IWADPath", ShortPath(ToBytes(iwadPath)));

    // A directory that is gone has no short form; it leaves the list rather than stay as an empty entry
    // that would send the PWAD search to the current folder.
    TStringList directories;
    for (int i = view_.lstPWADSearch->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = view_.lstPWADSearch->item(i);
        const QString shortForm = ShortForm(item->text());
        if (shortForm.isEmpty())
            delete view_.lstPWADSearch->takeItem(i);
        else
            item->setText(shortForm);
    }
    for (int i = 0; i < view_.lstPWADSearch->count(); ++i)
        directories.push_back(ToBytes(view_.lstPWADSearch->item(i)->text()));

    c.IgnoredUsers = ListToText(session_.state().IgnoreList, ' ');
    c.PWADPath = ListToText(directories, ';');
    c.Location = ToBytes(view_.edtLocation->text());
    c.OtherInfo = ToBytes(view_.edtAddInfo->text());
    c.WebURL = ToBytes(view_.edtWebAddr->text());
    c.Email = ToBytes(view_.edtEmailAddr->text());
    if (ini == nullptr) return true;

    ini->writeString(MainSection, "Ignored_Users", c.IgnoredUsers);
    ini->writeString(PathsSection, "PWADPath", c.PWADPath);
    ini->writeInteger(MainSection, "Server", view_.cmbbxServer->currentIndex());
    saveServerList();
    ini->writeString(PlayerSection, "Quit_Message", ToBytes(view_.edtQuitMsg->text()));
    ini->writeString(PlayerSection, "Location", c.Location);
    ini->writeString(PlayerSection, "Email", c.Email);
    ini->writeString(PlayerSection, "WebURL", c.WebURL);
    ini->writeString(PlayerSection, "Other_Info", c.OtherInfo);
    ini->writeBool(MainSection, "Lock_Window_Size", view_.chkLockWindowSize->isChecked());
    ini->writeBool(MainSection, "Lock_Window_Position", view_.chkLockWindowPosition->isChecked());
    ini->writeBool(MainSection, "Flash_On_Game", view_.chkFlashOnGame->isChecked());
    ini->writeBool(MainSection, "Beep_On_Game", view_.chkBeepOnGame->isChecked());
    ini->writeBool(MainSection, "MinToTray", view_.chkMinToTray->isChecked());
    ini->writeBool(MainSection, Doom191DemoKey, view_.chkDoom191demo->isChecked());
    ini->writeBool(MainSection, MapGamePortKey, view_.chkMapGamePort->isChecked());
    ini->writeBool(MainSection, AlertOnHighlightKey, view_.chkAlertOnHighlight->isChecked());
    ini->writeBool(MainSection, ChatLogKey, view_.chkChatLog->isChecked());
    ini->writeInteger(MainSection, ChatLinesKey, view_.edtChatLines->value());
    ini->writeString(MainSection, AccountKey, connection.AccountName);
    ini->writeString(MainSection, TlsCaFileKey, connection.TlsCaFile);
    ini->writeInteger(MainSection, "Window_PosX", view_.window->y());
    ini->writeInteger(MainSection, "Window_PosY", view_.window->x());
    ini->writeInteger(MainSection, "Window_Width", view_.window->width());
    ini->writeInteger(MainSection, "Window_Height", view_.window->height());
    const std::pair<QWidget*, const char*> looks[] = {
        {view_.richedtDisplay, "Disp"}, {view_.lstNicknames, "Nick"}, {view_.edtInput, "Input"}};
    for (const auto& [control, prefix] : looks) {
        const std::string p = prefix;
        ini->writeInteger(MainSection, p + "_Background_Colour", ControlBackground(control));
        ini->writeString(MainSection, p + "_Font_Name", ToBytes(control->font().family()));
        ini->writeInteger(MainSection, p + "_Font_Size", control->font().pointSize());
        ini->writeInteger(MainSection, p + "_Font_Colour", ControlFontColour(control));
    }
    return true;
}

void TSettingsPage::btnSaveMainConfigClick()
{
    try {
        takeCheckedFields(true);
    } catch (const std::runtime_error&) {
        dialogs_.error(view_.window,
                       QStringLiteral("Unable to write to %1").arg(session_.settingsFileName()));
    }
}

void TSettingsPage::btnTSOConfigClick()
{
    takeCheckedFields(false);
}

void TSettingsPage::takePassword(bool keep)
{
    const QString typed = view_.edtPassword->text();
    if (typed.isEmpty()) return;
    view_.edtPassword->clear();
    session_.setAccountPassword(ToBytes(typed));
    SecretStore* store = session_.secretStore();
    const std::string account = session_.state().Connection.AccountName;
    if (!keep || account.empty()) return;
    if (store == nullptr) {
        dialogs_.message(view_.window, QStringLiteral("No secret store is set up, so the password is not "
                                                      "saved; it is used until Kestrune ends."));
        return;
    }
    const QPointer<QWidget> window(view_.window);
    store->write(TLobbySession::SecretKeyFor(account), typed, [this, window](const SecretStore::Result& r) {
        if (window.isNull() || r.outcome == SecretStore::Outcome::Ok) return;
        session_.guard().run([&] {
            dialogs_.message(window, QStringLiteral("The password could not be saved in the desktop's secret "
                                                    "store (%1). It is not written anywhere else: it is used "
                                                    "until Kestrune ends and asked for at the next start.")
                                         .arg(r.error));
        });
    });
}

void TSettingsPage::btnTlsCaFileSelectClick()
{
    const QString current = view_.edtTlsCaFile->text();
    if (const auto chosen =
            dialogs_.openFile(view_.window, QStringLiteral("Select Certificate File"),
                              current.isEmpty() ? QString() : QFileInfo(current).absolutePath(),
                              QStringLiteral("PEM certificates (*.pem *.crt)|*.pem;*.crt|All "
                                             "Files (*)|*")))
        view_.edtTlsCaFile->setText(*chosen);
}

void TSettingsPage::chooseFolderInto(QLineEdit* field)
{
    const QString current = field->text();
    const bool exists = IsDirectory(current);
    const auto chosen =
        dialogs_.browseFolder(view_.window, QStringLiteral("Select Directory"), exists ? current : QString());
    if (chosen)
        field->setText(ShortForm(*chosen));
    else if (exists)
        field->setText(ShortForm(current));
}

void TSettingsPage::btnChocDoomDirSelectClick()
{
    chooseFolderInto(view_.edtChocDoomPath);
}

void TSettingsPage::btnIWADPathSelectClick()
{
    chooseFolderInto(view_.edtIWADPath);
}

void TSettingsPage::btnAddPWADPathClick()
{
    if (const auto chosen =
            dialogs_.browseFolder(view_.window, QStringLiteral("Select Directory"), QString()))
        view_.lstPWADSearch->addItem(ShortForm(*chosen));
}

void TSettingsPage::btnDelPWADPathClick()
{
    const auto selected = view_.lstPWADSearch->selectedItems();
    if (selected.isEmpty()) return;
    delete selected.first();
    // The list would select the next entry, which a second press would then remove as well.
    view_.lstPWADSearch->clearSelection();
}

void TSettingsPage::chooseBackgroundColour(QWidget* control)
{
    const auto chosen =
        dialogs_.chooseColor(view_.window, ColourFromCode(ControlBackground(control), QPalette()));
    if (chosen && chosen->isValid()) SetControlBackground(control, CodeFromColour(*chosen));
}

void TSettingsPage::chooseFont(QWidget* control)
{
    const QColor colour = ColourFromCode(ControlFontColour(control), QPalette());
    if (const auto chosen = dialogs_.chooseFontWithColour(view_.window, control->font(), colour)) {
        control->setFont(chosen->first);
        if (chosen->second.isValid() && chosen->second != colour)
            SetControlFontColour(control, CodeFromColour(chosen->second));
    }
}

void TSettingsPage::btnDispColourClick()
{
    chooseBackgroundColour(view_.richedtDisplay);
}

void TSettingsPage::btnDispFontClick()
{
    chooseFont(view_.richedtDisplay);
}

void TSettingsPage::btnNickColourClick()
{
    chooseBackgroundColour(view_.lstNicknames);
}

void TSettingsPage::btnNickFontClick()
{
    chooseFont(view_.lstNicknames);
}

void TSettingsPage::btnTextBGColourClick()
{
    chooseBackgroundColour(view_.edtInput);
}

void TSettingsPage::btnTextFontClick()
{
    chooseFont(view_.edtInput);
}
