// Binds the chat tab's handlers to its controls, its menu items and the component's events.
#include "app/Main.h"
#include "chat/ChatLobby.h"
#include "chat/dlgIgnore.h"
#include "ui_Main.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

namespace {

// The client list toggles one entry per click and nothing else: Qt's multi-selection also toggles
// every entry a held mouse passes over and selects them all on Ctrl+A, past the limit of seven and
// behind the counter's back.
class TClientListGestures : public QObject {
public:
    // Two objects are watched because mouse events arrive at the list's viewport, while key
    // presses arrive at the list itself.
    explicit TClientListGestures(QListWidget* list) : QObject(list), list_(list)
    {
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only moves with the left button held are swallowed. Presses, releases and plain hovering
        // still reach the list, so a click toggles its entry as usual.
        if (watched == list_->viewport() && event->type() == QEvent::MouseMove)
            return static_cast<QMouseEvent*>(event)->buttons().testFlag(Qt::LeftButton);
        if (watched == list_ && event->type() == QEvent::KeyPress)
            return static_cast<QKeyEvent*>(event)->matches(QKeySequence::SelectAll);
        return false;
    }

private:
    QListWidget* list_;
};

// The input line's selection stays visible when it loses the focus; a QLineEdit drops it.
class TKeepSelection : public QObject {
public:
    // The filter has to see the focus-out before the line edit does, as the selection is gone
    // afterwards.
    explicit TKeepSelection(QLineEdit* edit) : QObject(edit), edit_(edit) { edit->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returns false here and below, so the line edit still handles the loss of focus itself;
        // the filter only takes notes and plans the repair.
        if (watched != edit_ || event->type() != QEvent::FocusOut || !edit_->hasSelectedText()) return false;
        const int start = edit_->selectionStart(), length = edit_->selectionLength();
        // selectionStart is the left end whichever way the text was selected, so the caret's place
        // is needed to tell a backward selection from a forward one.
        const bool caretAtStart = edit_->cursorPosition() == start;
        const QString text = edit_->text();
        // Queued, so that it runs after the line edit has handled the focus-out and dropped the
        // selection. Setting the selection directly here would come too early and be undone.
        QMetaObject::invokeMethod(
            this,
            [edit = QPointer<QLineEdit>(edit_), start, length, caretAtStart, text] {
                // Things may have changed before the queued call runs. With the focus back, a new
                // selection made or the text altered, the old positions are out of date and
                // nothing is restored.
                if (!edit || edit->hasFocus() || edit->hasSelectedText() || edit->text() != text) return;
                // A negative length selects backwards from the right end: start 2 and length 3
                // become setSelection(5, -3), which marks the same three characters and leaves the
                // caret at 2.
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

} // namespace

// Runs once, after the form's controls and the menu actions used below exist. A second run would
// install the event filters twice and chain the server-line handler to itself, so each line would
// be handled twice.
void TfrmMain::bindChatEvents()
{
    chat_ = new TChatLobby(this, ui->richedtDisplay, ui->lstNicknames, ui->lstKRClients);
    frmIgnore = new TfrmIgnore(state_.IgnoreList, *deps_.dialogs, this);
    // Counts UTF-16 units, not bytes: 255 letters with an accent can take 510 bytes in UTF-8, so a
    // full line may still have to be split for sending.
    ui->edtInput->setMaxLength(255);
    // Neither filter is stored, because each makes itself a child of its control and is deleted
    // with it.
    new TKeepSelection(ui->edtInput);
    new TClientListGestures(ui->lstKRClients);

    on(ui->Connect1, &QAction::triggered, &TfrmMain::Connect1Click);
    // Compares the page and not its index, so the tabs can be reordered. An index of -1, sent when
    // no tab is left, yields no page and matches nothing.
    on(ui->pcMain, &QTabWidget::currentChanged, [this](int index) {
        if (ui->pcMain->widget(index) == ui->tabChat) tabChatShow();
    });
    on(ui->btnRepop, &QPushButton::clicked, &TfrmMain::btnRepopClick);
    // The press toggles the entry, wherever the button is let go: the handler follows the press.
    on(ui->lstKRClients, &QListWidget::itemPressed, &TfrmMain::lstKRClientsClick);
    // The space bar toggles an entry as a click does; the handler runs once the list has toggled it.
    onKeyDown(ui->lstKRClients, [this](int key, Qt::KeyboardModifiers) {
        // The queued lambda is called from the event loop and no longer from within the key
        // handler, so it wraps its own call in guarded.
        if (key == Qt::Key_Space || key == Qt::Key_Select)
            QMetaObject::invokeMethod(
                this, [this] { guarded([this] { lstKRClientsClick(); }); }, Qt::QueuedConnection);
    });
    on(ui->lstNicknames, &QListWidget::itemClicked, &TfrmMain::lstNicknamesClick);
    // textChanged also fires when code sets the text, not only when the user types, so the handler
    // runs for both.
    on(ui->edtMaxPlayers, &QLineEdit::textChanged, &TfrmMain::edtMaxPlayersChange);
    onKeyDown(ui->edtInput,
              [this](int key, Qt::KeyboardModifiers modifiers) { edtInputKeyDown(key, modifiers); });
    // Each of the three user list commands exists twice, as an action of the form and as one held
    // by the window. Both go to the same handler.
    for (QAction* add : {ui->Add1, AddUser1})
        on(add, &QAction::triggered, &TfrmMain::AddUser1Click);
    for (QAction* del : {ui->Delete1, DeleteUser1})
        on(del, &QAction::triggered, &TfrmMain::DeleteUser1Click);
    for (QAction* open : {ui->OpenList2, OpenList1})
        on(open, &QAction::triggered, &TfrmMain::OpenList1Click);

    // The lambdas below hold a bare this, so no event may fire once the window is gone. They drop
    // the sender, which the handlers do not need.
    sckIRC.SocketConnect = [this](TVortex&) { sckIRCSocketConnect(); };
    sckIRC.SocketDisconnect = [this](TVortex&) { sckIRCSocketDisconnect(); };
    sckIRC.OnIRCMotd = [this](TVortex&, const std::string& line, bool end) { sckIRCIRCMotd(line, end); };
    // This event and BeforePrivateMessage hand the handler's answer back to the component; the
    // others only report.
    sckIRC.BeforeJoin = [this](TVortex&, const std::string& channel) { return sckIRCBeforeJoin(channel); };
    sckIRC.OnIRCNickInUse = [this](TVortex&, const std::string& nick) { sckIRCIRCNickInUse(nick); };
    sckIRC.OnIRCCannotJoin = [this](TVortex&, const std::string& server, const std::string& channel,
                                    const std::string& nick, const std::string& reason) {
        sckIRCIRCCannotJoin(server, channel, nick, reason);
    };
    sckIRC.OnUserTopic = [this](TVortex&, const std::string& channel, const std::string& nick,
                                const std::string& topic) { sckIRCUserTopic(channel, nick, topic); };
    sckIRC.OnMessageChannel = [this](TVortex&, const std::string& channel, const std::string& content,
                                     const std::string& nick, const std::string& ident,
                                     const std::string& mask) {
        sckIRCMessageChannel(channel, content, nick, ident, mask);
    };
    // The arguments are all strings, so the compiler cannot notice a swap. Here the nick comes
    // first and the destination last, whereas OnMessageChannel starts with the channel and has the
    // nick third.
    sckIRC.OnMessageAction = [this](TVortex&, const std::string& nick, const std::string& content,
                                    const std::string& destination) {
        sckIRCMessageAction(nick, content, destination);
    };
    sckIRC.OnMessagePrivate = [this](TVortex&, const std::string& nick, const std::string& ident,
                                     const std::string& mask, const std::string& content) {
        sckIRCMessagePrivate(nick, ident, mask, content);
    };
    sckIRC.BeforePrivateMessage = [this](TVortex&, const std::string& destination,
                                         const std::string& content) {
        return sckIRCBeforePrivateMessage(destination, content);
    };
    sckIRC.OnUserJoin = [this](TVortex&, const std::string& nick, const std::string& host,
                               const std::string& channel) { sckIRCUserJoin(nick, host, channel); };
    sckIRC.OnUserPart = [this](TVortex&, const std::string& nick, const std::string& host,
                               const std::string& channel,
                               const std::string& reason) { sckIRCUserPart(nick, host, channel, reason); };
    // A quit leaves the whole server, so unlike a part it names no channel.
    sckIRC.OnUserQuit = [this](TVortex&, const std::string& nick, const std::string& user,
                               const std::string& host,
                               const std::string& reason) { sckIRCUserQuit(nick, user, host, reason); };
    // The kicked nick comes before the kicker, the reverse of the protocol line, where the kicker
    // is the prefix.
    sckIRC.OnUserKick = [this](TVortex&, const std::string& kicked, const std::string& kicker,
                               const std::string& channel, const std::string& reason) {
        sckIRCUserKick(kicked, kicker, channel, reason);
    };
    sckIRC.OnUserNickChange = [this](TVortex&, const std::string& oldNick, const std::string& newNick) {
        sckIRCUserNickChange(oldNick, newNick);
    };
    sckIRC.OnIRCMode = [this](TVortex&, const std::string& nick, const std::string& destination,
                              const std::string& mode, const std::string& parameter) {
        sckIRCIRCMode(nick, destination, mode, parameter);
    };
    // A long list of names arrives in several replies; end tells the handler when the list is
    // complete.
    sckIRC.OnIRCNames = [this](TVortex&, const std::string& nicks, const std::string& channel, bool end) {
        sckIRCIRCNames(nicks, channel, end);
    };
    sckIRC.OnIRCWho = [this](TVortex&, const std::string& channel, const std::string& nick,
                             const std::string& user, const std::string& host, const std::string& name,
                             const std::string& server, const std::string& status, const std::string& other,
                             bool end) {
        sckIRCIRCWho(channel, nick, user, host, name, server, status, other, end);
    };
    // The server-line event belongs to hosting too: ours runs first, then whatever was bound before.
    sckIRC.OnServerQuote = [this, earlier = std::move(sckIRC.OnServerQuote)](TVortex& sender,
                                                                             const std::string& line) {
        sckIRCServerQuoteChat(line);
        // The capture took the earlier handler out before the assignment replaced it. It is empty
        // when nothing was bound, hence the test. A later plain assignment to this event would
        // drop both handlers.
        if (earlier) earlier(sender, line);
    };
}
