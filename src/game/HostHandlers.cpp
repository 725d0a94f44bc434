// The Host Game tab: Start, the PWAD list, Get Addr, the demo boxes and server configuration files.
// Each handler gathers the controls into plain values, lets a pure function decide and shows the
// outcome.
#include "app/Main.h"
#include "ui_Main.h"

#include "chat/ChatLobby.h"
#include "game/CommandLine.h"
#include "game/HostAddress.h"
#include "game/HostPlan.h"
#include "game/Krc.h"
#include "platform/Dialogs.h"
#include "platform/GameFolder.h"
#include "platform/GameLauncher.h"
#include "platform/PrivateProfile.h"
#include "platform/ShortPath.h"
#include "platform/TextBytes.h"

#include <QButtonGroup>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>

namespace {

// Four groups of three digits and three dots make 15, so a dotted IPv4 address can be typed in
// full.
constexpr int kTypedAddressLength = 15;
// Labels and patterns alternate between bars. Qt's own file dialogs separate filters with ";;", so
// this text is only fit for deps_.dialogs.
const QString kPwadFilter = QStringLiteral("WAD Files (*.wad)|*.wad|All Files (*.*)|*.*");
const QString kKrcFilter = QStringLiteral("Kestrune Server Configuration (*.krc)|*.krc|All Files (*.*)|*.*");

QString DoesNotExist(const QString& path)
{
    return QStringLiteral("File: %1 does not exist").arg(path);
}

// A folder fails this test just as a missing path does, so both end in the same "does not exist"
// message.
bool IsFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// A list entry is a full path: the game runs in ChocDoomPath, where a relative one names nothing.
QString PwadEntry(const QString& typed)
{
    // A relative path is resolved against the process's current folder at the moment of the click.
    // Callers have to be ready for an empty result.
    return FromBytes(ShortPath(ToBytes(QFileInfo(typed).absoluteFilePath())));
}

// The address field takes 15 typed characters, but what the program puts there (the Get Addr reply, a
// loaded file) is kept whole; QLineEdit's maximum would cut it.
void SetAddressText(QLineEdit& field, const QString& text)
{
    // The maximum is raised before the text is set, otherwise setText would cut to the old one. A
    // text of 20 characters gives a maximum of 20; a later one of 9 brings it back to 15.
    field.setMaxLength(std::max<int>(kTypedAddressLength, static_cast<int>(text.size())));
    field.setText(text);
}

// Each argument stays its own list entry, so a path with blanks in it remains one word without
// quoting.
GameLaunch ToGameLaunch(const GameCommand& command)
{
    GameLaunch launch;
    launch.program = FromBytes(command.program);
    for (const auto& argument : command.arguments)
        launch.arguments << FromBytes(argument);
    launch.workingDirectory = FromBytes(command.workingDirectory);
    return launch;
}

// Gives null when nothing is selected, which callers must check. The list still owns the item.
QListWidgetItem* SelectedItem(const QListWidget& list)
{
    const auto selected = list.selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

} // namespace

// The counterpart of applyHostTab: a field added to HostTabValues needs a line in both, or saving
// and loading a configuration will lose it. Start reads the tab through here too.
HostTabValues TfrmMain::hostTabFromControls() const
{
    HostTabValues v;
    v.ipAddr = ToBytes(ui->edtIPAddr->text());
    v.portNum = ToBytes(ui->edtPortNum->text());
    v.mapName = ToBytes(ui->edtMapName->text());
    v.fragLimit = ToBytes(ui->edtFragLimit->text());
    v.timeLimit = ToBytes(ui->edtTimeLimit->text());
    v.gameMode = ItemIndex(*ui->grpGameModeGroup);
    v.gameType = ItemIndex(*ui->grpGameTypeGroup);
    v.skill = ItemIndex(*ui->grpSkillGroup);
    v.game = ItemIndex(*ui->grpGameGroup);
    v.dupAmount = ItemIndex(*ui->grpDupAmountGroup);
    v.noMonsters = ui->chkNoMonsters->isChecked();
    v.itemRespawn = ui->chkItemRespawn->isChecked();
    v.extraTic = ui->chkExtraTic->isChecked();
    v.dedicated = ui->chkDedicated->isChecked();
    v.oldsync = ui->chkOldsync->isChecked();
    v.commandLine = ToBytes(ui->edtCommandLine->text());
    for (int i = 0; i < ui->lstPWADs->count(); ++i)
        v.pwads.push_back(ToBytes(ui->lstPWADs->item(i)->text()));
    return v;
}

void TfrmMain::applyHostTab(const HostTabValues& v)
{
    // Not a plain setText: a host name longer than the typed maximum must survive loading.
    SetAddressText(*ui->edtIPAddr, FromBytes(v.ipAddr));
    ui->edtPortNum->setText(FromBytes(v.portNum));
    ui->edtMapName->setText(FromBytes(v.mapName));
    ui->edtFragLimit->setText(FromBytes(v.fragLimit));
    ui->edtTimeLimit->setText(FromBytes(v.timeLimit));
    ui->chkNoMonsters->setChecked(v.noMonsters);
    ui->chkItemRespawn->setChecked(v.itemRespawn);
    SetItemIndex(*ui->grpGameModeGroup, v.gameMode);
    SetItemIndex(*ui->grpGameTypeGroup, v.gameType);
    SetItemIndex(*ui->grpSkillGroup, v.skill);
    SetItemIndex(*ui->grpGameGroup, v.game);
    ui->chkDedicated->setChecked(v.dedicated);
    ui->chkExtraTic->setChecked(v.extraTic);
    ui->chkOldsync->setChecked(v.oldsync);
    SetItemIndex(*ui->grpDupAmountGroup, v.dupAmount);
    ui->edtCommandLine->setText(FromBytes(v.commandLine));
    // The loaded PWADs replace the list; without the clear they would be added after the old
    // entries.
    ui->lstPWADs->clear();
    for (const auto& entry : v.pwads)
        ui->lstPWADs->addItem(FromBytes(entry));
}

// Adds to the tab values what a configuration file does not keep: the demo options and the two
// name lists.
HostSetup TfrmMain::hostSetupFromControls() const
{
    HostSetup setup;
    setup.tab = hostTabFromControls();
    setup.recordDemo = ui->chkHostRecordDemo->isChecked();
    // The path is worked out even when no demo is wanted; HostCommandLine uses it only when
    // recordDemo is set.
    setup.demoFileName = DemoFilePath(ToBytes(ui->lbledtHostDemoFilename->text()),
                                      GameFolderTakesFiles(FromBytes(state_.ProgConfig.ChocDoomPath)),
                                      ToBytes(settingsFolder()));
    setup.doom191Demo = ui->chkDoom191demo->isChecked();
    // Walking the rows keeps list order, which selectedItems() does not promise. The request's
    // player names and the notices follow this order.
    for (int i = 0; i < ui->lstKRClients->count(); ++i)
        if (ui->lstKRClients->item(i)->isSelected())
            setup.selectedClients.push_back(ToBytes(ui->lstKRClients->item(i)->text()));
    for (int i = 0; i < ui->lstNicknames->count(); ++i)
        setup.nicknames.push_back(ToBytes(ui->lstNicknames->item(i)->text()));
    return setup;
}

void TfrmMain::btnStartClick()
{
    // The checksum and fileExists members keep their defaults, so the plan reads the real disk.
    HostContext context;
    context.connected = sckIRC.IsConnected();
    context.myNick = sckIRC.IrcOptions.MyNick;
    // Our prefix as the server relays our lines: from our own JOIN (kept by the chat tab), else from
    // our last USERHOST reply while it is still ours (same server, same nickname).
    if (chat_ && !chat_->ownUserHost.empty())
        context.ownPrefix = context.myNick + "!" + chat_->ownUserHost;
    else if (hostOwnServer_ == sckIRC.GetCurrentServer() &&
             FromBytes(hostOwnPrefix_)
                 .startsWith(FromBytes(context.myNick) + QLatin1Char('!'), Qt::CaseInsensitive))
        context.ownPrefix = hostOwnPrefix_;
    context.config = state_.ProgConfig;

    const HostPlan plan = PlanHostGame(hostSetupFromControls(), context);
    // Leaving here means a refused start sends no notice, starts no game and keeps the demo
    // options for the next try.
    if (plan.refusal) {
        deps_.dialogs->error(this, FromBytes(*plan.refusal));
        return;
    }
    // Single-player plans have no notices. With DebugMode set the notices still go out and only
    // the launch is skipped.
    for (const auto& notice : plan.notices)
        sckIRC.Notice(notice.to, notice.text);
    // A game that cannot start at all is not reported; one that stops at once is, by the launcher.
    if (!DebugMode) deps_.launcher->start(ToGameLaunch(plan.game));
    // Recording is chosen anew for each game, so a later start does not reuse the same demo name.
    resetHostDemoOptions();
}

void TfrmMain::resetHostDemoOptions()
{
    ui->chkHostRecordDemo->setChecked(false);
    ui->lbledtHostDemoFilename->clear();
}

void TfrmMain::btnAddPWADClick()
{
    const QString text = ui->edtPWADPath->text();
    // A text that is already listed, whatever its case, ends the click silently before the disk is
    // looked at.
    for (int i = 0; i < ui->lstPWADs->count(); ++i)
        if (ui->lstPWADs->item(i)->text().compare(text, Qt::CaseInsensitive) == 0) return;
    if (text.isEmpty()) return;
    if (!IsFile(text)) {
        deps_.dialogs->error(this, DoesNotExist(text));
        return;
    }
    const QString shortPath = PwadEntry(text);
    // An empty result is dropped, as a blank entry would become an empty argument after "-file".
    if (!shortPath.isEmpty()) ui->lstPWADs->addItem(shortPath);
}

void TfrmMain::btnRepPWADClick()
{
    QListWidgetItem* item = SelectedItem(*ui->lstPWADs);
    const QString text = ui->edtPWADPath->text();
    if (!item || text.isEmpty()) return;
    if (!IsFile(text)) {
        deps_.dialogs->error(this, DoesNotExist(text));
        return;
    }
    const QString shortPath = PwadEntry(text);
    // Changing the text in place keeps the entry's position, and with it the order of the files
    // after "-file".
    if (!shortPath.isEmpty()) item->setText(shortPath);
}

void TfrmMain::btnDelPWADClick()
{
    // Deleting a QListWidgetItem also takes it out of its list, so no separate removal is needed.
    if (QListWidgetItem* item = SelectedItem(*ui->lstPWADs)) delete item;
}

void TfrmMain::lstPWADsClick()
{
    // Puts the path back in the edit field, where it can be changed and then stored with the
    // replace button.
    if (QListWidgetItem* item = SelectedItem(*ui->lstPWADs)) ui->edtPWADPath->setText(item->text());
}

void TfrmMain::btnPWADBrowseClick()
{
    // The first search folder wins; with no search folders the dialog starts in whatever folder
    // the member still holds.
    if (ui->lstPWADSearch->count() > 0) dlgPWADsInitialDir_ = ui->lstPWADSearch->item(0)->text();
    const auto file =
        deps_.dialogs->openFile(this, QStringLiteral("Select WAD File(s)"), dlgPWADsInitialDir_, kPwadFilter);
    // Cancelling keeps the typed path. A chosen file only fills the field; adding or replacing is
    // a separate click.
    if (file && !file->isEmpty()) ui->edtPWADPath->setText(*file);
}

void TfrmMain::tabStartShow()
{
    if (ui->lstPWADSearch->count() == 0) dlgPWADsInitialDir_.clear();
}

void TfrmMain::btnGetIPClick()
{
    // Only asks. The answer arrives later as a server line, and sckIRCServerQuote fills the
    // address field from it.
    sckIRC.Quote("USERHOST " + sckIRC.IrcOptions.MyNick);
}

void TfrmMain::sckIRCServerQuote(TVortex& Sender, const std::string& Command)
{
    // Lines that yield no address leave the field as it is, so text typed by the user stays.
    if (const auto address = UserhostReplyAddress(Command))
        SetAddressText(*ui->edtIPAddr, FromBytes(*address));
    const std::string prefix = UserhostReplyPrefix(Command, Sender.IrcOptions.MyNick);
    if (!prefix.empty()) {
        // Prefix and server are stored as a pair, because btnStartClick trusts the prefix only
        // while the current server is the same one.
        hostOwnPrefix_ = prefix;
        hostOwnServer_ = Sender.GetCurrentServer();
    }
}

void TfrmMain::chkClientRecordDemoClick()
{
    ui->lbledtClientDemoFilename->setEnabled(ui->chkClientRecordDemo->isChecked());
}

void TfrmMain::chkHostRecordDemoClick()
{
    ui->lbledtHostDemoFilename->setEnabled(ui->chkHostRecordDemo->isChecked());
}

// An absolute path comes back unchanged, so a path picked in a dialog and a typed bare name can
// both go through here.
QString TfrmMain::krcPath(const QString& typed) const
{
    // A bare name means a file in the folder the dialogs start in, never the process's current folder.
    return QDir(settingsFolder()).absoluteFilePath(typed);
}

void TfrmMain::btnSaveConfigClick()
{
    // The name is appended without a separator, so settingsFolder() has to end with one.
    const QString folder = settingsFolder() + QStringLiteral("host_configs");
    // The dialog appears only while the field is empty; otherwise the file named there is written
    // without asking.
    if (ui->edtConfigPath->text().isEmpty()) {
        if (auto chosen = deps_.dialogs->saveFile(
                this, QStringLiteral("Save Kestrune Server Configuration File"), folder, kKrcFilter)) {
            // "duel" becomes "duel.krc", while "duel.cfg" has a suffix already and is kept.
            if (!chosen->isEmpty() && QFileInfo(*chosen).suffix().isEmpty())
                *chosen += QStringLiteral(".krc");
            ui->edtConfigPath->setText(*chosen);
        }
    }
    // Still empty after the dialog means it was cancelled, and nothing is written.
    if (ui->edtConfigPath->text().isEmpty()) return;
    PrivateProfile file(ToBytes(krcPath(ui->edtConfigPath->text())));
    SaveKrc(file, hostTabFromControls());
}

void TfrmMain::btnLoadConfigClick()
{
    const QString typed = ui->edtConfigPath->text();
    if (typed.isEmpty()) return;
    const QString path = krcPath(typed);
    if (!IsFile(path)) {
        // The message shows what the user typed, not the full path that was tried.
        deps_.dialogs->error(this, DoesNotExist(typed));
        return;
    }
    applyHostTab(LoadKrc(PrivateProfile(ToBytes(path))));
}

void TfrmMain::btnConfigBrowseClick()
{
    const auto chosen =
        deps_.dialogs->openFile(this, QStringLiteral("Open Kestrune Server Configuration File"),
                                settingsFolder() + QStringLiteral("krc"), kKrcFilter);
    if (!chosen || chosen->isEmpty()) return;
    ui->edtConfigPath->setText(*chosen);
    // Loading goes through the button's own handler, so a picked file gets the same existence
    // check as a typed one.
    btnLoadConfigClick();
}
