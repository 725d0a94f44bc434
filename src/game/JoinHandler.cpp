#include "game/JoinHandler.h"

#include "game/GameLaunch.h"
#include "game/JoinDecision.h"
#include "game/PlayerLookup.h"
#include "game/PlayerLookupDialog.h"
#include "getwad/GetWadBinding.h"
#include "lobby/PeerMessages.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/GameLauncher.h"
#include "platform/HandlerGuard.h"
#include "platform/TextBytes.h"
#include "session/IgnoreList.h"
#include "session/LobbyRoster.h"
#include "session/LobbySession.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <set>

namespace {

// Qt breaks lines of a box only at line feeds.
QString BoxText(const std::string& peerText)
{
    return FromWire(peerText).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace

TJoinHandler::TJoinHandler(JoinView view, TLobbySession& session, const LobbyRoster& roster, Dialogs& dialogs,
                           GameLauncher& launcher, GetWadBinding& getWad, QObject* parent)
    : QObject(parent), view_(view), session_(session), roster_(roster), dialogs_(dialogs),
      launcher_(launcher), getWad_(getWad)
{
    frmPlayerLookup = new TfrmPlayerLookup(session_.state().PlayerLookupInfo, dialogs_, view_.window);
    AlertWindow = [](QWidget* window, int msec) { QApplication::alert(window, msec); };
    AlertBeep = [] { QApplication::beep(); };
    THandlerGuard& g = session_.guard();
    g.on(&session_, &TLobbySession::MessageNotice, this, &TJoinHandler::sckIRCMessageNotice);
    g.on(view_.Lookup1, &QAction::triggered, this, &TJoinHandler::Lookup1Click);
    g.on(view_.LookupPlayer1, &QAction::triggered, this, &TJoinHandler::Lookup1Click);
}

void TJoinHandler::sckIRCMessageNotice(const std::string& NickName, const std::string& Content)
{
    if (!session_.irc().IsConnected()) return;
    if (IsIgnored(session_.state().IgnoreList, NickName)) return;
    if (Content.starts_with(TokGameRequest)) {
        JoinGame(NickName, Content);
    } else if (Content.starts_with(TokInfoLookup)) {
        ShowPlayerInfo(Content);
    } else if (Content.starts_with(TokInfoRequest)) {
        AnswerPlayerInfo(NickName);
    }
}

void TJoinHandler::JoinGame(const std::string& NickName, const std::string& Content)
{
    if (view_.chkFlashOnGame->isChecked() && AlertWindow) AlertWindow(view_.window->window(), 5 * 500);
    if (view_.chkBeepOnGame->isChecked() && AlertBeep) AlertBeep();

    TGameInfo request;
    DecodeGameRequest(Content, request);
    // Each invitation keeps its own request: another one may be asked while this box is open.
    if (!dialogs_.askYesNo(view_.window, QString(), BoxText(JoinQuestionText(NickName, request)),
                           Dialogs::Icon::Information))
        return;

    const TGlobalState& state = session_.state();
    JoinSetup setup;
    setup.Config = state.ProgConfig;
    for (int i = 0; i < view_.lstPWADSearch->count(); ++i)
        setup.PWADDirs.push_back(ToBytes(view_.lstPWADSearch->item(i)->text()));
    setup.RecordDemo = view_.chkClientRecordDemo->isChecked();
    setup.DemoFileName = DemoFilePath(ToBytes(view_.lbledtClientDemoFilename->text()),
                                      GameFolderTakesFiles(FromBytes(state.ProgConfig.ChocDoomPath)),
                                      ToBytes(session_.settingsFolder()));
    setup.Doom191Demo = view_.chkDoom191demo->isChecked();

    std::set<std::size_t> fetched;
    while (true) {
        const JoinDecision decision = DecideJoin(request, setup, fetched);
        if (const auto* refusal = std::get_if<JoinRefusal>(&decision)) {
            dialogs_.error(view_.window, BoxText(refusal->text));
            return;
        }
        if (const auto* missing = std::get_if<JoinAskGetWad>(&decision)) {
            const QString question = QStringLiteral("You do not have ") + FromWire(missing->fileName) +
                                     QStringLiteral(", Would you like GETWAD to search for it?");
            if (!dialogs_.askYesNo(view_.window, QString(), question, Dialogs::Icon::Error)) return;
            const int saved = getWad_.fetch(view_.window, missing->fileName, missing->directory,
                                            session_.getWadSettingsFile(), std::string(GetWADSection));
            if (saved == 0) return;
            fetched.insert(missing->index);
            continue;
        }
        const auto& command = std::get<GameCommand>(decision);
        if constexpr (DebugMode)
            dialogs_.message(view_.window, FromBytes(CommandLineText(command.arguments)));
        else
            launcher_.start(ToGameLaunch(command));
        // The next game must not overwrite this one's demo.
        view_.chkClientRecordDemo->setChecked(false);
        view_.lbledtClientDemoFilename->clear();
        return;
    }
}

void TJoinHandler::AnswerPlayerInfo(const std::string& NickName)
{
    TGlobalState& state = session_.state();
    state.OwnPlayerInfo = OwnPlayerInfoFrom(state.ProgConfig);
    session_.irc().Notice(NickName, EncodePlayerInfo(state.OwnPlayerInfo));
}

void TJoinHandler::ShowPlayerInfo(const std::string& Content)
{
    TPlayerInfo reply;
    DecodePlayerInfo(Content, reply);
    session_.state().PlayerLookupInfo = reply;
    frmPlayerLookup->ShowProfile();
}

void TJoinHandler::Lookup1Click()
{
    const std::string nick = roster_.currentClient();
    if (nick.empty() || !session_.irc().IsConnected()) return;
    session_.irc().Notice(nick, std::string(TokInfoRequest));
}
