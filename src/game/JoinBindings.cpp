// Notices from other users: game invitations and the player profile lookup; creates the player
// information dialog.
#include "app/Main.h"

#include "chat/ChatText.h"
#include "chat/IgnoreList.h"
#include "game/JoinDecision.h"
#include "game/PlayerLookup.h"
#include "game/PlayerLookupDialog.h"
#include "getwad/GetWadBinding.h"
#include "irc/Vortex.h"
#include "lobby/PeerMessages.h"
#include "platform/Dialogs.h"
#include "platform/GameFolder.h"
#include "platform/GameLauncher.h"
#include "platform/TextBytes.h"
#include "ui_Main.h"

#include <QApplication>
#include <QPointer>
#include <set>

namespace {

// Qt breaks lines of a box only at line feeds.
QString BoxText(const std::string& peerText)
{
    return FromWire(peerText).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace

// The dialog is created before the notice handler is set, because ShowPlayerInfo calls it through
// frmPlayerLookup.
void TfrmMain::bindJoinEvents()
{
    frmPlayerLookup = new TfrmPlayerLookup(state_.PlayerLookupInfo, *deps_.dialogs, this);
    // Both alerts are replaceable function objects, and JoinGame tests each for being set before
    // it calls it.
    AlertWindow = [](QWidget* window, int msec) { QApplication::alert(window, msec); };
    AlertBeep = [] { QApplication::beep(); };
    sckIRC.OnMessageNotice = [this](TVortex& Sender, const std::string& NickName,
                                    const std::string& Content) {
        sckIRCMessageNotice(Sender, NickName, Content);
    };
    // One launcher starts hosted and joined games alike; whoever binds first reports its early exits.
    if (deps_.launcher != nullptr && !deps_.launcher->onEarlyExit) {
        // The launcher keeps this callback and may outlive the form. A QPointer turns null when
        // the form is destroyed, so a late report is then dropped.
        QPointer<TfrmMain> self(this);
        deps_.launcher->onEarlyExit = [self](const QString& report) {
            if (self) self->dialogs()->error(self, report);
        };
    }
    on(ui->Lookup1, &QAction::triggered, &TfrmMain::Lookup1Click);
    on(LookupPlayer1, &QAction::triggered, &TfrmMain::Lookup1Click);
}

void TfrmMain::sckIRCMessageNotice(TVortex&, const std::string& NickName, const std::string& Content)
{
    // Both tests come before the text is looked at, so a notice from an ignored user opens no box
    // and gets no reply.
    if (!sckIRC.IsConnected()) return;
    if (IsIgnored(state_.IgnoreList, NickName)) return;
    // An error escaping a component event would end the connection; a failed join must not.
    try {
        if (Content.starts_with(TokGameRequest)) {
            JoinGame(NickName, Content);
        } else if (Content.starts_with(TokInfoLookup)) {
            ShowPlayerInfo(Content);
        } else if (Content.starts_with(TokInfoRequest)) {
            AnswerPlayerInfo(NickName);
        }
    } catch (const std::exception& e) {
        deps_.dialogs->error(this, FromWire(e.what()));
    }
}

// Runs one invitation from the question to the started game. It returns only when the user
// declines, the join is refused, a download brings nothing or the game has been handed over.
void TfrmMain::JoinGame(const std::string& NickName, const std::string& Content)
{
    if (ui->chkFlashOnGame->isChecked() && AlertWindow) AlertWindow(window(), 5 * 500);
    if (ui->chkBeepOnGame->isChecked() && AlertBeep) AlertBeep();

    TGameInfo request;
    DecodeGameRequest(Content, request);
    // Each invitation keeps its own request: another one may be asked while this box is open.
    if (!deps_.dialogs->askYesNo(this, QString(), BoxText(JoinQuestionText(NickName, request)),
                                 Dialogs::Icon::Information))
        return;

    JoinSetup setup;
    // Copied after the user has said yes, so a setting changed while the question was open still
    // counts. The loop below keeps this one copy, even across a GetWAD run.
    setup.Config = state_.ProgConfig;
    for (int i = 0; i < ui->lstPWADSearch->count(); ++i)
        setup.PWADDirs.push_back(ToBytes(ui->lstPWADSearch->item(i)->text()));
    setup.RecordDemo = ui->chkClientRecordDemo->isChecked();
    setup.DemoFileName = DemoFilePath(ToBytes(ui->lbledtClientDemoFilename->text()),
                                      GameFolderTakesFiles(FromBytes(state_.ProgConfig.ChocDoomPath)),
                                      ToBytes(settingsFolder()));
    setup.Doom191Demo = ui->chkDoom191demo->isChecked();

    std::set<std::size_t> fetched;
    // Each pass decides afresh with the PWADs fetched so far. With PWADs 0 and 1 both missing, the
    // first pass asks for 0, the second for 1 and the third can give the command. The loop ends
    // because DecideJoin refuses, rather than asks again, when a fetched index is still missing.
    while (true) {
        const JoinDecision decision = DecideJoin(request, setup, fetched);
        if (const auto* refusal = std::get_if<JoinRefusal>(&decision)) {
            deps_.dialogs->error(this, BoxText(refusal->text));
            return;
        }
        if (const auto* missing = std::get_if<JoinAskGetWad>(&decision)) {
            const QString question = QStringLiteral("You do not have ") + FromWire(missing->fileName) +
                                     QStringLiteral(", Would you like GETWAD to search for it?");
            if (!deps_.dialogs->askYesNo(this, QString(), question, Dialogs::Icon::Error)) return;
            const int saved = deps_.getWad->fetch(this, missing->fileName, missing->directory,
                                                  std::string(ProgName) + ".ini", std::string(GetWADSection));
            // With nothing saved, another pass would only ask the same question again.
            if (saved == 0) return;
            fetched.insert(missing->index);
            continue;
        }
        // The two other alternatives have returned or continued above, so the variant must hold a
        // command here. A new alternative of JoinDecision needs its own branch before this line,
        // or std::get throws.
        const auto& command = std::get<GameCommand>(decision);
        // A debug build shows the command line instead of starting the game. Both branches must
        // compile in either build, since this function is no template.
        if constexpr (DebugMode) {
            deps_.dialogs->message(this, FromBytes(CommandLineText(command.arguments)));
        } else {
            GameLaunch launch;
            launch.program = FromBytes(command.program);
            // Arguments stay separate list entries, so a path with spaces is not split here.
            for (const auto& argument : command.arguments)
                launch.arguments << FromBytes(argument);
            launch.workingDirectory = FromBytes(command.workingDirectory);
            deps_.launcher->start(launch);
        }
        // The next game must not overwrite this one's demo.
        ui->chkClientRecordDemo->setChecked(false);
        ui->lbledtClientDemoFilename->clear();
        return;
    }
}

// Rebuilds the profile from the current settings for each request, so a changed setting shows in
// the next reply.
void TfrmMain::AnswerPlayerInfo(const std::string& NickName)
{
    state_.OwnPlayerInfo = OwnPlayerInfoFrom(state_.ProgConfig);
    sckIRC.Notice(NickName, EncodePlayerInfo(state_.OwnPlayerInfo));
}

void TfrmMain::ShowPlayerInfo(const std::string& Content)
{
    // Decoded into a fresh record and then assigned whole, so nothing of the previously shown
    // player is left in fields this reply does not fill.
    TPlayerInfo reply;
    DecodePlayerInfo(Content, reply);
    state_.PlayerLookupInfo = reply;
    frmPlayerLookup->ShowProfile();
}

// Only sends the request. The answer arrives later as a notice of its own, which
// sckIRCMessageNotice passes to ShowPlayerInfo.
void TfrmMain::Lookup1Click()
{
    // The row is -1 while no client is selected, and currentItem() would then be null.
    if (ui->lstKRClients->currentRow() < 0 || !sckIRC.IsConnected()) return;
    const QString nick = StripNickPrefix(ui->lstKRClients->currentItem()->text());
    sckIRC.Notice(ToWire(nick), std::string(TokInfoRequest));
}
