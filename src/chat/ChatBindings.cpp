// Binds the chat tab's handlers to its controls, its menu items and the component's events.
#include "app/Main.h"
#include "chat/ChatLobby.h"
#include "chat/dlgIgnore.h"
#include "ui_Main.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

void TfrmMain::bindChatEvents()
{
    chat_ = new TChatLobby(this, ui->richedtDisplay, ui->lstNicknames, ui->lstKRClients);
    frmIgnore = new TfrmIgnore(state_.IgnoreList, *deps_.dialogs, this);
    ui->edtInput->setMaxLength(255);

    on(ui->Connect1, &QAction::triggered, &TfrmMain::Connect1Click);
    on(ui->pcMain, &QTabWidget::currentChanged, [this](int index) {
        if (ui->pcMain->widget(index) == ui->tabChat) tabChatShow();
    });
    on(ui->btnRepop, &QPushButton::clicked, &TfrmMain::btnRepopClick);
    on(ui->lstKRClients, &QListWidget::itemClicked, &TfrmMain::lstKRClientsClick);
    // The space bar toggles an entry as a click does; the handler runs once the list has toggled it.
    onKeyDown(ui->lstKRClients, [this](int key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Space)
            QMetaObject::invokeMethod(
                this, [this] { guarded([this] { lstKRClientsClick(); }); }, Qt::QueuedConnection);
    });
    on(ui->lstNicknames, &QListWidget::itemClicked, &TfrmMain::lstNicknamesClick);
    on(ui->edtMaxPlayers, &QLineEdit::textChanged, &TfrmMain::edtMaxPlayersChange);
    onKeyDown(ui->edtInput,
              [this](int key, Qt::KeyboardModifiers modifiers) { edtInputKeyDown(key, modifiers); });
    for (QAction* add : {ui->Add1, AddUser1})
        on(add, &QAction::triggered, &TfrmMain::AddUser1Click);
    for (QAction* del : {ui->Delete1, DeleteUser1})
        on(del, &QAction::triggered, &TfrmMain::DeleteUser1Click);
    for (QAction* open : {ui->OpenList2, OpenList1})
        on(open, &QAction::triggered, &TfrmMain::OpenList1Click);

    sckIRC.SocketConnect = [this](TVortex&) { sckIRCSocketConnect(); };
    sckIRC.SocketDisconnect = [this](TVortex&) { sckIRCSocketDisconnect(); };
    sckIRC.OnIRCMotd = [this](TVortex&, const std::string& line, bool end) { sckIRCIRCMotd(line, end); };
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
    sckIRC.OnUserQuit = [this](TVortex&, const std::string& nick, const std::string& user,
                               const std::string& host,
                               const std::string& reason) { sckIRCUserQuit(nick, user, host, reason); };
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
        if (earlier) earlier(sender, line);
    };
}
