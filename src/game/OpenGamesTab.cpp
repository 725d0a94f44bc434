/*
 * Runs the tab of open games. Lobby notices and the answers of game servers change list_, and each
 * change ends in changed(), which judges all games against the local files and hands the model new
 * rows; a proxy then sorts and hides them for the table. A one-second timer drops expired adverts
 * and, while the tab is on screen, queries the visible rows and searches the local network.
 * Joining takes one of two paths: a lobby row sends its host a seat request and waits for the
 * invitation, a network row asks its server once more and starts the game directly.
 */
#include "game/OpenGamesTab.h"

#include "base/AsciiCase.h"
#include "game/GameLaunch.h"
#include "game/GameLog.h"
#include "game/HostPlan.h"
#include "game/JoinDecision.h"
#include "game/JoinHandler.h"
#include "game/OpenGamesModel.h"
#include "game/PlayerName.h"
#include "game/ReplyTarget.h"
#include "lobby/OpenGameMessages.h"
#include "lobby/TokenList.h"
#include "platform/Dialogs.h"
#include "platform/GameLauncher.h"
#include "platform/HandlerGuard.h"
#include "platform/TextBytes.h"
#include "session/IgnoreList.h"
#include "session/LobbyRoster.h"
#include "session/LobbySession.h"
#include "session/UnsentLines.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using Clock = std::chrono::steady_clock;

// The filters of the tab, on the model's own roles.
class OpenGamesFilter : public QSortFilterProxyModel {
public:
    // The boxes are kept by reference and read whenever a row is filtered, so they must outlive
    // the filter.
    OpenGamesFilter(const QCheckBox& hideFullStarted, const QCheckBox& onlyPlayable, QObject* parent)
        : QSortFilterProxyModel(parent), hideFullStarted_(hideFullStarted), onlyPlayable_(onlyPlayable)
    {
    }
    // Ticking a box changes nothing in the model, so the proxy would not filter again by itself.
    // The call it needs is protected in Qt, hence this public way to it.
    void refilter() { invalidateRowsFilter(); }

protected:
    // Here row counts in the source model, not in the sorted table. Column 0 will do, as the model
    // answers both roles alike for every column.
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const QModelIndex at = sourceModel()->index(row, 0, parent);
        if (hideFullStarted_.isChecked() && at.data(OpenGamesModel::FullOrStartedRole).toBool()) return false;
        if (onlyPlayable_.isChecked() && !at.data(OpenGamesModel::PlayableRole).toBool()) return false;
        return true;
    }

private:
    const QCheckBox& hideFullStarted_;
    const QCheckBox& onlyPlayable_;
};

// Other, and any value the switch does not list, ends at the general sentence at the bottom.
QString SeatRefusalText(const QString& host, TSeatRefusal why)
{
    switch (why) {
    case TSeatRefusal::Full:
        return QStringLiteral("%1's game is full.").arg(host);
    case TSeatRefusal::Started:
        return QStringLiteral("%1's game has started: nobody can join it now.").arg(host);
    case TSeatRefusal::Closed:
        return QStringLiteral("%1's game is no longer open.").arg(host);
    case TSeatRefusal::UnknownGame:
        return QStringLiteral("%1 hosts no such game any more.").arg(host);
    case TSeatRefusal::Other:
        break;
    }
    return QStringLiteral("%1 has no seat for you.").arg(host);
}

} // namespace

TOpenGamesTab::TOpenGamesTab(OpenGamesView view, TLobbySession& session, LobbyRoster& roster,
                             Dialogs& dialogs, GameLauncher& launcher, TJoinHandler& join, QObject* parent)
    : QObject(parent), view_(view), session_(session), roster_(roster), dialogs_(dialogs),
      launcher_(launcher), join_(join), model_(new OpenGamesModel(this)),
      filter_(new OpenGamesFilter(*view.chkHideFullStarted, *view.chkOnlyPlayable, this))
{
    filter_->setSourceModel(model_);
    // Without the sort role the proxy would compare display texts, and "10" would come before "9".
    filter_->setSortRole(OpenGamesModel::SortRole);
    view_.tblOpenGames->setModel(filter_);
    view_.tblOpenGames->sortByColumn(OpenGamesModel::Ping, Qt::AscendingOrder);
    view_.tblOpenGames->verticalHeader()->hide();
    view_.tblOpenGames->horizontalHeader()->setStretchLastSection(true);
    view_.tblOpenGames->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view_.tblOpenGames->horizontalHeader()->setAccessibleName(QStringLiteral("Open games columns"));
    view_.tblOpenGames->verticalHeader()->setAccessibleName(QStringLiteral("Open games rows"));
    view_.tblOpenGames->setCornerButtonEnabled(false);
    // QTableView has no accessor for its corner button, so it is looked for among the child
    // widgets.
    for (QAbstractButton* corner : view_.tblOpenGames->findChildren<QAbstractButton*>())
        corner->setAccessibleName(QStringLiteral("Open games corner"));
    // A child of the viewport, so the hint lies where the rows would be. The layout below keeps it
    // centred as the table is resized.
    emptyHint_ = new QLabel(view_.tblOpenGames->viewport());
    emptyHint_->setObjectName(QStringLiteral("lblOpenGamesEmpty"));
    emptyHint_->setAlignment(Qt::AlignCenter);
    emptyHint_->setWordWrap(true);
    emptyHint_->setEnabled(false); // drawn grey, as a hint
    auto* layout = new QVBoxLayout(view_.tblOpenGames->viewport());
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(emptyHint_);
    // Comes after the hint is made, because handlers bound here call showEmptyHint, which uses the
    // label.
    bind();
    showEmptyHint();
}

// The first reason that holds gives the text: not in the lobby, then nothing listed, then
// everything filtered out. With none of them the label is hidden. It counts the rows of the model
// and the filter, so it has to run after they are updated.
void TOpenGamesTab::showEmptyHint()
{
    QString text;
    if (!session_.irc().InMainPhase() || session_.irc().Channels.Find(LobbyChannel) == nullptr)
        text = QStringLiteral("Not in the lobby: Control > Connect joins it, and the games open there are "
                              "listed here.");
    else if (model_->rowCount() == 0)
        text = QStringLiteral("No open games right now. A game hosted with \"Open to the lobby\" is listed "
                              "here as it opens; Refresh asks the lobby again.");
    else if (filter_->rowCount() == 0)
        text = QStringLiteral("Every listed game is hidden by the boxes above.");
    emptyHint_->setText(text);
    emptyHint_->setVisible(!text.isEmpty());
}

TOpenGamesTab::~TOpenGamesTab() = default;

// The handlers on list_ call changed() only when the list says it changed, so an event that
// touches no row costs no new judging of all rows.
void TOpenGamesTab::bind()
{
    THandlerGuard& g = session_.guard();
    g.on(view_.btnJoinGame, &QPushButton::clicked, this, &TOpenGamesTab::btnJoinGameClick);
    g.on(view_.btnRefreshGames, &QPushButton::clicked, this, &TOpenGamesTab::btnRefreshGamesClick);
    g.on(view_.tblOpenGames, &QTableView::doubleClicked, this, &TOpenGamesTab::tblOpenGamesDoubleClick);
    for (QCheckBox* box : {view_.chkHideFullStarted, view_.chkOnlyPlayable})
        g.on(box, &QCheckBox::toggled, this, [this] {
            // The constructor makes filter_ as an OpenGamesFilter, which is what lets this cast
            // hold.
            static_cast<OpenGamesFilter*>(filter_)->refilter();
            showEmptyHint();
        });
    // Coming to the tab ticks at once, so the first queries do not wait for the timer.
    g.on(view_.pcMain, &QTabWidget::currentChanged, this, [this] { tick(); });

    g.on(&session_, &TLobbySession::AfterJoined, this, &TOpenGamesTab::lobbyJoined);
    g.on(&session_, &TLobbySession::ChannelNotice, this, &TOpenGamesTab::channelNotice);
    g.on(&session_, &TLobbySession::MessageNotice, this, &TOpenGamesTab::privateNotice);
    g.on(&session_, &TLobbySession::NotSent, this, &TOpenGamesTab::sckIRCNotSent);
    // A quit names no channel and counts at once. The part and kick handlers below first check
    // that it was the lobby that was left.
    g.on(&session_, &TLobbySession::UserQuit, this, [this](const std::string& nick, auto&&...) {
        if (list_.hostLeft(nick)) changed();
    });
    g.on(&session_, &TLobbySession::UserPart, this,
         [this](const std::string& nick, const std::string&, const std::string& channel, const std::string&) {
             if (SameText(channel, LobbyChannel) && list_.hostLeft(nick)) changed();
         });
    g.on(&session_, &TLobbySession::UserKick, this,
         [this](const std::string& kicked, const std::string&, const std::string& channel,
                const std::string&) {
             if (SameText(channel, LobbyChannel) && list_.hostLeft(kicked)) changed();
         });
    g.on(&session_, &TLobbySession::UserNickChange, this,
         [this](const std::string& from, const std::string& to) {
             if (list_.renamed(from, to)) changed();
         });
    g.on(&session_, &TLobbySession::SocketDisconnect, this, [this] {
        // What the lobby told is of a lobby we are no longer in; the network's servers stay.
        list_.clearLobby();
        // The waiting time between two questions belongs to the old connection; after a new one
        // Refresh may ask straight away.
        lastAsked_.reset();
        changed();
    });
    g.on(&querier_, &TGameQuerier::probed, this, &TOpenGamesTab::probed);
    g.on(&querier_, &TGameQuerier::lanAnswered, this,
         [this](const QString& address, quint16 port, const TQueryReply& reply,
                std::chrono::microseconds ping) {
             // Our own lobby's games answer on the network too: the lobby's row says more.
             if (const auto id = OpenGameIdOf(reply.Description))
                 for (const OpenGame& game : list_.games())
                     if (!game.lan() && game.advert.Id == *id) return;
             if (list_.lanAnswered(ToBytes(address), port, reply, ping, Clock::now())) changed();
         });
    g.on(&querier_, &TGameQuerier::lanSearchEnded, this, [this](const std::vector<std::string>& keys) {
        if (list_.lanSearchEnded(keys)) changed();
    });
    g.on(&join_, &TJoinHandler::seatRefused, this, &TOpenGamesTab::seatRefused);
    g.on(&join_, &TJoinHandler::seatTaken, this,
         [this](const std::string& host) { note(QStringLiteral("Joined %1's game.").arg(PeerText(host))); });
    g.on(&tick_, &QTimer::timeout, this, &TOpenGamesTab::tick);
    // Whether rows are asked changes what an unanswered one means; the game's paths change the rest.
    g.on(&session_, &TLobbySession::settingsChanged, this, [this] {
        // Most changes (a keystroke in the quit message, a server added) touch nothing a row is judged by.
        const TSettings& now = session_.settings();
        // The tie holds references, so nothing is copied just to compare. A path or folder list
        // that matters to AssessOpenGame through localFiles must be named here, or changing it
        // would not judge the rows again.
        auto judgedBy = std::tie(now.ProgConfig.ChocDoomPath, now.ProgConfig.ChocDoomExe,
                                 now.ProgConfig.IWADPath, now.PWADDirectories, now.PingListedGames);
        // Before the first call judgedBy_ is empty, so the first signal always goes through.
        if (judgedBy_ && *judgedBy_ == judgedBy) return;
        judgedBy_ = judgedBy;
        changed();
    });
    tick_.start(1000);
}

bool TOpenGamesTab::pinging() const
{
    return session_.settings().PingListedGames;
}

// False also when we are not in the lobby ourselves, as there is no user list to look in then.
bool TOpenGamesTab::inLobby(const std::string& nick) const
{
    const TChannels* lobby = session_.irc().Channels.Find(LobbyChannel);
    return lobby != nullptr && lobby->HasUser(nick);
}

// Emitted for other channels too, which are passed over. The list starts empty, and the question
// sent at the end brings in adverts anew.
void TOpenGamesTab::lobbyJoined(const std::string& channel)
{
    if (!SameText(channel, LobbyChannel)) return;
    list_.clearLobby();
    changed();
    askLobby();
}

void TOpenGamesTab::askLobby()
{
    // Noted for the question at joining as well, so a Refresh right after it is answered with a
    // note instead of a second question.
    lastAsked_ = Clock::now();
    session_.sendAutomated(std::string(LobbyChannel), EncodeGameWho());
}

// Adverts and game ends both arrive as channel notices, told apart by their leading token; other
// notices are left alone. What an ignored user sends is dropped before it is decoded.
void TOpenGamesTab::channelNotice(const std::string& nick, const std::string&, const std::string& text)
{
    if (IsIgnored(session_.state().IgnoreList, nick)) return;
    if (text.starts_with(TokGameAdvert)) {
        advertHeard(nick, text);
    } else if (text.starts_with(TokGameEnd)) {
        // The sender's nickname is passed as the host, so a notice can end a game only under the
        // name it came from.
        if (const auto end = DecodeGameEnd(text); end && list_.ended(nick, end->Id)) changed();
    }
}

// Takes adverts alone; a game's end is read from the channel only.
void TOpenGamesTab::privateNotice(const std::string& nick, const std::string& text)
{
    if (IsIgnored(session_.state().IgnoreList, nick)) return;
    if (text.starts_with(TokGameAdvert)) advertHeard(nick, text);
}

void TOpenGamesTab::advertHeard(const std::string& nick, const std::string& text)
{
    // A game is listed while its host is in the lobby: its leaving then takes the row away.
    if (!inLobby(nick)) return;
    // An advert that cannot be decoded is dropped without a word, and an earlier row of that host
    // stays as it was.
    const auto advert = DecodeGameAdvert(text);
    if (!advert) return;
    qCDebug(lcGame).noquote() << "open game" << FromBytes(advert->Id) << "of" << PeerText(nick) << "at"
                              << PeerText(advert->HostAddr) << "seats" << advert->Joined << "of"
                              << advert->Wanted;
    if (list_.advertised(nick, *advert, Clock::now())) changed();
}

void TOpenGamesTab::probed(const std::string& key, const OpenGameProbe& probe)
{
    if (list_.probed(key, probe)) changed();
}

// The same text goes to the tab's note and to the roster's display, so it is also seen by a player
// who has left the tab.
void TOpenGamesTab::seatRefused(const std::string& host, const TGameNo& no)
{
    const QString text = SeatRefusalText(PeerText(host), no.Why);
    note(text);
    roster_.AddDisplayLine(QStringLiteral("*** ") + text);
}

// Gets the lines that could not be sent and picks out our own seat requests: a NOTICE whose text
// decodes as one. Anything else is not this tab's concern.
void TOpenGamesTab::sckIRCNotSent(const std::string& Line)
{
    const TUnsentLine line = ReadUnsentLine(Line);
    if (line.command != "NOTICE") return;
    const auto id = DecodeGameJoin(line.text);
    if (!id) return;
    // The request never left, so its invitation is no longer waited for.
    join_.forgetInvitation(line.target, *id);
    note(QStringLiteral("The seat request to %1 was not sent: the connection was lost. Join Game asks again.")
             .arg(PeerText(line.target)));
}

void TOpenGamesTab::note(const QString& text)
{
    view_.lblOpenGamesNote->setText(text);
}

void TOpenGamesTab::tick()
{
    const auto now = Clock::now();
    // Runs whether the tab is on screen or not, since rows must go in time in either case. Only
    // the queries below depend on the tab and the setting.
    if (list_.expire(now)) changed();
    const bool onScreen =
        view_.pcMain->currentWidget() == view_.tabOpenGames && view_.tabOpenGames->isVisible();
    if (!onScreen || !pinging()) return;
    // The first tick on screen searches at once, later ones when probeGap has passed since the
    // last search began.
    const bool search = !lastSearch_ || now - *lastSearch_ >= probeGap;
    probeVisibleRows(search);
}

// Asks only the rows in view, so a long list does not mean a query to every server in it. The
// caller decides whether the local network is searched too; a search still running is not started
// twice.
void TOpenGamesTab::probeVisibleRows(bool lanToo)
{
    const auto now = Clock::now();
    if (lanToo && !querier_.searching()) {
        lastSearch_ = now;
        querier_.searchLan();
    }
    QTableView& table = *view_.tblOpenGames;
    const int rows = filter_->rowCount();
    if (rows == 0) return;
    // rowAt gives -1 where there is no row. With 5 rows in a table tall enough for 20, the bottom
    // edge gives -1 and last becomes 4.
    int first = table.rowAt(0);
    int last = table.rowAt(table.viewport()->height() - 1);
    if (first < 0) first = 0;
    if (last < 0) last = rows - 1;
    for (int r = first; r <= last && r < rows; ++r) {
        // r is a place in the sorted and filtered table, so the game is found by its key. It is
        // taken from list_, which holds the latest probe.
        const std::string key = ToBytes(filter_->index(r, 0).data(OpenGamesModel::KeyRole).toString());
        const OpenGame* game = list_.find(key);
        // Passes over a row that is gone, one with nowhere to send a query, and one whose round is
        // still running.
        if (game == nullptr || game->port == 0 || game->address.empty() || querier_.probing(key)) continue;
        // Counted from the end of the row's last round, so the one-second tick does not ask the
        // same server every second.
        if (game->probe && now - game->probe->at < probeGap) continue;
        querier_.probe(key, FromBytes(game->address), game->port);
    }
}

// Does two separate things: asks the lobby, at most once in askGap, and queries servers if the
// setting allows. Out of the lobby only the second part is done.
void TOpenGamesTab::btnRefreshGamesClick()
{
    const auto now = Clock::now();
    if (session_.irc().IsConnected() && inLobby(session_.irc().IrcOptions.MyNick)) {
        if (!lastAsked_ || now - *lastAsked_ >= askGap) {
            askLobby();
            note(QStringLiteral("Asked the lobby for its open games."));
        } else {
            note(QStringLiteral(
                "The lobby was asked less than a minute ago; its adverts keep the list up to date."));
        }
    }
    // Does not wait for probeGap before searching the network again, though each row asked still
    // keeps its own gap.
    if (pinging()) probeVisibleRows(!querier_.searching());
}

void TOpenGamesTab::tblOpenGamesDoubleClick()
{
    btnJoinGameClick();
}

// Returns the key and not the index, because sorting, filtering or new rows can move a row at any
// time.
std::optional<std::string> TOpenGamesTab::selectedKey() const
{
    const auto selected = view_.tblOpenGames->selectionModel()
                              ? view_.tblOpenGames->selectionModel()->selectedRows()
                              : QModelIndexList{};
    if (selected.isEmpty()) return std::nullopt;
    return ToBytes(selected.first().data(OpenGamesModel::KeyRole).toString());
}

// Checks from the plainest obstacle to the least: no selection, started, not playable, host away.
// A full game is not stopped here: the host may have a seat again, and answers with a refusal if
// not.
void TOpenGamesTab::btnJoinGameClick()
{
    const auto key = selectedKey();
    if (!key) {
        note(QStringLiteral("Choose a game in the list first."));
        return;
    }
    const OpenGamesModel::Row* row = model_->rowOf(FromBytes(*key));
    // The row can have gone from the model since the key was read.
    if (row == nullptr) return;
    const OpenGame& game = row->game;
    const OpenGameAssessment& a = row->assessment;
    // Before the playable check, since playable() does not look at started.
    if (a.started) {
        dialogs_.error(view_.window, QStringLiteral("That game has started: nobody can join it now."));
        return;
    }
    // A missing PWAD or another version does not stop the join; the notes of the row tell of them.
    if (!a.playable()) {
        QStringList why;
        for (const auto& n : a.notes)
            why << PeerText(n);
        dialogs_.error(view_.window,
                       QStringLiteral("You cannot join that game from here:\n") + why.join('\n'));
        return;
    }
    if (game.lan()) {
        joinLan(game, a);
        return;
    }
    // The list may lag behind the lobby, so the host's presence is looked up again before a notice
    // goes to that nickname.
    if (!session_.irc().IsConnected() || !IsReplyTarget(game.host) || !inLobby(game.host)) {
        note(QStringLiteral("%1 is not in the lobby.").arg(PeerText(game.host)));
        return;
    }
    // Has to come before the notice, so that whatever answers the request finds it already
    // expected.
    join_.expectInvitation(game.host, game.advert.Id);
    session_.irc().Notice(game.host, EncodeGameJoin(game.advert.Id));
    const QString host = PeerText(game.host);
    note(QStringLiteral("Asked %1 for a seat: the game starts as soon as the invitation is here.").arg(host));
    // An older Kestrune never answers a seat request.
    const std::string hostNick = game.host, id = game.advert.Id;
    QPointer<TOpenGamesTab> self(this);
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(TJoinHandler::kSeatAnswerTime),
                       this, [self, hostNick, id, host] {
                           // Speaks up only if this very invitation is still expected, so a
                           // request already settled does not get its note overwritten.
                           if (self && self->join_.expectsInvitation(hostNick, id))
                               self->note(QStringLiteral("%1 did not answer the seat request.").arg(host));
                       });
}

// Needs no host to ask and no invitation: the command is built from the row's address and the IWAD
// the assessment found. The game is started from the callback at the end, after this method has
// returned.
void TOpenGamesTab::joinLan(const OpenGame& game, const OpenGameAssessment& assessment)
{
    const TprogConfig& config = session_.settings().ProgConfig;
    const std::string exe = JoinPath(config.ChocDoomPath, config.ChocDoomExe);
    if (!IsExistingFile(exe)) {
        dialogs_.error(view_.window, QStringLiteral("ChocDoom Executable File not found!"));
        return;
    }
    ArgumentList args{"-connect", game.address + ':' + std::to_string(game.port), "-iwad",
                      JoinPath(config.IWADPath, assessment.iwad.value_or(std::string()))};
    // The nickname in use on the lobby's connection goes first, and the one from the settings
    // stands in when that is empty.
    const ArgumentList name = LobbyNameArguments(
        session_.settingsFolder(), FromBytes(config.ChocDoomPath),
        session_.irc().IrcOptions.MyNick.empty() ? config.Nickname : session_.irc().IrcOptions.MyNick);
    args.insert(args.end(), name.begin(), name.end());
    const GameCommand command = ChocDoomCommand(config, std::move(args));
    // The row may be half a minute old: one more question before the game starts.
    querier_.probeOnce(
        FromBytes(game.address), game.port, 2, this, [this, command](const OpenGameProbe& probe) {
            session_.guard().run([&] {
                // Only an answer with another state stops the start. If no answer comes, the game
                // is started all the same.
                if (probe.reply && probe.reply->State != 0) {
                    dialogs_.error(view_.window,
                                   QStringLiteral("That game has started: nobody can join it now."));
                    return;
                }
                launcher_.start(ToGameLaunch(command));
                note(QStringLiteral("Joining the game on the local network."));
            });
        });
}

// Three results: none when there is no such file, an empty text when it cannot be read, else the
// checksum. A stored sum holds as long as the file's size and modification time are the same.
// changed() asks for the same files again for every game, so without this each change of the list
// would read whole IWADs and PWADs.
std::optional<std::string> TOpenGamesTab::cachedChecksum(const std::string& path)
{
    const QFileInfo info(FromBytes(path));
    if (!info.isFile()) return std::nullopt;
    const qint64 size = info.size();
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    const auto it = sums_.find(path);
    if (it != sums_.end() && it->second.size == size && it->second.modified == modified)
        return it->second.checksum;
    std::string sum;
    try {
        // A failure is not stored, so the next call tries the file again.
        sum = FileChecksum(path);
    } catch (const std::exception&) {
        return std::string(); // there, but unreadable: nothing is judged on it
    }
    sums_[path] = {size, modified, sum};
    return sum;
}

// Called at every judging, and returns at once while the path is the one last asked. The answer
// comes later, through the process's finished signal.
void TOpenGamesTab::learnOwnVersion()
{
    const TprogConfig& config = session_.settings().ProgConfig;
    const std::string exe = JoinPath(config.ChocDoomPath, config.ChocDoomExe);
    if (exe == versionOf_) return;
    // The old text belongs to another program. Until the new one answers it stays empty, and
    // AssessOpenGame compares no versions.
    ownVersion_.clear();
    // A game not there yet is asked once it is: the path is remembered only when asked.
    if (!IsExistingFile(exe)) {
        versionOf_.clear();
        return;
    }
    // Set before the process ends, so calls made in the meantime do not start a second one.
    versionOf_ = exe;
    // The game says its own name with -version and ends at once, touching nothing.
    auto* process = new QProcess(this);
    connect(process, &QProcess::finished, this, [this, process, exe](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        // The path may have changed while the process ran; a late answer of the former program is
        // then thrown away.
        if (exe != versionOf_ || status != QProcess::NormalExit || code != 0) return;
        const QString text =
            QString::fromLocal8Bit(process->readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
        // Only the first line counts, and trimming also takes off the carriage return that Windows
        // leaves at its end.
        ownVersion_ = ToBytes(text.trimmed());
        // The rows were judged without a version so far. This leads back to learnOwnVersion, which
        // returns early as the path is the same, so it does not go round in circles.
        session_.guard().run([this] { changed(); });
    });
    // A program that fails to start never emits finished, so the process object is deleted here in
    // that case.
    connect(process, &QProcess::errorOccurred, process, &QObject::deleteLater);
    process->start(FromBytes(exe), {QStringLiteral("-version")});
}

// The folders are copied into the callbacks, so these do not depend on the settings staying as
// they are. Two of them use this object's checksum store and must not outlive it.
LocalGameFiles TOpenGamesTab::localFiles()
{
    learnOwnVersion();
    const TprogConfig& config = session_.settings().ProgConfig;
    const TStringList& dirs = session_.settings().PWADDirectories;
    LocalGameFiles local;
    local.iwadChecksum = [this, folder = config.IWADPath](const std::string& iwad) {
        return cachedChecksum(JoinPath(folder, iwad));
    };
    local.pwadChecksum =
        [this, list = ListToText(dirs, ';')](const std::string& pwad) -> std::optional<std::string> {
        const std::string path = FindPWAD(pwad, list);
        // None, unlike an empty checksum, makes AssessOpenGame report that a download is needed.
        if (path.empty()) return std::nullopt;
        return cachedChecksum(path);
    };
    local.iwadFor = [folder = config.IWADPath](const TQueryReply& reply) -> std::optional<std::string> {
        // The order of IWADFiles decides: if two IWADs on this computer fit the server, the
        // earlier one is taken.
        for (const std::string_view iwad : IWADFiles)
            if (IwadGameOf(iwad) && ReplyFitsIwad(reply, iwad) &&
                IsExistingFile(JoinPath(folder, std::string(iwad))))
                return std::string(iwad);
        return std::nullopt;
    };
    const std::string exe = JoinPath(config.ChocDoomPath, config.ChocDoomExe);
    // A program that is not there gives an empty text, the same as an unreadable one, so its
    // checksum is not judged.
    local.exeChecksum = cachedChecksum(exe).value_or(std::string());
    local.version = ownVersion_;
    return local;
}

// Rebuilds all rows from list_ instead of mending single ones, because one new fact about our own
// files can change every verdict. The model finds by key which rows stay.
void TOpenGamesTab::changed()
{
    // Our own files are looked at (the game's checksum, its -version) only when there is a game to
    // judge by them: a lobby without games, most of the time, costs nothing, not even at its join.
    if (list_.games().empty()) {
        model_->setRows({});
        showEmptyHint();
        return;
    }
    // Made once for all rows, so every game in this pass is judged by the same version, checksum
    // of the program and folders.
    const LocalGameFiles local = localFiles();
    const bool asked = pinging();
    std::vector<OpenGamesModel::Row> rows;
    for (const OpenGame& game : list_.games())
        rows.push_back({game, AssessOpenGame(game, local, asked)});
    model_->setRows(std::move(rows));
    showEmptyHint();
}
