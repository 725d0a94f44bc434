/*
 * Keeps the controls of the configuration tab and the session's settings model in step, in both
 * directions. Tables pair controls with rows of the model: bind connects the rows that apply at
 * once, so a change goes from the control into the session, whose settingsChanged signal comes
 * back through fillControls. The other fields reach the model when takeCheckedFields has passed
 * them for Save or Session Save. At start the file is opened before it is read, the controls are
 * filled from the model, and takeAtOnce then reads back what the controls made of it.
 */
#include "settings/SettingsPage.h"

#include "lobby/Globals.h"
#include "platform/ControlLooks.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/HandlerGuard.h"
#include "platform/KeyDown.h"
#include "platform/PrivateProfile.h"
#include "platform/ProfileText.h"
#include "platform/SecretStore.h"
#include "platform/ShortPath.h"
#include "platform/TextBytes.h"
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
#include <QPalette>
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

// Which control shows which value of the model, by the key of the value's row; the row says whether
// the model takes the control back at once or at Save. The server list, the PWAD folders and the
// looks have handlers of their own.
struct TextBinding {
    QLineEdit* SettingsView::*control;
    std::string_view key;
    // Save's checks take the field in their order (and trim it or convert it); otherwise Save and
    // Session Save take it after the checks.
    bool takenByChecks = false;
};
struct BoxBinding {
    QCheckBox* SettingsView::*control;
    std::string_view key;
};
struct NumberBinding {
    QSpinBox* SettingsView::*control;
    std::string_view key;
};

// The fields marked true are stored by name in takeCheckedFields. Of the rest, Location, Email,
// WebURL and Other_Info wait for its last step, while the quit message and the two demo file names
// follow each keystroke, since their rows apply at once. A new text row that applies at save needs
// either the mark together with a step of its own there, or no mark; with the mark alone the field
// would never be taken.
const TextBinding kTextBindings[] = {
    {&SettingsView::edtNick, "Nickname", true},
    {&SettingsView::edtAltNick, "Alt_Nick", true},
    {&SettingsView::edtQuitMsg, "Quit_Message"},
    {&SettingsView::edtAccount, "Account_Name", true},
    {&SettingsView::edtTlsCaFile, "TLS_CA_File", true},
    {&SettingsView::edtLocation, "Location"},
    {&SettingsView::edtEmailAddr, "Email"},
    {&SettingsView::edtWebAddr, "WebURL"},
    {&SettingsView::edtAddInfo, "Other_Info"},
    {&SettingsView::edtChocDoomExe, "ChocDoomExe", true},
    {&SettingsView::edtChocDoomPath, "ChocDoomPath", true},
    {&SettingsView::edtIWADPath, "IWADPath", true},
    {&SettingsView::lbledtClientDemoFilename, "Client demo file"},
    {&SettingsView::lbledtHostDemoFilename, "Host demo file"},
};
const BoxBinding kBoxBindings[] = {
    {&SettingsView::chkLockWindowSize, "Lock_Window_Size"},
    {&SettingsView::chkLockWindowPosition, "Lock_Window_Position"},
    {&SettingsView::chkFlashOnGame, "Flash_On_Game"},
    {&SettingsView::chkBeepOnGame, "Beep_On_Game"},
    {&SettingsView::chkMinToTray, "MinToTray"},
    {&SettingsView::chkAlertOnHighlight, "Alert_On_Highlight"},
    {&SettingsView::chkChatLog, "Chat_Log"},
    {&SettingsView::chkClientRecordDemo, "Client demo"},
    {&SettingsView::chkHostRecordDemo, "Host demo"},
    {&SettingsView::chkDoom191demo, "Use_Doom191_Demo"},
    {&SettingsView::chkMapGamePort, "Map_Game_Port"},
    {&SettingsView::chkPlainLoginNearby, "Plain_Login_Nearby"},
    {&SettingsView::chkPingListedGames, "Ping_Listed_Games"},
};
const NumberBinding kNumberBindings[] = {
    {&SettingsView::edtChatLines, "Chat_Lines"},
};

// The row's field of the kind the control shows; a binding to a row of another kind is a mistake
// that every start of the page reports.
template <typename Value> const Value& RowValue(std::string_view key)
{
    const TSettingRow& row = SettingRow(key);
    const Value* value = std::get_if<Value>(&row.Value);
    if (value == nullptr)
        throw std::logic_error("the control of " + std::string(key) + " shows another kind");
    return *value;
}

// The two game folders are text fields on the form but TFolderValue rows in the model. Both kinds
// reach a std::string through the same function type, so the callers need not tell them apart; a
// row of any other kind ends in RowValue's std::logic_error.
TTextField TextFieldOf(std::string_view key)
{
    const TSettingRow& row = SettingRow(key);
    if (const auto* folder = std::get_if<TFolderValue>(&row.Value)) return folder->Field;
    return RowValue<TTextValue>(key).Field;
}

bool AtOnce(std::string_view key)
{
    return SettingRow(key).Applies == TApplies::AtOnce;
}

} // namespace

// The form's own values go into the controls before bind, so setting them runs no handler of this
// page; takeAtOnce then copies the ones that apply at once into the model in one go. The
// executable's name is not among them: its row applies at save, so it reaches the model by loading
// or by a passed check.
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
    // Until a file is read, the values that apply at once are the form's.
    takeAtOnce();
    // toggled fires only on a change, so the state the boxes have from the form is applied to
    // their file name fields once by hand.
    chkClientRecordDemoClick();
    chkHostRecordDemoClick();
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
    // toggled, not clicked: clearing a box from code must disable its field as well.
    g.on(view_.chkClientRecordDemo, &QCheckBox::toggled, this, &TSettingsPage::chkClientRecordDemoClick);
    g.on(view_.chkHostRecordDemo, &QCheckBox::toggled, this, &TSettingsPage::chkHostRecordDemoClick);

    // The values that apply at once follow their controls; a change of the model by others (a launch
    // clearing its demo options) shows in them.
    for (const TextBinding& b : kTextBindings) {
        const TTextField field = TextFieldOf(b.key);
        if (!AtOnce(b.key)) continue;
        g.on(view_.*b.control, &QLineEdit::textChanged, this, [this, field](const QString& text) {
            session_.changeSettings([&](TSettings& s) { field(s) = ToBytes(text); });
        });
    }
    for (const BoxBinding& b : kBoxBindings) {
        const TFlagField field = RowValue<TFlagValue>(b.key).Field;
        if (AtOnce(b.key))
            g.on(view_.*b.control, &QCheckBox::toggled, this,
                 [this, field](bool on) { session_.changeSettings([&](TSettings& s) { field(s) = on; }); });
    }
    for (const NumberBinding& b : kNumberBindings) {
        const TNumberField field = RowValue<TNumberValue>(b.key).Field;
        if (AtOnce(b.key))
            g.on(view_.*b.control, &QSpinBox::valueChanged, this, [this, field](int value) {
                session_.changeSettings([&](TSettings& s) { field(s) = value; });
            });
    }
    QAbstractItemModel* servers = view_.cmbbxServer->model();
    for (auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        g.on(servers, changed, this, &TSettingsPage::takeServerList);
    g.on(servers, &QAbstractItemModel::dataChanged, this, &TSettingsPage::takeServerList);
    g.on(servers, &QAbstractItemModel::modelReset, this, &TSettingsPage::takeServerList);
    g.on(view_.cmbbxServer, &QComboBox::currentIndexChanged, this, &TSettingsPage::takeServerList);
    QAbstractItemModel* folders = view_.lstPWADSearch->model();
    for (auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        g.on(folders, changed, this, &TSettingsPage::takePwadDirectories);
    g.on(folders, &QAbstractItemModel::dataChanged, this, &TSettingsPage::takePwadDirectories);
    g.on(folders, &QAbstractItemModel::modelReset, this, &TSettingsPage::takePwadDirectories);
    g.on(view_.edtIWADPath, &QLineEdit::textChanged, this, [this](const QString& text) {
        session_.changeSettings([&](TSettings& s) { s.IWADPathShown = ToBytes(text); });
    });
    // The way back: a handler above changes the model, the signal calls fillControls, and that
    // leaves controls already showing the value alone, which ends the round. With false instead of
    // true, each change would also overwrite text typed into fields that still wait for a save.
    g.on(&session_, &TLobbySession::settingsChanged, this, [this] { fillControls(true); });
    for (QLineEdit* folder : {view_.edtChocDoomPath, view_.edtChocDoomExe, view_.edtIWADPath})
        g.on(folder, &QLineEdit::textChanged, this, &TSettingsPage::reportGameFolders);
}

// Works on a copy, because setting a control runs the handlers of bind, which change the session's
// model in the middle of the loops, and because the field functions want a model they may change.
void TSettingsPage::fillControls(bool atOnceOnly)
{
    TSettings s = session_.settings();
    for (const TextBinding& b : kTextBindings) {
        if (atOnceOnly && !AtOnce(b.key)) continue;
        const QString text = FromBytes(TextFieldOf(b.key)(s));
        // Setting the same text again would move the cursor to the end and drop the selection
        // while the user types. setChecked and setValue need no such test, as they raise no signal
        // for an unchanged value.
        if ((view_.*b.control)->text() != text) (view_.*b.control)->setText(text);
    }
    for (const BoxBinding& b : kBoxBindings)
        if (!atOnceOnly || AtOnce(b.key))
            (view_.*b.control)->setChecked(RowValue<TFlagValue>(b.key).Field(s));
    for (const NumberBinding& b : kNumberBindings)
        if (!atOnceOnly || AtOnce(b.key))
            (view_.*b.control)->setValue(RowValue<TNumberValue>(b.key).Field(s));
}

// Starts from the session's present settings, so fields that wait for a save keep their values.
// setSettings has to come before the two list functions: they change the session's model directly,
// and storing the older copy after them would undo their work.
void TSettingsPage::takeAtOnce()
{
    TSettings s = session_.settings();
    for (const TextBinding& b : kTextBindings)
        if (AtOnce(b.key)) TextFieldOf(b.key)(s) = ToBytes((view_.*b.control)->text());
    for (const BoxBinding& b : kBoxBindings)
        if (AtOnce(b.key)) RowValue<TFlagValue>(b.key).Field(s) = (view_.*b.control)->isChecked();
    for (const NumberBinding& b : kNumberBindings)
        if (AtOnce(b.key)) RowValue<TNumberValue>(b.key).Field(s) = (view_.*b.control)->value();
    s.IWADPathShown = ToBytes(view_.edtIWADPath->text());
    session_.setSettings(s);
    takeServerList();
    takePwadDirectories();
}

// Runs for row changes as well as for a new selection, so while fillServerList refills the box the
// model passes through short-lived partial lists. The entries and the index are stored in one
// change, so readers of the model get both from the same moment.
void TSettingsPage::takeServerList()
{
    TStringList entries;
    for (int i = 0; i < view_.cmbbxServer->count(); ++i)
        entries.push_back(ToBytes(view_.cmbbxServer->itemText(i)));
    session_.changeSettings([&](TSettings& s) {
        s.ServerList = std::move(entries);
        s.SelectedServer = view_.cmbbxServer->currentIndex();
    });
}

void TSettingsPage::takePwadDirectories()
{
    TStringList folders;
    for (int i = 0; i < view_.lstPWADSearch->count(); ++i)
        folders.push_back(ToBytes(view_.lstPWADSearch->item(i)->text()));
    session_.changeSettings([&](TSettings& s) { s.PWADDirectories = std::move(folders); });
}

// emplace replaces a file object that is already open. LoadProgConfig needs this call first,
// because it uses SettingsIni without a test; takeCheckedFields does test it, and after
// CloseSettingsFile a Save writes no keys.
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
    const std::string text = session_.state().SettingsIni->text();
    // The download folder is made only for a file that names none.
    const bool pwadsStored = ProfileText::Find(text, "Paths", "PWADPath").has_value();
    const TSettingsPlaces places{
        .programFolder = ToBytes(session_.programFolder()),
        .downloadFolder = pwadsStored ? std::string() : ToBytes(session_.downloadFolder()),
        // A folder that was never stored is what this machine has, never a saved choice replaced.
        .foundGame = [this]() -> const FoundGame& {
            showGameSearch();
            return foundGame();
        },
    };
    // The session's present settings serve as the built-in values, so a row without a default,
    // such as Quit_Message or Chat_Lines, keeps what the form had when its key is missing.
    const TSettings loaded = LoadSettings(text, session_.settings(), places);
    session_.setSettings(loaded);
    session_.state().IgnoreList = TextToList(loaded.ProgConfig.IgnoredUsers, ' ');
}

// Searches on the first call and keeps the result, so both folders and each later report rest on
// one search. The reference points into foundGame_, which is not assigned again here.
const FoundGame& TSettingsPage::foundGame()
{
    if (!foundGame_) {
        const std::vector<std::string_view> iwads(IWADFiles.begin(), IWADFiles.end());
        foundGame_ = FindGame(gamePlaces_, std::string(DefaultChocDoomExe), iwads, LocalFiles());
    }
    return *foundGame_;
}

// Used on a first start, where LoadSettings does not run; it falls back to the program folder by
// the same rule as loading does.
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
    // No file means a first start: nothing is loaded, the folders found are only put in the
    // controls, and the two game folders enter ProgConfig when a save passes them. The
    // configuration tab is brought to the front for the user to fill in.
    if (!QFileInfo::exists(session_.settingsFileName())) {
        OpenSettingsFile();
        const std::string programFolder = ToBytes(session_.programFolder());
        const FoundGame& found = foundGame();
        view_.edtChocDoomPath->setText(FromBytes(ShortPath(foundOr(found.programFolder, programFolder))));
        view_.edtIWADPath->setText(FromBytes(ShortPath(foundOr(found.iwadFolder, programFolder))));
        view_.lstPWADSearch->clear();
        view_.lstPWADSearch->addItem(ShortForm(session_.downloadFolder()));
        view_.pcMain->setCurrentWidget(view_.tabConfigure);
        view_.pcConfig->setCurrentIndex(0);
        // Set last on both ways out, so that filling the folder fields does not replace the search
        // report through reportGameFolders.
        followFolders_ = true;
        return;
    }
    OpenSettingsFile();
    LoadProgConfig();
    fillControls(false);
    fillServerList();
    view_.lstPWADSearch->clear();
    for (const std::string& entry : TextToList(session_.settings().ProgConfig.PWADPath, ';'))
        view_.lstPWADSearch->addItem(FromBytes(entry));
    // What the controls made of the values (a count brought inside the box's range, an index outside
    // the server list) is what applies.
    takeAtOnce();
    followFolders_ = true;
}

// What the page said the search found would be stale once the user chooses other folders: it says
// what is in the folders as they are now.
void TSettingsPage::reportGameFolders()
{
    if (!followFolders_ || view_.lblGameSearch->isHidden()) return;
    const GameFileView& files = LocalFiles();
    GameFolders folders;
    folders.programFolder = ToBytes(view_.edtChocDoomPath->text());
    folders.programThere =
        !folders.programFolder.empty() &&
        files.isProgram(InFolder(folders.programFolder, ToBytes(view_.edtChocDoomExe->text())));
    folders.iwadFolder = ToBytes(view_.edtIWADPath->text());
    const std::vector<std::string_view> iwads(IWADFiles.begin(), IWADFiles.end());
    const std::vector<bool> present = IwadsPresent(folders.iwadFolder, iwads, files);
    for (std::size_t i = 0; i < iwads.size(); ++i)
        if (present[i]) folders.iwadsThere.emplace_back(iwads[i]);
    view_.lblGameSearch->setText(GameFoldersReport(folders, gamePlaces_));
}

void TSettingsPage::fillServerList()
{
    // The entries already in the box, the build's default server among them at start, are kept and
    // joined by the stored ones. The stored entries are gathered before clear, because clear runs
    // takeServerList, which overwrites ServerList in the model.
    QStringList entries;
    for (int i = 0; i < view_.cmbbxServer->count(); ++i)
        entries << view_.cmbbxServer->itemText(i);
    const TSettings& s = session_.settings();
    for (const std::string& entry : s.ServerList) {
        const QString text = FromBytes(entry);
        if (ParseServerEntry(text)) entries << text;
    }
    const std::int32_t index = s.ProgConfig.ServerIndex;
    view_.cmbbxServer->clear();
    view_.cmbbxServer->addItems(SortedServerList(entries));
    // The stored index counts in the box as it is filled here. With three entries, 2 selects the
    // last, while 3 or -1 selects none.
    view_.cmbbxServer->setCurrentIndex(index >= 0 && index < view_.cmbbxServer->count() ? index : -1);
}

// Turns what was typed into an entry of the list: text that names no server gives way to the
// current entry, a known name selects its entry whatever its case, and a new one is inserted and
// selected.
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
        // Insertion keeps the order: with alpha and delta listed, charlie stops at index 1,
        // because delta is not smaller. This counts on a list sorted without regard to case.
        while (index < box->count() && QString::compare(box->itemText(index), typed, Qt::CaseInsensitive) < 0)
            ++index;
        box->insertItem(index, typed);
    }
    box->setCurrentIndex(index);
}

void TSettingsPage::showSettingsCheck(const QString& text, int page, QWidget* field)
{
    dialogs_.message(view_.window, text);
    // The page comes first, so the field is on view when it takes the focus. The number is the
    // tab's index in pcConfig, so moving tabs there means changing the callers.
    view_.pcConfig->setCurrentIndex(page);
    field->setFocus();
}

// Save and Session Save: the checks in order, each field taken into the model as soon as its check
// has passed; with writeToFile, the keys of each passed check are written at once.
bool TSettingsPage::takeCheckedFields(bool writeToFile)
{
    PrivateProfile* ini =
        writeToFile && session_.state().SettingsIni ? &*session_.state().SettingsIni : nullptr;
    TSaveCheck passed = TSaveCheck::None;
    // Writes the rows whose check lies after passed and not after check. Once Nickname has passed,
    // the AltNick step writes Alt_Nick alone; the Done step follows IWADPath and writes the file
    // rows that name no check, since Done is their default. The model is changed first, because
    // SettingsWrites reads the values from it. If a write throws, passed stays where it was and
    // the model keeps the new value.
    const auto pass = [&](TSaveCheck check, const auto& take) {
        session_.changeSettings(take);
        if (ini != nullptr) {
            const std::vector<TProfileWrite> writes = SettingsWrites(session_.settings(), passed, check);
            std::vector<PrivateProfile::Entry> entries;
            for (const TProfileWrite& w : writes)
                entries.push_back({w.section, w.key, w.value});
            ini->writeStrings(entries);
        }
        passed = check;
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
    pass(TSaveCheck::Nickname, [&](TSettings& s) { s.ProgConfig.Nickname = ToBytes(view_.edtNick->text()); });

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
    pass(TSaveCheck::AltNick,
         [&](TSettings& s) { s.ProgConfig.AltNick = ToBytes(view_.edtAltNick->text()); });

    const QString caFile = view_.edtTlsCaFile->text().trimmed();
    if (!caFile.isEmpty() && QSslCertificate::fromPath(caFile, QSsl::Pem).isEmpty()) {
        showSettingsCheck(QStringLiteral("No certificate could be read from %1: give a PEM file of "
                                         "certificates, or leave the field empty.")
                              .arg(caFile),
                          0, view_.edtTlsCaFile);
        return false;
    }
    // Trimmed like the certificate path, and compared before the next pass stores it: after that
    // the model would hold the new name and the difference would be lost.
    const std::string account = ToBytes(view_.edtAccount->text().trimmed());
    // Another account's password is not this one's.
    if (account != session_.settings().Connection.AccountName) session_.setAccountPassword({});
    // No row waits for TlsCaFile, so this step writes no key. The account and the certificate path
    // enter the model here and reach the file with the Done step; a Save stopped at a folder below
    // leaves them in the model alone.
    pass(TSaveCheck::TlsCaFile, [&](TSettings& s) {
        s.Connection.AccountName = account;
        s.Connection.TlsCaFile = ToBytes(caFile);
    });
    // Comes after the pass, because takePassword takes the account's name from the model, and
    // after the clearing above, which would otherwise wipe the password just typed.
    takePassword(writeToFile);

    const QString chocDoomPath = view_.edtChocDoomPath->text();
    if (!IsDirectory(chocDoomPath)) {
        showSettingsCheck(QStringLiteral("Please Enter a valid ChocDoom directory path"), 3,
                          view_.edtChocDoomPath);
        return false;
    }
    // The field on the form keeps the typed path either way, as fillControls skips rows that apply
    // at save when it answers settingsChanged.
    pass(TSaveCheck::ChocDoomPath, [&](TSettings& s) {
        s.ProgConfig.ChocDoomPath = writeToFile ? ToBytes(chocDoomPath) : ShortPath(ToBytes(chocDoomPath));
    });

    if (!QFileInfo(chocDoomPath + QLatin1Char(PathDelim) + view_.edtChocDoomExe->text()).isFile()) {
        showSettingsCheck(QStringLiteral("ChocDoom Executable File not found!"), 3, view_.edtChocDoomExe);
        return false;
    }
    pass(TSaveCheck::ChocDoomExe,
         [&](TSettings& s) { s.ProgConfig.ChocDoomExe = ToBytes(view_.edtChocDoomExe->text()); });

    const QString iwadPath = view_.edtIWADPath->text();
    if (!IsDirectory(iwadPath)) {
        showSettingsCheck(QStringLiteral("IWADs dir not found!"), 3, view_.edtIWADPath);
        return false;
    }
    pass(TSaveCheck::IWADPath, [&](TSettings& s) {
        s.ProgConfig.IWADPath = writeToFile ? ToBytes(iwadPath) : ShortPath(ToBytes(iwadPath));
    });

    // A directory that is gone has no short form; it leaves the list rather than stay as an empty entry
    // that would send the PWAD search to the current folder.
    for (int i = view_.lstPWADSearch->count() - 1; i >= 0; --i) {
        // The loop runs from the end, so that removing a row does not shift the ones still to
        // visit. takeItem hands the item over, so it has to be deleted here. Both changes raise
        // the list's signals, and takePwadDirectories brings PWADDirectories up to date before the
        // Done step joins it.
        QListWidgetItem* item = view_.lstPWADSearch->item(i);
        const QString shortForm = ShortForm(item->text());
        if (shortForm.isEmpty())
            delete view_.lstPWADSearch->takeItem(i);
        else
            item->setText(shortForm);
    }
    // This step writes the remaining file rows, the ones that apply at once included, so changes
    // to colours or the server list made since the last Save reach the file here.
    pass(TSaveCheck::Done, [&](TSettings& s) {
        s.ProgConfig.IgnoredUsers = ListToText(session_.state().IgnoreList, ' ');
        s.ProgConfig.PWADPath = ListToText(s.PWADDirectories, ';');
        for (const TextBinding& b : kTextBindings)
            if (!b.takenByChecks && !AtOnce(b.key))
                TextFieldOf(b.key)(s) = ToBytes((view_.*b.control)->text());
        // The window's place and size are taken by Save alone; Session Save leaves the bounds that
        // the window locks use as they were.
        if (writeToFile)
            s.Window = {.Top = view_.window->y(),
                        .Left = view_.window->x(),
                        .Width = view_.window->width(),
                        .Height = view_.window->height()};
    });
    return true;
}

void TSettingsPage::btnSaveMainConfigClick()
{
    // A failed write ends the run of checks: keys of earlier steps are already in the file, and
    // the fields taken so far stay in the model.
    try {
        takeCheckedFields(true);
    } catch (const std::runtime_error&) {
        dialogs_.error(view_.window,
                       QStringLiteral("Unable to write to %1").arg(session_.settingsFileName()));
    }
}

void TSettingsPage::btnTSOConfigClick()
{
    // Runs the same checks and messages as Save, but for this run of the program only: no key is
    // written, and a typed password is not put in the secret store.
    takeCheckedFields(false);
}

void TSettingsPage::takePassword(bool keep)
{
    const QString typed = view_.edtPassword->text();
    if (typed.isEmpty()) return;
    view_.edtPassword->clear();
    session_.setAccountPassword(ToBytes(typed));
    SecretStore* store = session_.secretStore();
    const std::string account = session_.settings().Connection.AccountName;
    // The session has the password by now, so it is in use after both kinds of save. Storing it
    // needs an account, because the store's key is made from the account's name.
    if (!keep || account.empty()) return;
    if (store == nullptr) {
        dialogs_.message(view_.window, QStringLiteral("No secret store is set up, so the password is not "
                                                      "saved; it is used until Kestrune ends."));
        return;
    }
    // The store answers through a callback, which may come when the window is gone. The callback
    // therefore tests the window before it uses this.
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
    // A path that is no folder is not offered as the starting point. After a cancel such a text
    // stays as typed, while an existing folder is still rewritten in its short form.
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

// The pointer to member picks Display, Nicknames or Input, so one function serves three buttons.
// The change applies at once in the session and reaches the file at the next Save that passes its
// checks.
void TSettingsPage::chooseBackgroundColour(TLooks TSettings::*looks)
{
    const std::int32_t current = (session_.settings().*looks).Background;
    const auto chosen = dialogs_.chooseColor(view_.window, ColourFromCode(current, QPalette()));
    if (chosen && chosen->isValid())
        session_.changeSettings([&](TSettings& s) { (s.*looks).Background = CodeFromColour(*chosen); });
}

void TSettingsPage::chooseFont(TLooks TSettings::*looks)
{
    const TLooks& current = session_.settings().*looks;
    const QFont font =
        StoredFont(QFont(), FromBytes(current.ChosenFont), FromBytes(current.FontName), current.FontSize);
    const QColor colour = ColourFromCode(current.FontColour, QPalette());
    if (const auto chosen = dialogs_.chooseFontWithColour(view_.window, font, colour)) {
        session_.changeSettings([&](TSettings& s) {
            TLooks& l = s.*looks;
            l.FontName = ToBytes(chosen->first.family());
            l.FontSize = chosen->first.pointSize();
            l.ChosenFont = ToBytes(chosen->first.toString());
            // An unchanged colour is not stored. The model may hold a system colour's code, and
            // writing back the fixed colour it stands for now would cut its tie to the palette.
            if (chosen->second.isValid() && chosen->second != colour)
                l.FontColour = CodeFromColour(chosen->second);
        });
    }
}

void TSettingsPage::btnDispColourClick()
{
    chooseBackgroundColour(&TSettings::Display);
}

void TSettingsPage::btnDispFontClick()
{
    chooseFont(&TSettings::Display);
}

void TSettingsPage::btnNickColourClick()
{
    chooseBackgroundColour(&TSettings::Nicknames);
}

void TSettingsPage::btnNickFontClick()
{
    chooseFont(&TSettings::Nicknames);
}

void TSettingsPage::btnTextBGColourClick()
{
    chooseBackgroundColour(&TSettings::Input);
}

void TSettingsPage::btnTextFontClick()
{
    chooseFont(&TSettings::Input);
}

// Only the field's use is switched: the file name stays in the disabled field and in the model,
// and is there again when the box is set.
void TSettingsPage::chkClientRecordDemoClick()
{
    view_.lbledtClientDemoFilename->setEnabled(view_.chkClientRecordDemo->isChecked());
}

void TSettingsPage::chkHostRecordDemoClick()
{
    view_.lbledtHostDemoFilename->setEnabled(view_.chkHostRecordDemo->isChecked());
}
