#include "chat/ChatTab.h"

#include "chat/ChatCommands.h"
#include "chat/ChatLog.h"
#include "chat/ChatMarks.h"
#include "chat/ChatText.h"
#include "chat/IgnoreDialog.h"
#include "irc/VortexCommon.h"
#include "platform/ControlLooks.h"
#include "platform/Dialogs.h"
#include "platform/HandlerGuard.h"
#include "platform/KeyDown.h"
#include "platform/TextBytes.h"
#include "session/ConnectionWords.h"
#include "session/IgnoreList.h"
#include "session/LobbySession.h"
#include "session/ServerEntry.h"
#include "session/UnsentLines.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDate>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <algorithm>
#include <optional>
#include <utility>

namespace {

// How long a picked player who quit is picked again when back: a netsplit or a server restart.
constexpr std::chrono::seconds kQuitRemembered{60};
// A stranger's flood of private messages must not become a flood of desktop notifications: one at most
// in this time; every line still shows in the display, and the taskbar alert stays on until seen.
constexpr std::chrono::seconds kHighlightNoticeGap{10};

QString W(const std::string& bytes)
{
    return FromWire(bytes);
}

// The client list toggles one entry per click and nothing else: Qt's multi-selection also toggles
// every entry a held mouse passes over and selects them all on Ctrl+A, past the limit of seven and
// behind the counter's back.
class TClientListGestures : public QObject {
public:
    explicit TClientListGestures(QListView* list) : QObject(list), list_(list), viewport_(list->viewport())
    {
        list->installEventFilter(this);
        viewport_->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The viewport is asked for once: the filter also sees events while the list is destroyed.
        if (watched == viewport_ && event->type() == QEvent::MouseMove)
            return static_cast<QMouseEvent*>(event)->buttons().testFlag(Qt::LeftButton);
        if (watched == list_ && event->type() == QEvent::KeyPress)
            return static_cast<QKeyEvent*>(event)->matches(QKeySequence::SelectAll);
        return false;
    }

private:
    QObject* list_;
    QObject* viewport_;
};

// The input line's selection stays visible when it loses the focus, which a QLineEdit would drop, and
// a Tab into the line leaves its text unselected.
class TInputLineFocus : public QObject {
public:
    explicit TInputLineFocus(QLineEdit* edit) : QObject(edit), edit_(edit) { edit->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != edit_) return false;
        if (event->type() == QEvent::FocusIn) {
            QMetaObject::invokeMethod(edit_, &QLineEdit::deselect, Qt::QueuedConnection);
            return false;
        }
        if (event->type() != QEvent::FocusOut || !edit_->hasSelectedText()) return false;
        const int start = edit_->selectionStart(), length = edit_->selectionLength();
        const bool caretAtStart = edit_->cursorPosition() == start;
        const QString text = edit_->text();
        QMetaObject::invokeMethod(
            this,
            [edit = QPointer<QLineEdit>(edit_), start, length, caretAtStart, text] {
                if (!edit || edit->hasFocus() || edit->hasSelectedText() || edit->text() != text) return;
                if (caretAtStart)
                    edit->setSelection(start + length, -length);
                else
                    edit->setSelection(start, length);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QLineEdit* edit_;
};

// Tab, Up and Down reach the input line before Qt's focus chain and the edit's own handling do.
class TInputKeys : public QObject {
public:
    TInputKeys(QLineEdit* edit, THandlerGuard& guard, std::function<bool(int, Qt::KeyboardModifiers)> handler)
        : QObject(edit), edit_(edit), guard_(guard), handler_(std::move(handler))
    {
        edit->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != edit_ || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Up && key->key() != Qt::Key_Down) return false;
        bool used = false;
        guard_.run([&] { used = handler_(key->key(), key->modifiers()); });
        return used;
    }

private:
    QLineEdit* edit_;
    THandlerGuard& guard_;
    std::function<bool(int, Qt::KeyboardModifiers)> handler_;
};

// The input line leaves out what does not fit; this tells how much, so the tab can say so. Every way
// text comes in is watched: keys, the paste keys, the middle button (the X11 selection), a drop, an
// input method, and the context menu's Paste.
class TInputOverflow : public QObject {
public:
    TInputOverflow(QLineEdit* edit, std::function<void(int)> leftOut)
        : QObject(edit), edit_(edit), leftOut_(std::move(leftOut))
    {
        edit->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != edit_) return false;
        QString incoming;
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Paste))
                incoming = QGuiApplication::clipboard()->text();
            else if (!key->text().isEmpty() && key->text().front().isPrint())
                incoming = key->text();
            break;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton)
                incoming = QGuiApplication::clipboard()->text(QClipboard::Selection);
            break;
        case QEvent::Drop:
            if (const QMimeData* data = static_cast<QDropEvent*>(event)->mimeData()) incoming = data->text();
            break;
        case QEvent::InputMethod:
            incoming = static_cast<QInputMethodEvent*>(event)->commitString();
            break;
        case QEvent::ContextMenu:
            return showMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        default:
            break;
        }
        if (const int over = overflow(incoming); over > 0) report(over);
        return false;
    }

private:
    int overflow(const QString& incoming) const
    {
        const int kept = static_cast<int>(edit_->text().size() - edit_->selectedText().size());
        return static_cast<int>(incoming.size()) - (edit_->maxLength() - kept);
    }
    // Told once the edit has taken what fits.
    void report(int over)
    {
        QMetaObject::invokeMethod(
            this, [this, over] { leftOut_(over); }, Qt::QueuedConnection);
    }
    bool showMenu(const QPoint& at)
    {
        const std::unique_ptr<QMenu> menu(edit_->createStandardContextMenu());
        if (QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste")))
            QObject::connect(paste, &QAction::triggered, this,
                             [this, over = overflow(QGuiApplication::clipboard()->text())] {
                                 if (over > 0) report(over);
                             });
        menu->exec(at);
        return true;
    }

    QLineEdit* edit_;
    std::function<void(int)> leftOut_;
};

// A right-click in a list makes the entry under the pointer the one its menu acts on, and changes no
// client's selection (which picks players for a game).
class TContextPress : public QObject {
public:
    TContextPress(QListView* list, std::function<void(QListView*, const QPoint&)> handler)
        : QObject(list), list_(list), viewport_(list->viewport()), handler_(std::move(handler))
    {
        viewport_->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != viewport_ ||
            (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick))
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton) return false;
        handler_(list_, mouse->position().toPoint());
        // The view's own press handling would toggle a client; the menu opens through the context
        // menu event that follows.
        return true;
    }

private:
    QListView* list_;
    QObject* viewport_;
    std::function<void(QListView*, const QPoint&)> handler_;
};

} // namespace

TChatTab::TChatTab(ChatView view, TLobbySession& session, Dialogs& dialogs, QObject* parent)
    : QObject(parent), view_(view), session_(session), dialogs_(dialogs), display_(view.richedtDisplay),
      nicks_(TNickListModel::Renamed::KeepsSelection), clients_(TNickListModel::Renamed::LosesSelection)
{
    frmIgnore = new TfrmIgnore(session_.state().IgnoreList, dialogs_, view_.window);
    view_.edtInput->setMaxLength(255);
    for (QListView* list : {view_.lstNicknames, view_.lstKRClients})
        list->setUniformItemSizes(true); // no view re-measures 5,000 entries on each change
    nicks_.attach(view_.lstNicknames);
    clients_.attach(view_.lstKRClients);
    new TInputLineFocus(view_.edtInput);
    new TInputOverflow(view_.edtInput, [this](int leftOut) { showInputRoom(leftOut); });
    new TClientListGestures(view_.lstKRClients);
    for (QListView* list : {view_.lstNicknames, view_.lstKRClients})
        new TContextPress(list, [this](QListView* l, const QPoint& at) { contextEntryAt(l, at); });
    view_.pnlFind->hide();
    foldsQuiet_.setSingleShot(true);
    foldsQuiet_.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(TNetsplits::FoldGap) +
                            std::chrono::milliseconds(100));
    // Without a browser a click would do nothing at all: the address is put where it can be copied.
    display_.onLinkClicked = [this](const QUrl& url) {
        if (!dialogs_.openUrl(url))
            AddDisplayLine(
                QStringLiteral("*** No web browser could be started for the link; copy its address "
                               "into one: ") +
                url.toString());
    };
    AlertWindow = [](QWidget* window, int msec) { QApplication::alert(window, msec); };
    WindowIsActive = [this] { return view_.window->window()->isActiveWindow(); };
    bind();
    followSettings();
}

TChatTab::~TChatTab() = default;

void TChatTab::bind()
{
    THandlerGuard& g = session_.guard();
    g.on(view_.Connect1, &QAction::triggered, this, &TChatTab::Connect1Click);
    g.on(view_.pcMain, &QTabWidget::currentChanged, this, [this](int index) {
        if (view_.pcMain->widget(index) == view_.tabChat) tabChatShow();
    });
    g.on(view_.btnRepop, &QPushButton::clicked, this, &TChatTab::btnRepopClick);
    // The press toggles the entry, wherever the button is let go: the handler follows the press.
    g.on(view_.lstKRClients, &QAbstractItemView::pressed, this, &TChatTab::lstKRClientsClick);
    // The space bar toggles an entry as a click does; the handler runs once the list has toggled it.
    OnKeyDown(view_.lstKRClients, g, [this](int key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Space || key == Qt::Key_Select)
            QMetaObject::invokeMethod(
                this, [this] { session_.guard().run([this] { lstKRClientsClick(); }); },
                Qt::QueuedConnection);
    });
    g.on(view_.lstNicknames, &QAbstractItemView::clicked, this, &TChatTab::lstNicknamesClick);
    // Which list the user picked in last, by mouse or keys: Lookup acts on its entry.
    for (QListView* list : {view_.lstNicknames, view_.lstKRClients}) {
        g.on(list, &QAbstractItemView::pressed, this, [this, list] { lastPicked_ = list; });
        g.on(list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, list] {
            if (list->hasFocus()) lastPicked_ = list;
        });
    }
    g.on(view_.edtMaxPlayers, &QLineEdit::textChanged, this, &TChatTab::edtMaxPlayersChange);
    g.on(view_.edtInput, &QLineEdit::textChanged, this, [this] { showInputRoom(); });
    OnKeyDown(view_.edtInput, g,
              [this](int key, Qt::KeyboardModifiers modifiers) { edtInputKeyDown(key, modifiers); });
    new TInputKeys(view_.edtInput, g, [this](int key, Qt::KeyboardModifiers modifiers) {
        return edtInputSpecialKey(key, modifiers);
    });

    auto* find = new QShortcut(QKeySequence::Find, view_.tabChat);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    g.on(find, &QShortcut::activated, this, &TChatTab::showFind);
    g.on(view_.btnFindNext, &QPushButton::clicked, this, [this] { findNext(false); });
    g.on(view_.btnFindPrev, &QPushButton::clicked, this, [this] { findNext(true); });
    g.on(view_.btnFindClose, &QPushButton::clicked, this, &TChatTab::hideFind);
    OnKeyDown(view_.edtFind, g, [this](int key, Qt::KeyboardModifiers modifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            findNext(modifiers.testFlag(Qt::ShiftModifier));
        else if (key == Qt::Key_Escape)
            hideFind();
    });
    g.on(view_.edtFind, &QLineEdit::textEdited, this, [this] { view_.lblFindResult->clear(); });

    g.on(&foldsQuiet_, &QTimer::timeout, this, &TChatTab::endQuietFolds);
    for (QAction* add : {view_.Add1, view_.AddUser1})
        g.on(add, &QAction::triggered, this, &TChatTab::AddUser1Click);
    for (QAction* del : {view_.Delete1, view_.DeleteUser1})
        g.on(del, &QAction::triggered, this, &TChatTab::DeleteUser1Click);
    for (QAction* open : {view_.OpenList2, view_.OpenList1})
        g.on(open, &QAction::triggered, this, &TChatTab::OpenList1Click);

    TLobbySession* s = &session_;
    g.on(s, &TLobbySession::settingsChanged, this, &TChatTab::followSettings);
    g.on(s, &TLobbySession::SocketConnect, this, &TChatTab::sckIRCSocketConnect);
    g.on(s, &TLobbySession::SocketDisconnect, this, &TChatTab::sckIRCSocketDisconnect);
    g.on(s, &TLobbySession::IRCMotd, this, &TChatTab::sckIRCIRCMotd);
    g.on(s, &TLobbySession::BeforeJoin, this, &TChatTab::sckIRCBeforeJoin);
    g.on(s, &TLobbySession::IRCNickInUse, this, &TChatTab::sckIRCIRCNickInUse);
    g.on(s, &TLobbySession::IRCCannotJoin, this, &TChatTab::sckIRCIRCCannotJoin);
    g.on(s, &TLobbySession::UserTopic, this, &TChatTab::sckIRCUserTopic);
    g.on(s, &TLobbySession::MessageChannel, this, &TChatTab::sckIRCMessageChannel);
    g.on(s, &TLobbySession::MessageAction, this, &TChatTab::sckIRCMessageAction);
    g.on(s, &TLobbySession::MessagePrivate, this, &TChatTab::sckIRCMessagePrivate);
    g.on(s, &TLobbySession::BeforePrivateMessage, this, &TChatTab::sckIRCBeforePrivateMessage);
    g.on(s, &TLobbySession::UserJoin, this, &TChatTab::sckIRCUserJoin);
    g.on(s, &TLobbySession::UserPart, this, &TChatTab::sckIRCUserPart);
    g.on(s, &TLobbySession::UserQuit, this, &TChatTab::sckIRCUserQuit);
    g.on(s, &TLobbySession::UserKick, this, &TChatTab::sckIRCUserKick);
    g.on(s, &TLobbySession::UserNickChange, this, &TChatTab::sckIRCUserNickChange);
    g.on(s, &TLobbySession::IRCMode, this, &TChatTab::sckIRCIRCMode);
    g.on(s, &TLobbySession::IRCNames, this, &TChatTab::sckIRCIRCNames);
    g.on(s, &TLobbySession::IRCWho, this, &TChatTab::sckIRCIRCWho);
    g.on(s, &TLobbySession::ServerQuote, this, &TChatTab::sckIRCServerQuote);
    g.on(s, &TLobbySession::ReconnectScheduled, this, &TChatTab::sckIRCReconnectScheduled);
    g.on(s, &TLobbySession::LinesHeld, this, &TChatTab::sckIRCLinesHeld);
    g.on(s, &TLobbySession::SentLate, this, &TChatTab::sckIRCSentLate);
    g.on(s, &TLobbySession::NotSent, this, &TChatTab::sckIRCNotSent);
    g.on(s, &TLobbySession::IRCNickRefused, this, &TChatTab::sckIRCIRCNickRefused);
    g.on(s, &TLobbySession::AfterNickChanged, this, &TChatTab::sckIRCAfterNickChanged);
    g.on(s, &TLobbySession::SaslLogin, this, &TChatTab::sckIRCSaslLogin);
    g.on(s, &TLobbySession::UserExtendedJoin, this, &TChatTab::sckIRCUserExtendedJoin);
    g.on(s, &TLobbySession::ConnectionNote, this, &TChatTab::addRegistrationNote);
}

// ---- the display -----------------------------------------------------------------------------------

void TChatTab::AddDisplayLine(const QString& Text)
{
    if (session_.closing()) return;
    display_.addLine(Text);
}

void TChatTab::flushDisplay()
{
    display_.flush();
    nicks_.commit();
    clients_.commit();
}

void TChatTab::addMarkedLine(QStringView text, bool marked)
{
    if (session_.closing()) return;
    display_.addLine(text, marked ? TChatDisplay::Mark::Highlight : TChatDisplay::Mark::None);
    if (!marked || WindowIsActive()) return;
    if (session_.settings().AlertOnHighlight && AlertWindow) AlertWindow(view_.window->window(), 0);
    const VortexClock::time_point now = session_.irc().Clock();
    if (lastHighlightNotice_ && now - *lastHighlightNotice_ < kHighlightNoticeGap) return;
    lastHighlightNotice_ = now;
    emit Highlighted(text.toString());
}

QString& TChatTab::startLine()
{
    line_.resize(0); // keeps what it has grown to
    return line_;
}

const QString& TChatTab::myNickText()
{
    const std::string& me = session_.irc().IrcOptions.MyNick;
    if (me != myNickBytes_ || myNickText_.isNull()) {
        myNickBytes_ = me;
        myNickText_ = W(me);
    }
    return myNickText_;
}

void TChatTab::chatLogToggled(bool on)
{
    if (!on) {
        display_.onLine = nullptr;
        log_.reset();
        return;
    }
    if (log_) return;
    log_ = std::make_unique<TChatLog>(QFileInfo(session_.settingsFileName()).absolutePath() +
                                      QStringLiteral("/logs"));
    display_.onLine = [log = log_.get()](const QString& line) { log->write(QDate::currentDate(), line); };
}

void TChatTab::followSettings()
{
    const TSettings& s = session_.settings();
    // Changing the limit shows the waiting lines: only when it changes.
    if (display_.lineLimit() != s.ChatLines) display_.setLineLimit(s.ChatLines);
    chatLogToggled(s.ChatLog);
    const std::pair<QWidget*, const TLooks*> controls[] = {
        {view_.richedtDisplay, &s.Display}, {view_.lstNicknames, &s.Nicknames}, {view_.edtInput, &s.Input}};
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        const auto& [control, looks] = controls[i];
        if (*looks == shownLooks_[i]) continue;
        shownLooks_[i] = *looks;
        SetControlBackground(control, looks->Background);
        control->setFont(StoredFont(control->font(), FromBytes(looks->ChosenFont), FromBytes(looks->FontName),
                                    looks->FontSize));
        SetControlFontColour(control, looks->FontColour);
    }
}

void TChatTab::tabChatShow()
{
    display_.scrollCaretIntoView();
}

// ---- the connection cycle ----------------------------------------------------------------------------

void TChatTab::Connect1Click()
{
    // While we come back by ourselves after a drop, the item reads Disconnect and stops that.
    if (session_.reconnecting()) {
        session_.stopReconnecting();
        AddDisplayLine(QStringLiteral("*** Reconnecting stopped."));
        view_.Connect1->setText(QStringLiteral("Connect"));
        return;
    }
    if (session_.irc().IsConnected()) {
        session_.irc().Quit(session_.settings().QuitMessage);
        return;
    }
    connectChosen();
}

void TChatTab::connectChosen()
{
    // A nickname that cannot even be sent (none at all, or a control character a damaged settings file
    // held) would leave us "connecting" with a NICK line nobody can answer: refused here, with the reason.
    const std::string& nick = session_.settings().ProgConfig.Nickname;
    if (!NicknameSendable(nick)) {
        const auto problem = NicknameProblem(nick);
        const QString shown = PeerText(nick);
        dialogs_.error(
            view_.window,
            (nick.empty() ? QStringLiteral("No nickname is set")
                          : QStringLiteral("The nickname \"%1\" cannot be used: %2")
                                .arg(shown, W(problem.value_or(std::string())))) +
                QStringLiteral(". Give one on the Configuration tab (Chat Setup) and press Save, then "
                               "connect."));
        return;
    }
    // The selected entry, not text typed into the box and not yet taken; with no server selected (a
    // stored index outside the list) the first entry is taken.
    const TSettings& settings = session_.settings();
    const auto chosen = static_cast<std::size_t>(std::max(settings.SelectedServer, 0));
    const QString text =
        chosen < settings.ServerList.size() ? FromBytes(settings.ServerList[chosen]) : QString();
    if (text.trimmed().isEmpty()) {
        dialogs_.error(view_.window,
                       QStringLiteral("No chat server is set; add one on the Configuration tab."));
        return;
    }
    // An entry may carry its own port ("host:port"); it lasts while such entries are used, and a plain
    // entry goes back to the port the window had. A TLS entry without a port takes the TLS port.
    const std::optional<ServerEntry> entry = ParseServerEntry(text);
    std::string port;
    if (entry && (!entry->port.isEmpty() || entry->tls)) {
        if (!plainPort_) plainPort_ = session_.irc().IrcOptions.ServerPort;
        port = entry->port.isEmpty() ? std::to_string(TlsDefaultPort) : ToBytes(entry->port);
    } else {
        port = plainPort_ ? *std::exchange(plainPort_, std::nullopt) : session_.irc().IrcOptions.ServerPort;
    }
    session_.connectTo(TConnectTarget{ToBytes(entry ? entry->host : text), port, entry && entry->tls,
                                      session_.settings().ProgConfig.Nickname});
}

void TChatTab::sckIRCSocketConnect()
{
    nickFallback_.reset(session_.settings().ProgConfig.Nickname, session_.settings().ProgConfig.AltNick);
    nickRefusals_ = 0;
    nickGivenUp_ = false;
    lobbyJoinAsked_ = false;
    lobbyWho_.answered();
    nickRefusedBecause_.clear();
    ownUserHost_.clear();
    view_.Connect1->setText(QStringLiteral("Disconnect"));
    names_.reset();
    // Our own attempts after a drop keep the display: the conversation before it stays readable.
    if (session_.automaticAttempt()) return;
    pickAgain_.clear();
    nicks_.clear();
    display_.clear();
    clients_.clear();
    clientHosts_.clear();
    recomputeCounter(); // no client is selected any more
    AddDisplayLine(QStringLiteral("*** Connecting.."));
    // What was said about this attempt before it was made (the login) stays readable.
    for (const QString& line : registrationNotes_)
        AddDisplayLine(line);
}

void TChatTab::sckIRCSocketDisconnect()
{
    // Nobody is known to be in the lobby once we are out of it.
    lobbyWho_.answered();
    endAllFolds();
    for (auto& until : pickAgain_)
        until.reset();
    for (const QString& nick : clients_.selectedEntries())
        rememberPicked(nick, std::nullopt);
    nicks_.clear();
    clients_.clear();
    clientHosts_.clear();
    recomputeCounter();
    session_.irc().Channels.Clear();
    registrationNotes_.clear();
    // A reconnect to come says so in its own line, with the reason.
    if (session_.reconnectPending()) return;
    const std::string why = ConnectionEndText(session_.irc().ConnectionEnd(), session_.where());
    AddDisplayLine(why.empty() ? QStringLiteral("*** Disconnected.")
                               : QStringLiteral("*** Disconnected: ") + W(why) + u'.');
    view_.Connect1->setText(QStringLiteral("Connect"));
}

void TChatTab::sckIRCReconnectScheduled(int Attempt, int Seconds)
{
    std::string why = ConnectionEndText(session_.irc().ConnectionEnd(), session_.where());
    if (why.empty()) why = "the connection was lost";
    AddDisplayLine(QStringLiteral("*** Disconnected: %1; reconnecting in %2 s (attempt %3).")
                       .arg(W(why))
                       .arg(Seconds)
                       .arg(Attempt));
    view_.Connect1->setText(QStringLiteral("Disconnect"));
}

QString TChatTab::typedLineShown(const std::string& line)
{
    const TUnsentLine l = ReadUnsentLine(line);
    if (l.command != "PRIVMSG") return {};
    const QString me = W(session_.irc().IrcOptions.MyNick);
    constexpr std::string_view action = "\x01"
                                        "ACTION ";
    if (!SameText(l.target, LobbyChannel))
        return QStringLiteral("PM <") + W(l.target) + QStringLiteral("> ") + W(l.text);
    if (l.text.starts_with(action)) {
        // The closing marker, where the line still has it (a trimmed line has lost it).
        std::string_view said = std::string_view(l.text).substr(action.size());
        if (!said.empty() && said.back() == CtcpMarker) said.remove_suffix(1);
        return QStringLiteral("* ") + me + u' ' + FromWire(said);
    }
    return u'<' + me + QStringLiteral("> ") + W(l.text);
}

void TChatTab::sckIRCLinesHeld(const std::vector<std::string>& Lines)
{
    const auto typed = std::count_if(Lines.begin(), Lines.end(),
                                     [&](const std::string& l) { return !typedLineShown(l).isEmpty(); });
    if (typed == 0) return;
    AddDisplayLine(typed == 1
                       ? QStringLiteral("*** 1 typed line had not gone out when the connection was lost; it "
                                        "goes once the lobby is joined again.")
                       : QStringLiteral("*** %1 typed lines had not gone out when the connection was lost; "
                                        "they go once the lobby is joined again.")
                             .arg(typed));
}

void TChatTab::sckIRCSentLate(const std::string& Line)
{
    const QString shown = typedLineShown(Line);
    if (!shown.isEmpty()) AddDisplayLine(shown + QStringLiteral(" (sent late)"));
}

void TChatTab::sckIRCNotSent(const std::string& Line)
{
    QString shown = typedLineShown(Line);
    if (const TUnsentLine l = ReadUnsentLine(Line); shown.isEmpty() && l.command == "NICK")
        shown = QStringLiteral("/nick ") + W(l.target);
    if (!shown.isEmpty()) AddDisplayLine(QStringLiteral("*** Not sent, the connection was lost: ") + shown);
}

void TChatTab::sckIRCIRCMotd(const std::string& /*Line*/, bool EndOfMotd)
{
    // A server may send the end of its message of the day again (MOTD asked for, or a hostile one):
    // the lobby is joined once per registration.
    if (!EndOfMotd || lobbyJoinAsked_) return;
    lobbyJoinAsked_ = true;
    AddDisplayLine(session_.automaticAttempt() ? QStringLiteral("*** Reconnected.")
                                               : QStringLiteral("*** Connected."));
    session_.irc().Join(std::string(LobbyChannel));
}

void TChatTab::sckIRCBeforeJoin(const std::string& /*Channelname*/)
{
    // After a reconnect the display keeps what was said before it; "*** Reconnected." marks the place.
    if (session_.automaticAttempt()) return;
    display_.clear();
    for (const QString& line : std::exchange(registrationNotes_, {}))
        AddDisplayLine(line);
}

void TChatTab::addRegistrationNote(const QString& line)
{
    AddDisplayLine(line);
    if (!session_.irc().InMainPhase() && registrationNotes_.size() < 16) registrationNotes_ << line;
}

void TChatTab::sckIRCIRCNickRefused(const std::string& Nickname, int /*Reply*/, const std::string& Reason)
{
    nickRefusedBecause_ = Reason;
    // A "/nick" the server would not take; during registration the fallback says it.
    if (session_.irc().InMainPhase())
        AddDisplayLine(QStringLiteral("*** The nickname ") + W(Nickname) + QStringLiteral(" was refused: ") +
                       W(Reason));
}

void TChatTab::sckIRCIRCNickInUse(const std::string& Nickname)
{
    // After registration our nickname stands; only the "/nick" that was asked for failed.
    if (session_.irc().InMainPhase()) return;
    // During registration the component names the configured nickname for every refusal, so the
    // nickname refused is the one we tried last.
    const std::string refused = nickRefusals_++ == 0 ? Nickname : nickFallback_.lastTried();
    const QString because =
        nickRefusedBecause_.empty() ? QString() : QStringLiteral(" (") + W(nickRefusedBecause_) + u')';
    const auto next = nickFallback_.next();
    if (!next) {
        if (nickGivenUp_) return;
        nickGivenUp_ = true;
        AddDisplayLine(QString::fromLatin1(NoNicknameLine));
        // Registration would wait for ever; the connection ends with the server's last word.
        session_.irc().Drop({TConnectionEndKind::NickRefused, nickRefusedBecause_});
        return;
    }
    addRegistrationNote(W(refused) + QStringLiteral(" in use, using alternate ") + W(*next) + because);
    session_.irc().NickChange(*next);
}

void TChatTab::sckIRCAfterNickChanged(const std::string& Oldnick, const std::string& Newnick)
{
    // Our own change, shown and listed as anyone's.
    const QString from = W(Oldnick), to = W(Newnick);
    ApplyNickChange(nicks_, clients_, from, to);
    recomputeCounter();
    AddDisplayLine(QStringLiteral("* ") + from + QStringLiteral(" is now known as ") + to);
}

void TChatTab::sckIRCSaslLogin(bool LoggedIn, const std::string& Account, const std::string& Reason)
{
    if (LoggedIn)
        addRegistrationNote(QStringLiteral("*** Logged in as ") + W(Account) + u'.');
    else
        addRegistrationNote(QStringLiteral("*** Login as ") + W(Account) + QStringLiteral(" failed: ") +
                            W(Reason) + QStringLiteral("; connected without an account."));
}

void TChatTab::sckIRCUserExtendedJoin(const std::string& Nickname, const std::string& Hostname,
                                      const std::string& /*ChannelName*/, const std::string& /*Account*/,
                                      const std::string& RealName)
{
    // The realname came with the join: a Kestrune user joins the Players list at once.
    const QString nick = W(Nickname);
    ApplyWho(nicks_, clients_, nick, W(RealName), W(session_.irc().IrcOptions.MyNick));
    if (const auto at = Hostname.find('@');
        at != std::string::npos && at + 1 < Hostname.size() && clients_.contains(nick))
        clientHosts_.insert(EntryKey(nick), Hostname.substr(at + 1));
    pickAgainIfPickedBefore(nick);
}

void TChatTab::sckIRCIRCCannotJoin(const std::string& /*Servername*/, const std::string& /*Channel*/,
                                   const std::string& /*Nick*/, const std::string& Reason)
{
    AddDisplayLine(QStringLiteral("*** Cannot join channel, reason: ") + W(Reason));
}

void TChatTab::sckIRCServerQuote(const std::string& Line)
{
    learnOwnUserHost(Line);
    // The reply to a message for a nickname that is not on the server; the user would be left guessing.
    if (session_.irc().IsConnected())
        if (const auto line = NoSuchNickLine(Line)) AddDisplayLine(*line);
}

void TChatTab::learnOwnUserHost(const std::string& Line)
{
    // Our own JOIN shows the prefix the server relays our lines with; long lines are split to fit it.
    const std::string& me = session_.irc().IrcOptions.MyNick;
    if (Line.size() < me.size() + 8 || Line[0] != ':' || Line.compare(1, me.size(), me) != 0 ||
        Line[1 + me.size()] != '!')
        return;
    const std::size_t space = Line.find(' ');
    if (space == std::string::npos || Line.compare(space, 6, " JOIN ") != 0) return;
    ownUserHost_ = Line.substr(2 + me.size(), space - 2 - me.size());
}

// ---- lines from others ---------------------------------------------------------------------------------

bool TChatTab::ignored(const std::string& nick) const
{
    return IsIgnored(session_.state().IgnoreList, nick);
}

void TChatTab::sckIRCUserTopic(const std::string& /*ChannelName*/, const std::string& /*Nickname*/,
                               const std::string& Topic)
{
    AddDisplayLine(QStringLiteral("* Topic: ") + W(Topic));
}

void TChatTab::sckIRCMessageChannel(const std::string& /*Channelname*/, const std::string& Content,
                                    const std::string& Nickname, const std::string& /*Ident*/,
                                    const std::string& /*Mask*/)
{
    if (!session_.irc().IsConnected() || ignored(Nickname)) return;
    QString& line = startLine();
    line += u'<';
    AppendFromWire(line, Nickname);
    line += u"> ";
    const qsizetype content = line.size();
    AppendFromWire(line, Content);
    addMarkedLine(line, NamesNick(QStringView(line).sliced(content), myNickText()));
}

void TChatTab::sckIRCMessageAction(const std::string& NickName, const std::string& Content,
                                   const std::string& Destination)
{
    if (!session_.irc().IsConnected() || ignored(NickName)) return;
    const bool toMe = SameText(Destination, session_.irc().IrcOptions.MyNick);
    const QString content = W(Content);
    addMarkedLine((toMe ? QStringLiteral("PM * ") : QStringLiteral("* ")) + W(NickName) + u' ' + content,
                  toMe || NamesNick(content, W(session_.irc().IrcOptions.MyNick)));
}

void TChatTab::sckIRCMessagePrivate(const std::string& Nickname, const std::string& /*Ident*/,
                                    const std::string& /*Mask*/, const std::string& Content)
{
    if (!session_.irc().IsConnected() || ignored(Nickname)) return;
    addMarkedLine(QStringLiteral("PM <") + W(Nickname) + QStringLiteral("> ") + W(Content), true);
}

void TChatTab::sckIRCBeforePrivateMessage(const std::string& Destination, const std::string& Content)
{
    if (session_.irc().IsConnected() && !SameText(Destination, LobbyChannel))
        AddDisplayLine(QStringLiteral("PM <") + W(Destination) + QStringLiteral("> ") + W(Content));
}

// ---- the lists -----------------------------------------------------------------------------------------

void TChatTab::sckIRCUserJoin(const std::string& Nickname, const std::string& /*Hostname*/,
                              const std::string& /*ChannelName*/)
{
    const QString nick = W(Nickname);
    nicks_.insertSorted(nick);
    if (!netsplits_.empty()) {
        const TNetsplits::Verdict folded = netsplits_.join(Nickname, session_.irc().LineArrived());
        if (folded.fold) {
            showFold(folded);
            return;
        }
    }
    QString& line = startLine();
    line += u"* ";
    line += nick;
    line += u" has joined";
    AddDisplayLine(line);
}

void TChatTab::userLeft(const std::string& nickname, QStringView saying, const std::string& reason)
{
    const QString nick = W(nickname);
    QString& line = startLine();
    line += u"* ";
    line += nick;
    line += saying;
    AppendFromWire(line, reason);
    line += u')';
    userLeft(nick, line);
}

void TChatTab::userLeft(const QString& nick, const QString& line)
{
    leaveLists(nick);
    AddDisplayLine(line);
    recomputeCounter();
}

void TChatTab::leaveLists(const QString& nick)
{
    ApplyLeave(nicks_, clients_, nick);
    if (!clientHosts_.isEmpty()) clientHosts_.remove(EntryKey(nick));
}

void TChatTab::sckIRCUserPart(const std::string& Nickname, const std::string& /*Hostname*/,
                              const std::string& /*Channelname*/, const std::string& Reason)
{
    if (!session_.irc().IsConnected()) return;
    userLeft(Nickname, u" has parted (", Reason);
}

void TChatTab::sckIRCUserQuit(const std::string& Nickname, const std::string& /*User*/,
                              const std::string& /*Host*/, const std::string& Reason)
{
    if (!session_.irc().IsConnected()) return;
    // A server going down or splitting away quits everybody it had; they come back in a moment.
    if (clients_.selectedCount() > 0) {
        const QString nick = W(Nickname);
        if (clients_.selectedEntries().contains(nick, Qt::CaseInsensitive))
            rememberPicked(nick, session_.irc().Clock() + kQuitRemembered);
    }
    const TNetsplits::Verdict folded = netsplits_.quit(Nickname, Reason, session_.irc().LineArrived());
    if (!folded.fold) {
        userLeft(Nickname, u" has Quit (", Reason);
        return;
    }
    leaveLists(W(Nickname));
    showFold(folded);
    recomputeCounter();
}

void TChatTab::showFold(const TNetsplits::Verdict& folded)
{
    if (session_.closing()) return;
    const TNetFold& fold = *folded.fold;
    // Made when shown: a burst of quits in one pass makes the line once, not once a quit.
    if (!display_.touchLive(fold.id))
        display_.addLive(fold.id, [fold = folded.fold] { return NetFoldLine(*fold); });
    if (!foldsQuiet_.isActive()) foldsQuiet_.start();
}

void TChatTab::endQuietFolds()
{
    for (const std::uint64_t id : netsplits_.closeQuiet(session_.irc().Clock()))
        display_.endLive(id);
    if (netsplits_.anyOpen()) foldsQuiet_.start();
}

void TChatTab::endAllFolds()
{
    for (const std::uint64_t id : netsplits_.reset())
        display_.endLive(id);
    foldsQuiet_.stop();
}

void TChatTab::sckIRCUserKick(const std::string& KickedUser, const std::string& Kicker,
                              const std::string& /*ChannelName*/, const std::string& Reason)
{
    if (!session_.irc().IsConnected()) return;
    const QString nick = W(KickedUser);
    userLeft(nick, QStringLiteral("* ") + nick + QStringLiteral(" was kicked by ") + W(Kicker) +
                       QStringLiteral(" (") + W(Reason) + u')');
}

void TChatTab::sckIRCUserNickChange(const std::string& Oldnick, const std::string& Newnick)
{
    if (!session_.irc().IsConnected()) return;
    const QString from = W(Oldnick), to = W(Newnick);
    ApplyNickChange(nicks_, clients_, from, to);
    if (const auto host = clientHosts_.take(EntryKey(from)); !host.empty())
        clientHosts_.insert(EntryKey(to), host);
    recomputeCounter(); // a renamed client is no longer selected
    QString& line = startLine();
    line += u"* ";
    line += from;
    line += u" is now known as ";
    line += to;
    AddDisplayLine(line);
}

void TChatTab::sckIRCIRCMode(const std::string& Nickname, const std::string& /*Destination*/,
                             const std::string& Mode, const std::string& Parameter)
{
    AddDisplayLine(QStringLiteral("* ") + W(Nickname) + QStringLiteral(" sets mode ") + W(Parameter) + u' ' +
                   W(Mode));
    ApplyMode(nicks_, W(Parameter), W(Mode), IsServerName(W(Nickname)));
}

void TChatTab::sckIRCIRCNames(const std::string& Commanicks, const std::string& ChannelName, bool endofnames)
{
    if (!endofnames) {
        // Each name is decoded on its own: one older peer's name must not garble the others of its line.
        QStringList names;
        std::string_view rest = Commanicks;
        for (std::size_t comma; (comma = rest.find(',')) != std::string_view::npos;
             rest.remove_prefix(comma + 1))
            if (comma > 0) names.append(FromWire(rest.substr(0, comma)));
        if (!rest.empty()) names.append(FromWire(rest));
        names_.add(W(ChannelName), std::move(names));
        return;
    }
    if (auto listing = names_.finish(W(ChannelName))) nicks_.assign(std::move(*listing));
}

void TChatTab::sckIRCIRCWho(const std::string& /*ChannelName*/, const std::string& Nickname,
                            const std::string& Username, const std::string& Hostname, const std::string& Name,
                            const std::string& /*Servername*/, const std::string& /*status*/,
                            const std::string& /*other*/, bool EndOfWho)
{
    if (EndOfWho) {
        lobbyWho_.answered();
        return;
    }
    if (Nickname == session_.irc().IrcOptions.MyNick && !Username.empty() && !Hostname.empty())
        ownUserHost_ = Username + '@' + Hostname;
    const QString nick = W(Nickname);
    ApplyWho(nicks_, clients_, nick, W(Name), W(session_.irc().IrcOptions.MyNick));
    // Whether an invited player is on our network or outside it.
    if (!Hostname.empty() && clients_.contains(nick)) clientHosts_.insert(EntryKey(nick), Hostname);
    pickAgainIfPickedBefore(nick);
}

void TChatTab::rememberPicked(const QString& nick, std::optional<VortexClock::time_point> until)
{
    // A flood of quits and joins must not grow it: a few games' worth of players.
    if (pickAgain_.size() >= 4 * MaxSelectedClients && !pickAgain_.contains(EntryKey(nick))) return;
    pickAgain_.insert(EntryKey(nick), until);
}

void TChatTab::pickAgainIfPickedBefore(const QString& nick)
{
    if (pickAgain_.isEmpty() || !clients_.contains(nick)) return;
    const auto it = pickAgain_.constFind(EntryKey(nick));
    if (it == pickAgain_.cend()) return;
    const bool still = !it.value() || session_.irc().Clock() < *it.value();
    pickAgain_.erase(it);
    if (!still || clients_.selectedCount() >= MaxSelectedClients) return;
    clients_.select(nick);
    recomputeCounter();
}

void TChatTab::btnRepopClick()
{
    if (!session_.irc().IsConnected() || nicks_.count() == 0) return;
    const VortexClock::time_point now = session_.irc().Clock();
    if (lobbyWho_.waiting(now)) return;
    clients_.clear();
    clientHosts_.clear();
    // The list empties at the click, before the replies fill it again in later passes.
    clients_.commit();
    recomputeCounter();
    // One WHO for the whole lobby: a WHO per nickname gets a client of a real server throttled, and
    // past a few hundred nicknames disconnected. The replies carry the same realnames.
    session_.irc().Who(std::string(LobbyChannel));
    lobbyWho_.asked(now);
}

int TChatTab::selectedClientCount() const
{
    return clients_.selectedCount();
}

void TChatTab::recomputeCounter()
{
    // Every user who leaves or is renamed asks; the line edit would redo its whole update for the
    // text it already shows.
    const int count = selectedClientCount();
    if (count == counterShown_ && view_.edtMaxPlayers->text() == counterText_) return;
    counterShown_ = count;
    counterText_ = CounterText(count);
    if (view_.edtMaxPlayers->text() != counterText_) view_.edtMaxPlayers->setText(counterText_);
}

void TChatTab::showInputRoom(int leftOut)
{
    const TInputRoom note = InputRoomNote(static_cast<int>(view_.edtInput->text().size()), leftOut);
    if (view_.lblInputRoom->text() != note.text) view_.lblInputRoom->setText(note.text);
    QPalette palette = view_.lblInputRoom->palette();
    palette.setColor(QPalette::WindowText,
                     note.warn ? QColor(Qt::red) : view_.edtInput->palette().color(QPalette::Text));
    view_.lblInputRoom->setPalette(palette);
    view_.lblInputRoom->setVisible(!note.text.isEmpty());
}

void TChatTab::lstKRClientsClick()
{
    if (selectedClientCount() > MaxSelectedClients) {
        const QModelIndex current = view_.lstKRClients->currentIndex();
        if (current.isValid())
            view_.lstKRClients->selectionModel()->select(current, QItemSelectionModel::Deselect);
    }
    recomputeCounter();
}

void TChatTab::edtMaxPlayersChange()
{
    QPalette palette = view_.edtMaxPlayers->palette();
    palette.setColor(QPalette::Text,
                     CounterIsBlue(view_.edtMaxPlayers->text()) ? QColor(Qt::blue) : QColor(Qt::black));
    view_.edtMaxPlayers->setPalette(palette);
}

void TChatTab::lstNicknamesClick() {}

// ---- the input line ----------------------------------------------------------------------------------

void TChatTab::edtInputKeyDown(int Key, Qt::KeyboardModifiers /*Shift*/)
{
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter) return;
    const QString text = view_.edtInput->text();
    if (text.isEmpty()) return;
    history_.add(text);
    completer_.reset();
    const TChatInputState st{session_.irc().IsConnected(), session_.irc().IrcOptions.MyNick, ownUserHost_,
                             session_.reconnecting()};
    bool keep = false;
    for (const TChatAction& a : PlanInput(ToBytes(text), st)) {
        switch (a.kind) {
        case TChatActionKind::Show:
            AddDisplayLine(QString::fromUtf8(a.text.data(), qsizetype(a.text.size())));
            break;
        case TChatActionKind::Say:
            session_.irc().PrivateMessage(a.target, a.text);
            break;
        case TChatActionKind::Act:
            session_.irc().Action(a.target, a.text);
            break;
        case TChatActionKind::Clear:
            display_.clear();
            break;
        case TChatActionKind::Quit:
            if (session_.stopReconnecting() && !session_.irc().IsConnected()) {
                AddDisplayLine(QStringLiteral("*** Reconnecting stopped."));
                view_.Connect1->setText(QStringLiteral("Connect"));
            } else {
                session_.irc().Quit(session_.settings().QuitMessage);
            }
            break;
        case TChatActionKind::Connect:
            if (session_.irc().IsConnected() && session_.irc().InMainPhase())
                AddDisplayLine(QStringLiteral("*** Already connected to ") + W(session_.where()) + u'.');
            else
                connectChosen();
            break;
        case TChatActionKind::Nick:
            session_.irc().NickChange(a.target);
            break;
        case TChatActionKind::KeepInput:
            keep = true;
            break;
        }
    }
    if (!keep) view_.edtInput->clear();
}

bool TChatTab::edtInputSpecialKey(int Key, Qt::KeyboardModifiers Shift)
{
    if (Key == Qt::Key_Tab) {
        if (Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
        const auto done = completer_.complete({view_.edtInput->text(), view_.edtInput->cursorPosition()},
                                              nicks_.entries(), W(session_.irc().IrcOptions.MyNick));
        if (!done) return false;
        view_.edtInput->setText(done->text);
        view_.edtInput->setCursorPosition(done->cursor);
        return true;
    }
    const auto line = Key == Qt::Key_Up ? history_.up(view_.edtInput->text()) : history_.down();
    if (line) view_.edtInput->setText(*line);
    return true;
}

// ---- find ----------------------------------------------------------------------------------------------

void TChatTab::showFind()
{
    view_.pnlFind->show();
    view_.edtFind->setFocus(Qt::ShortcutFocusReason);
    view_.edtFind->selectAll();
}

void TChatTab::findNext(bool backward)
{
    const bool found = display_.find(view_.edtFind->text(), backward);
    view_.lblFindResult->setText(found || view_.edtFind->text().isEmpty() ? QString()
                                                                          : QStringLiteral("Not found"));
}

void TChatTab::hideFind()
{
    view_.pnlFind->hide();
    view_.edtInput->setFocus(Qt::OtherFocusReason);
}

// ---- the ignore list -----------------------------------------------------------------------------------

QString TChatTab::currentNickEntry() const
{
    const auto entry = nicks_.shownEntry(view_.lstNicknames->currentIndex().row());
    return entry ? StripNickPrefix(*entry) : QString();
}

void TChatTab::contextEntryAt(QListView* list, const QPoint& at)
{
    lastPicked_ = list;
    const QModelIndex index = list->indexAt(at);
    QItemSelectionModel* selection = list->selectionModel();
    if (list == view_.lstNicknames && index.isValid())
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

void TChatTab::AddUser1Click()
{
    const QString nick = currentNickEntry();
    if (!session_.irc().IsConnected() || nick.isEmpty()) return;
    AddIgnored(session_.state().IgnoreList, ToBytes(nick));
}

void TChatTab::DeleteUser1Click()
{
    const QString nick = currentNickEntry();
    if (!session_.irc().IsConnected() || nick.isEmpty()) return;
    RemoveIgnored(session_.state().IgnoreList, ToBytes(nick));
}

void TChatTab::OpenList1Click()
{
    frmIgnore->show();
    frmIgnore->raise();
}

QStringList TChatTab::SelectedClients() const
{
    return clients_.selectedEntries();
}

std::vector<std::string> TChatTab::selectedClients() const
{
    std::vector<std::string> selected;
    for (const QString& entry : SelectedClients())
        selected.push_back(ToBytes(entry));
    return selected;
}

std::vector<std::string> TChatTab::nicknames() const
{
    std::vector<std::string> entries;
    entries.reserve(static_cast<std::size_t>(nicks_.count()));
    for (const QString& entry : nicks_.entries())
        entries.push_back(ToBytes(entry));
    return entries;
}

QString TChatTab::pickedIn(const QListView* list) const
{
    // In the nickname list only a selected entry counts: its current one may be a leftover.
    if (list == view_.lstNicknames)
        return view_.lstNicknames->selectionModel()->isSelected(view_.lstNicknames->currentIndex())
                   ? currentNickEntry()
                   : QString();
    const auto entry = clients_.shownEntry(view_.lstKRClients->currentIndex().row());
    return entry ? StripNickPrefix(*entry) : QString();
}

std::string TChatTab::hostOf(const std::string& nick) const
{
    return clientHosts_.value(EntryKey(FromWire(nick)));
}

std::string TChatTab::currentClient() const
{
    return ToBytes(pickedIn(view_.lstKRClients));
}

std::string TChatTab::pickedNick() const
{
    // A player can be looked up from the nickname list without changing who is invited.
    const QListView* first = lastPicked_ != nullptr ? lastPicked_ : view_.lstKRClients;
    const QListView* other = first == view_.lstNicknames ? view_.lstKRClients : view_.lstNicknames;
    QString nick = pickedIn(first);
    if (nick.isEmpty()) nick = pickedIn(other);
    return ToBytes(nick);
}
