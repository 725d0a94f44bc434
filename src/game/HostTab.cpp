// The Host Game tab's handlers.
#include "game/HostTab.h"

#include "game/CommandLine.h"
#include "game/GameLaunch.h"
#include "game/GameLog.h"
#include "game/HostAddress.h"
#include "game/HostPlan.h"
#include "game/InvitationQueue.h"
#include "game/Krc.h"
#include "game/OpenGameHosting.h"
#include "game/PlayerName.h"
#include "game/ReplyTarget.h"
#include "lobby/PeerMessages.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/GameLauncher.h"
#include "platform/HandlerGuard.h"
#include "platform/KeyDown.h"
#include "platform/PrivateProfile.h"
#include "platform/RadioGroup.h"
#include "platform/ShortPath.h"
#include "platform/TextBytes.h"
#include "portmap/PortMapper.h"
#include "session/IgnoreList.h"
#include "session/LobbyRoster.h"
#include "session/LobbySession.h"
#include "session/UnsentLines.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkInterface>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

constexpr int kTypedAddressLength = 15;
// How long the same router advice is not told again.
constexpr std::chrono::minutes kSameAdviceQuiet{2};
const QString kPwadFilter = QStringLiteral("WAD Files (*.wad)|*.wad|All Files (*.*)|*.*");
const QString kKrcFilter = QStringLiteral("Kestrune Server Configuration (*.krc)|*.krc|All Files (*.*)|*.*");

QString DoesNotExist(const QString& path)
{
    return QStringLiteral("File: %1 does not exist").arg(path);
}

bool IsFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// A list entry is a full path: the game runs in ChocDoomPath, where a relative one names nothing. It
// is shown and sent to the game with the system's separators.
QString PwadEntry(const QString& typed)
{
    return QDir::toNativeSeparators(FromBytes(ShortPath(ToBytes(QFileInfo(typed).absoluteFilePath()))));
}

// The address field takes 15 typed characters, but what the program puts there (the Get Addr reply, a
// loaded file) is kept whole; QLineEdit's maximum would cut it.
void SetAddressText(QLineEdit& field, const QString& text)
{
    field.setMaxLength(std::max<int>(kTypedAddressLength, static_cast<int>(text.size())));
    field.setText(text);
}

// The computer's IPv4 addresses on interfaces that are up, loopback left out.
std::vector<std::string> InterfaceAddresses()
{
    std::vector<std::string> out;
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        const auto flags = nif.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : nif.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                out.push_back(entry.ip().toString().toStdString());
    }
    return out;
}

QString AnswerLine(const QString& nick, const TGameAnswer& answer)
{
    const QString file = PeerText(answer.File);
    switch (answer.Kind) {
    case TGameAnswerKind::Joined:
        return QStringLiteral("*** %1 accepted the invitation and is joining the game.").arg(nick);
    case TGameAnswerKind::Declined:
        return QStringLiteral("*** %1 declined the invitation.").arg(nick);
    case TGameAnswerKind::Missing:
        return QStringLiteral("*** %1 cannot join: %2 is missing there.").arg(nick, file);
    case TGameAnswerKind::Checksum:
        return QStringLiteral("*** %1 cannot join: the checksum of %2 there differs from yours.")
            .arg(nick, file);
    case TGameAnswerKind::FetchFailed:
        return QStringLiteral("*** %1 cannot join: %2 could not be downloaded there.").arg(nick, file);
    case TGameAnswerKind::Refused:
        return QStringLiteral("*** %1 cannot join the game.").arg(nick);
    case TGameAnswerKind::Unknown:
        break;
    }
    return {};
}

QListWidgetItem* SelectedItem(const QListWidget& list)
{
    const auto selected = list.selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

} // namespace

THostTab::THostTab(HostView view, TLobbySession& session, LobbyRoster& roster, Dialogs& dialogs,
                   GameLauncher& launcher, PortMapper* portMapper, QObject* parent)
    : QObject(parent), view_(view), session_(session), roster_(roster), dialogs_(dialogs),
      launcher_(launcher), portMapper_(portMapper)
{
    LocalAddresses = InterfaceAddresses;
    NewGameId = [] {
        std::mt19937 random{std::random_device{}()};
        char id[8];
        std::snprintf(id, sizeof id, "%06x", static_cast<unsigned>(random() & 0xffffff));
        return std::string(id);
    };
    answerTimer_.setSingleShot(true);
    showGames();
    mapHint_ = view_.edtMapName->toolTip();
    view_.edtFragLimit->setEnabled(false);
    view_.edtFragLimit->setToolTip(QString::fromUtf8(kNoFragLimit));
    hosting_ = std::make_unique<TOpenGameHosting>(session_, roster_);
    bind();
    checkLimitFields();
}

// The Game list offers the table's games, each item saying how its maps are numbered.
void THostTab::showGames()
{
    for (std::size_t i = 0; i < Games.size(); ++i) {
        QAbstractButton* item = view_.grpGameGroup->button(static_cast<int>(i));
        if (item == nullptr) continue;
        const TGame& game = Games[i];
        item->setText(FromBytes(std::string(game.Title)));
        const QString file = FromBytes(std::string(game.IWAD));
        item->setToolTip(
            HasEpisodes(game)
                ? QStringLiteral("%1: Map # is the episode (1 to %2) and the map (1 to %3), as in "
                                 "\"1 5\"")
                      .arg(file)
                      .arg(EpisodeCount(game))
                      .arg(kMapsPerEpisode)
                : QStringLiteral("%1: Map # is a number from 1 to %2, as in 07")
                      .arg(file)
                      .arg(kCommercialMaps));
    }
}

THostTab::~THostTab() = default;

void THostTab::bind()
{
    THandlerGuard& g = session_.guard();
    g.on(view_.btnStart, &QPushButton::clicked, this, &THostTab::btnStartClick);
    g.on(view_.btnAddPWAD, &QPushButton::clicked, this, &THostTab::btnAddPWADClick);
    g.on(view_.btnRepPWAD, &QPushButton::clicked, this, &THostTab::btnRepPWADClick);
    g.on(view_.btnDelPWAD, &QPushButton::clicked, this, &THostTab::btnDelPWADClick);
    g.on(view_.btnPWADBrowse, &QPushButton::clicked, this, &THostTab::btnPWADBrowseClick);
    g.on(view_.lstPWADs, &QListWidget::clicked, this, &THostTab::lstPWADsClick);
    g.on(view_.btnGetIP, &QPushButton::clicked, this, &THostTab::btnGetIPClick);
    g.on(view_.btnSaveConfig, &QPushButton::clicked, this, &THostTab::btnSaveConfigClick);
    g.on(view_.btnLoadConfig, &QPushButton::clicked, this, &THostTab::btnLoadConfigClick);
    g.on(view_.btnConfigBrowse, &QPushButton::clicked, this, &THostTab::btnConfigBrowseClick);
    g.on(view_.grpGameGroup, &QButtonGroup::idClicked, this, [this] { gameChosen_ = true; });
    // A limit is checked as it is typed, and again when the game or its type changes what it means.
    for (QLineEdit* field : {view_.edtMapName, view_.edtTimeLimit})
        g.on(field, &QLineEdit::textChanged, this, &THostTab::checkLimitFields);
    for (QButtonGroup* group : {view_.grpGameGroup, view_.grpGameTypeGroup})
        g.on(group, &QButtonGroup::idToggled, this, &THostTab::checkLimitFields);
    g.on(view_.pcMain, &QTabWidget::currentChanged, this, [this] {
        if (view_.pcMain->currentWidget() == view_.tabStart) tabStartShow();
    });

    // "&Start Game" is the window's default button: Enter on any control of the tab that is not a
    // button (a field, a box, a radio item, the PWAD list) starts the game.
    view_.btnStart->setDefault(true);
    QList<QWidget*> controls;
    for (QWidget* w : view_.tabStart->findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) ||
            qobject_cast<QListWidget*>(w))
            controls << w;
    for (QWidget* control : controls)
        OnKeyDown(control, g, [this](int key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_Return || key == Qt::Key_Enter) btnStartClick();
        });

    g.on(&session_, &TLobbySession::ServerQuote, this, &THostTab::sckIRCServerQuote);
    g.on(&session_, &TLobbySession::SocketConnect, this, [this] { userhost_.answered(); });
    g.on(&session_, &TLobbySession::MessageNotice, this, &THostTab::sckIRCMessageNotice);
    g.on(&session_, &TLobbySession::NotSent, this, &THostTab::sckIRCNotSent);
    g.on(&session_, &TLobbySession::UserNickChange, this, &THostTab::sckIRCUserNickChange);
    g.on(&session_, &TLobbySession::UserQuit, this, &THostTab::sckIRCUserQuit);
    g.on(&session_, &TLobbySession::UserPart, this, &THostTab::sckIRCUserPart);
    g.on(&session_, &TLobbySession::UserKick, this, &THostTab::sckIRCUserKick);
    g.on(&answerTimer_, &QTimer::timeout, this, &THostTab::answersTimedOut);
    g.on(hosting_.get(), &TOpenGameHosting::seatGiven, this, &THostTab::awaitAnswer);
    g.on(view_.chkOpenGame, &QCheckBox::toggled, this, &THostTab::chkOpenGameClick);
    chkOpenGameClick();
    if (portMapper_) {
        g.on(portMapper_, &PortMapper::mapped, this, &THostTab::portMapped);
        g.on(portMapper_, &PortMapper::failed, this, &THostTab::portNotMapped);
        g.on(portMapper_, &PortMapper::lost, this, &THostTab::portNotMapped);
    }
}

bool THostTab::mappingWanted() const
{
    return portMapper_ && session_.settings().MapGamePort;
}

void THostTab::portMapped(const PortMapInfo& info)
{
    // Only a public outside address is ever mapped.
    const std::string outside = ToBytes(info.externalAddress);
    routerAddress_ = outside;
    if (!fillAddressOnMapping_) return;
    fillAddressOnMapping_ = false;
    if (outside.empty()) return;
    SetAddressText(*view_.edtIPAddr, FromBytes(outside));
    roster_.AddDisplayLine(QStringLiteral("*** Your router forwards UDP port %1 to this computer (%2): the "
                                          "address field holds its outside address, %3.")
                               .arg(info.port)
                               .arg(info.via, info.externalAddress));
}

void THostTab::portNotMapped(const PortMapProblem& problem)
{
    routerAddress_.clear();
    fillAddressOnMapping_ = false;
    // The one line that tells the host what to forward by hand; Get Addr and then Start ask the router
    // in turn, and the same advice a moment after the first would only push the chat up.
    const QString text = QStringLiteral("*** ") + problem.text();
    const VortexClock::time_point now = session_.irc().Clock();
    if (text == lastAdvice_ && now - lastAdviceAt_ < kSameAdviceQuiet) return;
    lastAdvice_ = text;
    lastAdviceAt_ = now;
    roster_.AddDisplayLine(text);
}

void THostTab::chkOpenGameClick()
{
    view_.spnPlayersWanted->setEnabled(view_.chkOpenGame->isChecked());
}

void THostTab::hostedGameEnded()
{
    qCDebug(lcGame) << "the hosted game ended";
    hosting_->gameEnded();
    gameRunning_ = false;
    if (portMapper_) portMapper_->unmap();
    routerAddress_.clear();
}

HostTabValues THostTab::hostTabFromControls() const
{
    HostTabValues v;
    v.ipAddr = ToBytes(view_.edtIPAddr->text());
    v.portNum = ToBytes(view_.edtPortNum->text());
    v.mapName = ToBytes(view_.edtMapName->text());
    v.fragLimit = ToBytes(view_.edtFragLimit->text());
    v.timeLimit = ToBytes(view_.edtTimeLimit->text());
    v.gameMode = ItemIndex(*view_.grpGameModeGroup);
    v.gameType = ItemIndex(*view_.grpGameTypeGroup);
    v.skill = ItemIndex(*view_.grpSkillGroup);
    v.game = ItemIndex(*view_.grpGameGroup);
    v.dupAmount = ItemIndex(*view_.grpDupAmountGroup);
    v.noMonsters = view_.chkNoMonsters->isChecked();
    v.itemRespawn = view_.chkItemRespawn->isChecked();
    v.extraTic = view_.chkExtraTic->isChecked();
    v.dedicated = view_.chkDedicated->isChecked();
    v.oldsync = view_.chkOldsync->isChecked();
    v.commandLine = ToBytes(view_.edtCommandLine->text());
    v.openGame = view_.chkOpenGame->isChecked();
    v.playersWanted = view_.spnPlayersWanted->value();
    for (int i = 0; i < view_.lstPWADs->count(); ++i)
        v.pwads.push_back(ToBytes(view_.lstPWADs->item(i)->text()));
    return v;
}

void THostTab::gamesPresent(const std::vector<bool>& present)
{
    // Ultimate Doom first in the list is no reason to offer it where only Freedoom is installed: Start
    // would only say the IWAD is missing.
    if (gameChosen_) return;
    const int current = ItemIndex(*view_.grpGameGroup);
    if (current >= 0 && std::size_t(current) < present.size() && present[std::size_t(current)]) return;
    const auto first = std::find(present.begin(), present.end(), true);
    if (first != present.end()) SetItemIndex(*view_.grpGameGroup, int(first - present.begin()));
}

void THostTab::applyHostTab(const HostTabValues& v)
{
    gameChosen_ = true;
    SetAddressText(*view_.edtIPAddr, FromBytes(v.ipAddr));
    view_.edtPortNum->setText(FromBytes(v.portNum));
    view_.edtMapName->setText(FromBytes(v.mapName));
    view_.edtFragLimit->setText(FromBytes(v.fragLimit));
    view_.edtTimeLimit->setText(FromBytes(v.timeLimit));
    view_.chkNoMonsters->setChecked(v.noMonsters);
    view_.chkItemRespawn->setChecked(v.itemRespawn);
    SetItemIndex(*view_.grpGameModeGroup, v.gameMode);
    SetItemIndex(*view_.grpGameTypeGroup, v.gameType);
    SetItemIndex(*view_.grpSkillGroup, v.skill);
    SetItemIndex(*view_.grpGameGroup, v.game);
    view_.chkDedicated->setChecked(v.dedicated);
    view_.chkExtraTic->setChecked(v.extraTic);
    view_.chkOldsync->setChecked(v.oldsync);
    SetItemIndex(*view_.grpDupAmountGroup, v.dupAmount);
    view_.edtCommandLine->setText(FromBytes(v.commandLine));
    view_.chkOpenGame->setChecked(v.openGame);
    view_.spnPlayersWanted->setValue(v.playersWanted);
    view_.lstPWADs->clear();
    for (const auto& entry : v.pwads)
        view_.lstPWADs->addItem(FromBytes(entry));
}

namespace {

// A field marked while what it holds is no value the game takes; its hint then says why.
void MarkField(QLineEdit& field, const std::optional<std::string>& problem, const QString& hint)
{
    QPalette palette;
    if (problem) palette.setColor(QPalette::Base, QColor(255, 210, 210));
    field.setPalette(palette);
    const QString why = problem ? FromBytes(*problem) : hint;
    field.setToolTip(why);
    field.setAccessibleDescription(problem ? why : QString());
}

} // namespace

void THostTab::checkLimitFields()
{
    const HostTabValues now = hostTabFromControls();
    HostTabValues map;
    map.game = now.game;
    map.mapName = now.mapName;
    MarkField(*view_.edtMapName, CheckLimits(map), mapHint_);

    // Chocolate Doom keeps a time limit in a Deathmatch game alone.
    const bool deathmatch = now.gameType == kDeathmatch;
    view_.edtTimeLimit->setEnabled(deathmatch);
    HostTabValues time;
    time.gameType = kDeathmatch;
    time.mapName = "0";
    time.timeLimit = now.timeLimit;
    MarkField(*view_.edtTimeLimit, deathmatch ? CheckLimits(time) : std::nullopt,
              QString::fromUtf8(deathmatch ? kTimeLimitHint : kTimeLimitDeathmatchOnly));
}

HostSetup THostTab::hostSetupFromControls() const
{
    HostSetup setup;
    setup.tab = hostTabFromControls();
    // A field the game cannot use is off, and so is its value.
    if (!view_.edtFragLimit->isEnabled()) setup.tab.fragLimit = "0";
    if (!view_.edtTimeLimit->isEnabled()) setup.tab.timeLimit = "0";
    const TSettings& settings = session_.settings();
    setup.recordDemo = settings.HostDemo.Record;
    setup.demoFileName = DemoFilePath(settings.HostDemo.FileName,
                                      GameFolderTakesFiles(FromBytes(settings.ProgConfig.ChocDoomPath)),
                                      ToBytes(session_.settingsFolder()));
    setup.doom191Demo = settings.UseDoom191Demo;
    setup.selectedClients = roster_.selectedClients();
    setup.nicknames = roster_.nicknames();
    return setup;
}

void THostTab::btnStartClick()
{
    HostContext context;
    context.connected = session_.irc().IsConnected();
    context.myNick = session_.irc().IrcOptions.MyNick;
    // Our prefix as the server relays our lines: from our own JOIN (kept by the chat tab), else from
    // our last USERHOST reply while it is still ours (same server, same nickname).
    if (const std::string userHost = roster_.ownUserHost(); !userHost.empty())
        context.ownPrefix = context.myNick + "!" + userHost;
    else if (hostOwnServer_ == session_.irc().GetCurrentServer() &&
             FromBytes(hostOwnPrefix_)
                 .startsWith(FromBytes(context.myNick) + QLatin1Char('!'), Qt::CaseInsensitive))
        context.ownPrefix = hostOwnPrefix_;
    context.config = session_.settings().ProgConfig;
    context.gameRunning = gameRunning_;

    const HostSetup setup = hostSetupFromControls();
    if (setup.tab.openGame && setup.tab.gameMode == kMultiplayer) context.openGameId = NewGameId();
    HostPlan plan = PlanHostGame(setup, context);
    if (plan.refusal) {
        qCDebug(lcGame).noquote() << "not hosting:" << FromBytes(*plan.refusal);
        dialogs_.error(view_.window, FromBytes(*plan.refusal));
        return;
    }
    qCDebug(lcGame).noquote() << "hosting:" << plan.notices.size() << "invitations,"
                              << FromBytes(plan.game.program)
                              << FromBytes(CommandLineText(plan.game.arguments)) << "in"
                              << FromBytes(plan.game.workingDirectory);
    for (const auto& notice : plan.notices)
        session_.irc().Notice(notice.to, notice.text);
    // An open game may start with players nobody invited: who of the invited is coming tells nothing.
    if (!plan.notices.empty() || plan.advert)
        awaitAnswers(setup.selectedClients, !setup.tab.dedicated && !plan.advert);
    const bool multiplayer = setup.tab.gameMode == kMultiplayer;
    // The waiting screen shows the host's lobby nickname; a dedicated server has no player.
    if (multiplayer && !setup.tab.dedicated) {
        const ArgumentList name = LobbyNameArguments(session_.settingsFolder(),
                                                     FromBytes(context.config.ChocDoomPath), context.myNick);
        plan.game.arguments.insert(plan.game.arguments.end(), name.begin(), name.end());
    }
    // A game that cannot start at all is not reported; one that stops at once is, by the launcher.
    if (!DebugMode) {
        GameLaunch launch = ToGameLaunch(plan.game);
        const unsigned number = ++gameNumber_;
        QPointer<THostTab> self(this);
        launch.finished = [self, number] {
            if (self && self->gameNumber_ == number) self->hostedGameEnded();
        };
        // Players outside can reach the server only through a forwarded port; asked off the window's
        // thread, so Start does not wait for the router.
        // Anyone in the lobby may join an open game, from anywhere.
        if (multiplayer && mappingWanted() && (plan.advert || someoneMayBeOutside(setup.selectedClients)))
            portMapper_->map();
        // Set first: a launcher may report the end before start() returns.
        gameRunning_ = true;
        if (plan.advert)
            hosting_->open(*plan.advert, plan.request, plan.seat, !setup.tab.dedicated,
                           setup.selectedClients);
        if (!launcher_.start(launch) && gameNumber_ == number) hostedGameEnded();
    }
    resetHostDemoOptions();
}

// Players all on this computer or its network reach the game without the router: asking it would only
// end in advice to forward the port by hand, which nobody needs.
bool THostTab::someoneMayBeOutside(const std::vector<std::string>& players) const
{
    const std::string ownUserHost = roster_.ownUserHost();
    const auto at = ownUserHost.rfind('@');
    const std::string ownHost = at == std::string::npos ? std::string() : ownUserHost.substr(at + 1);
    return std::any_of(players.begin(), players.end(),
                       [&](const std::string& p) { return IsPlayerOutside(roster_.hostOf(p), ownHost); });
}

void THostTab::awaitAnswers(const std::vector<std::string>& players, bool gameWindow)
{
    // A new game's invitations replace what was awaited for the last one: late answers to that are
    // no longer of interest.
    awaiting_.clear();
    answers_ = {};
    answers_.gameWindow = gameWindow;
    for (const auto& p : players)
        awaiting_[NickKey(p)] = p;
    answerTimer_.start(answerTimeoutMs);
}

void THostTab::awaitAnswer(const std::string& player)
{
    awaiting_[NickKey(player)] = player;
    answerTimer_.start(answerTimeoutMs);
}

std::vector<std::string> THostTab::awaitedAnswers() const
{
    std::vector<std::string> out;
    for (const auto& [key, nick] : awaiting_)
        out.push_back(key);
    return out;
}

void THostTab::answersTimedOut()
{
    // An invitation still waiting for its turn (the server's pace) has not been read by anyone: its
    // player gets the whole time again once it has gone.
    const TVortex& irc = session_.irc();
    for (auto it = awaiting_.begin(); it != awaiting_.end();) {
        const std::string start = "NOTICE " + it->second + " :" + std::string(TokGameRequest);
        if (irc.IsWaiting([&](std::string_view line) { return line.starts_with(start); })) {
            ++it;
            continue;
        }
        // Older programs never answer.
        roster_.AddDisplayLine(
            QStringLiteral("*** %1 did not answer the invitation.").arg(PeerText(it->second)));
        it = awaiting_.erase(it);
    }
    if (!awaiting_.empty()) answerTimer_.start(answerTimeoutMs);
}

void THostTab::sckIRCUserNickChange(const std::string& Oldnick, const std::string& Newnick)
{
    // An invited player may change nickname before answering: the answer comes under the new one.
    auto it = awaiting_.find(NickKey(Oldnick));
    if (it == awaiting_.end()) return;
    awaiting_.erase(it);
    awaiting_[NickKey(Newnick)] = Newnick;
}

void THostTab::forgetInvitee(const std::string& nick)
{
    // Seen in another channel of ours, the nickname is still the player's.
    for (const auto& channel : session_.irc().Channels)
        if (channel->HasUser(nick)) return;
    if (awaiting_.erase(NickKey(nick)) == 0) return;
    // Gone without an answer: not coming.
    ++answers_.notComing;
    if (!awaiting_.empty()) return;
    answerTimer_.stop();
    tellWhoIsComing();
}

void THostTab::sckIRCUserQuit(const std::string& Nickname, const std::string&, const std::string&,
                              const std::string&)
{
    forgetInvitee(Nickname);
}

void THostTab::sckIRCUserPart(const std::string& Nickname, const std::string&, const std::string&,
                              const std::string&)
{
    forgetInvitee(Nickname);
}

void THostTab::sckIRCUserKick(const std::string& KickedUser, const std::string&, const std::string&,
                              const std::string&)
{
    forgetInvitee(KickedUser);
}

void THostTab::sckIRCNotSent(const std::string& Line)
{
    const TUnsentLine l = ReadUnsentLine(Line);
    if (l.command != "NOTICE" || !l.text.starts_with(TokGameRequest)) return;
    if (const auto it = awaiting_.find(NickKey(l.target)); it != awaiting_.end()) awaiting_.erase(it);
    if (awaiting_.empty()) answerTimer_.stop();
    roster_.AddDisplayLine(QStringLiteral("*** The invitation to %1 was not sent: the connection was lost.")
                               .arg(PeerText(l.target)));
}

void THostTab::sckIRCMessageNotice(const std::string& NickName, const std::string& Content)
{
    if (!Content.starts_with(TokGameAnswer)) return;
    if (!session_.irc().IsConnected() || IsIgnored(session_.state().IgnoreList, NickName)) return;
    // Only players we are waiting for are heard, each once: nobody else can write into the chat this
    // way.
    const auto it = awaiting_.find(NickKey(NickName));
    if (it == awaiting_.end()) return;
    const TGameAnswer answer = DecodeGameAnswer(Content);
    qCDebug(lcGame).noquote() << "answer from" << PeerText(NickName) << PeerText(Content);
    if (answer.Kind == TGameAnswerKind::Unknown) return;
    awaiting_.erase(it);
    if (awaiting_.empty()) answerTimer_.stop();
    roster_.AddDisplayLine(AnswerLine(PeerText(NickName), answer));
    ++(answer.Kind == TGameAnswerKind::Joined ? answers_.joined : answers_.notComing);
    if (awaiting_.empty()) tellWhoIsComing();
}

// The game starts by itself once everybody invited is in; with one who is not coming, it would wait in
// its window for ever without a word.
void THostTab::tellWhoIsComing()
{
    if (answers_.notComing == 0 || !answers_.gameWindow || !gameRunning_) return;
    roster_.AddDisplayLine(
        answers_.joined == 0
            ? QStringLiteral(
                  "*** Nobody invited is coming to the game: Esc in the game's window ends it, Space "
                  "starts it with those present.")
            : QStringLiteral(
                  "*** Not everybody invited is coming, so the game will not start by itself: Space "
                  "in the game's window starts it with those present, Esc ends it."));
}

void THostTab::resetHostDemoOptions()
{
    session_.changeSettings([](TSettings& s) { s.HostDemo = {}; });
}

void THostTab::btnAddPWADClick()
{
    const QString text = view_.edtPWADPath->text();
    const auto listed = [this](const QString& entry) {
        for (int i = 0; i < view_.lstPWADs->count(); ++i)
            if (view_.lstPWADs->item(i)->text().compare(entry, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    if (listed(text)) return;
    if (text.isEmpty()) return;
    if (!IsFile(text)) {
        dialogs_.error(view_.window, DoesNotExist(text));
        return;
    }
    // A long name typed again has the short entry of the first time: the game would load it twice.
    const QString shortPath = PwadEntry(text);
    if (!shortPath.isEmpty() && !listed(shortPath)) view_.lstPWADs->addItem(shortPath);
}

void THostTab::btnRepPWADClick()
{
    QListWidgetItem* item = SelectedItem(*view_.lstPWADs);
    const QString text = view_.edtPWADPath->text();
    if (!item || text.isEmpty()) return;
    if (!IsFile(text)) {
        dialogs_.error(view_.window, DoesNotExist(text));
        return;
    }
    const QString shortPath = PwadEntry(text);
    if (!shortPath.isEmpty()) item->setText(shortPath);
}

void THostTab::btnDelPWADClick()
{
    if (QListWidgetItem* item = SelectedItem(*view_.lstPWADs)) delete item;
}

void THostTab::lstPWADsClick()
{
    if (QListWidgetItem* item = SelectedItem(*view_.lstPWADs)) view_.edtPWADPath->setText(item->text());
}

void THostTab::btnPWADBrowseClick()
{
    const TStringList& folders = session_.settings().PWADDirectories;
    if (!folders.empty()) dlgPWADsInitialDir_ = FromBytes(folders.front());
    const auto file = dialogs_.openFile(view_.window, QStringLiteral("Select WAD File(s)"),
                                        dlgPWADsInitialDir_, kPwadFilter);
    if (file && !file->isEmpty()) view_.edtPWADPath->setText(*file);
}

void THostTab::tabStartShow()
{
    if (session_.settings().PWADDirectories.empty()) dlgPWADsInitialDir_.clear();
}

void THostTab::btnGetIPClick()
{
    // The selected players too (a server answers up to five names): where the server sees them tells
    // whether they are on our network or outside it.
    // The router's outside address, when it has one for us, is the address to give; asking for it
    // maps the port a little ahead of the game. Players all on our network need neither.
    const std::vector<std::string> players = roster_.selectedClients();
    const bool connected = session_.irc().IsConnected();
    std::optional<PortMapper::State> router;
    if (mappingWanted() && (players.empty() || someoneMayBeOutside(players))) {
        router = portMapper_->state();
        if (*router == PortMapper::State::Idle) portMapper_->map();
        // Once mapped, the reply below finds the address known already.
        fillAddressOnMapping_ = *router != PortMapper::State::Mapped;
        // Every click says what it does: an answer still awaited fills the field later by itself.
        if (*router == PortMapper::State::Mapping && connected)
            roster_.AddDisplayLine(QStringLiteral("*** Still waiting for the router to tell its outside "
                                                  "address; the address field is filled once it does."));
    }
    if (!connected) {
        if (router == PortMapper::State::Mapped && !routerAddress_.empty()) {
            SetAddressText(*view_.edtIPAddr, FromBytes(routerAddress_));
            roster_.AddDisplayLine(QStringLiteral("*** Not connected to the chat server: the address field "
                                                  "holds the router's outside address, %1.")
                                       .arg(FromBytes(routerAddress_)));
        } else if (router) {
            roster_.AddDisplayLine(QStringLiteral("*** Not connected to the chat server: only the router is "
                                                  "asked for its outside address; the address field is "
                                                  "filled once it answers."));
        } else {
            roster_.AddDisplayLine(QStringLiteral("*** Not connected: Get Addr asks the chat server where it "
                                                  "sees this computer; choose Connect from the Control menu "
                                                  "first."));
        }
        return;
    }
    const VortexClock::time_point now = session_.irc().Clock();
    if (userhost_.waiting(now)) return;
    std::string line = "USERHOST " + session_.irc().IrcOptions.MyNick;
    int more = 0;
    for (const auto& p : players) {
        if (more++ == 4) break;
        if (IsReplyTarget(p)) line += " " + p;
    }
    session_.irc().Quote(line);
    userhost_.asked(now);
}

void THostTab::sckIRCServerQuote(const std::string& Command)
{
    const TVortex& Sender = session_.irc();
    const auto entries = UserhostReplyEntries(Command);
    // Only the answer to our own question, while it is asked: a server can send a 302 at any time, and
    // what it says would go into the address that invited players are sent to.
    if (!entries || !userhost_.waiting(Sender.Clock())) return;
    userhost_.answered();
    if (!entries->empty()) {
        // Our own entry, or the only one there is: a reply to someone else's USERHOST still fills in.
        const auto own = std::find_if(entries->begin(), entries->end(), [&](const UserhostEntry& e) {
            return NickKey(e.nick) == NickKey(Sender.IrcOptions.MyNick);
        });
        const UserhostEntry& self = own != entries->end() ? *own : entries->front();
        std::vector<std::string> players;
        for (const auto& e : *entries)
            if (&e != &self) players.push_back(e.host);
        const AddressAdvice advice =
            ChooseGameAddress(self.host, players, routerAddress_,
                              LocalAddresses ? LocalAddresses() : std::vector<std::string>{});
        if (advice.address) SetAddressText(*view_.edtIPAddr, FromBytes(*advice.address));
        if (!advice.note.empty()) roster_.AddDisplayLine(PeerText(advice.note));
    }
    if (const std::string prefix = UserhostReplyPrefix(Command, Sender.IrcOptions.MyNick); !prefix.empty()) {
        hostOwnPrefix_ = prefix;
        hostOwnServer_ = Sender.GetCurrentServer();
    }
}

QString THostTab::krcPath(const QString& typed) const
{
    // A bare name means a file in the folder the dialogs start in, never the process's current folder.
    return QDir(session_.settingsFolder()).absoluteFilePath(typed);
}

void THostTab::btnSaveConfigClick()
{
    const QString folder = session_.settingsFolder() + QStringLiteral("host_configs");
    if (view_.edtConfigPath->text().isEmpty()) {
        if (auto chosen =
                dialogs_.saveFile(view_.window, QStringLiteral("Save Kestrune Server Configuration File"),
                                  folder, kKrcFilter)) {
            if (!chosen->isEmpty() && QFileInfo(*chosen).suffix().isEmpty())
                *chosen += QStringLiteral(".krc");
            view_.edtConfigPath->setText(*chosen);
        }
    }
    if (view_.edtConfigPath->text().isEmpty()) return;
    PrivateProfile file(ToBytes(krcPath(view_.edtConfigPath->text())));
    SaveKrc(file, hostTabFromControls());
}

void THostTab::btnLoadConfigClick()
{
    const QString typed = view_.edtConfigPath->text();
    if (typed.isEmpty()) return;
    const QString path = krcPath(typed);
    if (!IsFile(path)) {
        dialogs_.error(view_.window, DoesNotExist(typed));
        return;
    }
    applyHostTab(LoadKrc(PrivateProfile(ToBytes(path))));
}

void THostTab::btnConfigBrowseClick()
{
    const auto chosen =
        dialogs_.openFile(view_.window, QStringLiteral("Open Kestrune Server Configuration File"),
                          session_.settingsFolder() + QStringLiteral("krc"), kKrcFilter);
    if (!chosen || chosen->isEmpty()) return;
    view_.edtConfigPath->setText(*chosen);
    btnLoadConfigClick();
}
