// The chat tab's handlers: thin shells that turn component events and the user's actions into display
// lines and list changes; the decisions are in ChatCommands and NickRules.
#include "app/Main.h"
#include "chat/ChatCommands.h"
#include "chat/ChatLobby.h"
#include "chat/ChatText.h"
#include "chat/IgnoreList.h"
#include "chat/dlgIgnore.h"
#include "platform/Dialogs.h"
#include "settings/SettingsRules.h"
#include "ui_Main.h"

#include <QListWidget>
#include <QPalette>
#include <algorithm>
#include <optional>
#include <utility>

namespace {

const QString Lobby = QString::fromLatin1(LobbyChannel.data(), static_cast<qsizetype>(LobbyChannel.size()));

// Decodes bytes as the component delivers them. Display texts that PlanInput makes are UTF-8 by
// contract, so edtInputKeyDown decodes those with QString::fromUtf8 instead.
QString W(const std::string& bytes)
{
    return FromWire(bytes);
}

} // namespace

// ---- the display -----------------------------------------------------------------------------------

void TfrmMain::AddDisplayLine(const QString& Text)
{
    // Component events can still arrive while the window closes; their lines are dropped here, so
    // the handlers need no check of their own before they show something.
    if (closing_) return;
    chat_->display.addLine(Text);
}

// Puts the waiting lines into the text widget at once; otherwise they go in with the flush that
// addLine queues for the event loop.
void TfrmMain::flushDisplay()
{
    chat_->display.flush();
}

// scrollCaretIntoView flushes before it scrolls, so lines that were still waiting are in the
// document when the position is worked out.
void TfrmMain::tabChatShow()
{
    chat_->display.scrollCaretIntoView();
}

// ---- the connection cycle ----------------------------------------------------------------------------

void TfrmMain::Connect1Click()
{
    // The same handler serves both captions of Connect1: while connected it quits with the Quit
    // Message text and leaves the server selection and port alone.
    if (sckIRC.IsConnected()) {
        sckIRC.Quit(ToWire(ui->edtQuitMsg->text()));
        return;
    }
    // The selected entry, not text typed into the box and not yet taken; with no server selected (a
    // stored index outside the list) the first entry is taken.
    const QString text = ui->cmbbxServer->itemText(std::max(ui->cmbbxServer->currentIndex(), 0));
    // An empty server box ends up here too: its index -1 becomes 0, and itemText(0) of an empty
    // box is an empty string.
    if (text.trimmed().isEmpty()) {
        if (deps_.dialogs)
            deps_.dialogs->error(this,
                                 QStringLiteral("No chat server is set; add one on the Configuration tab."));
        return;
    }
    // An entry may carry its own port ("host:port"); it lasts while such entries are used, and a plain
    // entry goes back to the port the window had.
    const std::optional<ServerEntry> entry = ParseServerEntry(text);
    if (entry && !entry->port.isEmpty()) {
        // The window's port is saved once, by the first entry that has its own. With 6667 in the
        // window, "a:7000" saves 6667 and uses 7000; a following "b:7001" must not save 7000 over
        // it, or a later plain entry would get the wrong port back.
        if (!chat_->plainPort) chat_->plainPort = sckIRC.IrcOptions.ServerPort;
        sckIRC.IrcOptions.ServerPort = ToWire(entry->port);
    } else if (chat_->plainPort) {
        // exchange empties plainPort as it hands the port back, so the next plain entry leaves
        // ServerPort alone and the next entry with a port saves a fresh value.
        sckIRC.IrcOptions.ServerPort = *std::exchange(chat_->plainPort, std::nullopt);
    }
    // Each attempt starts from the configured nickname, even if the last session ended on an
    // alternate; sckIRCSocketConnect resets nickFallback to match.
    sckIRC.IrcOptions.MyNick = state_.ProgConfig.Nickname;
    sckIRC.IrcOptions.ServerHost = ToWire(entry ? entry->host : text);
    sckIRC.Connect();
}

// Drops what the previous session left behind: lists, half-collected NAMES replies, nickname
// attempts and our own user@host. The display has to be cleared before "Connecting.." is added,
// because clear() discards waiting lines as well.
void TfrmMain::sckIRCSocketConnect()
{
    chat_->nicks.clear();
    chat_->display.clear();
    chat_->clients.clear();
    recomputeCounter(); // no client is selected any more
    chat_->names.reset();
    chat_->nickFallback.reset(state_.ProgConfig.Nickname, state_.ProgConfig.AltNick);
    chat_->nickRefusals = 0;
    chat_->nickGivenUp = false;
    chat_->ownUserHost.clear();
    AddDisplayLine(QStringLiteral("*** Connecting.."));
    ui->Connect1->setText(QStringLiteral("Disconnect"));
}

// The nickname and client lists keep their entries here; they are emptied when the next socket
// connects.
void TfrmMain::sckIRCSocketDisconnect()
{
    AddDisplayLine(QStringLiteral("*** Disconnected."));
    sckIRC.Channels.Clear();
    ui->Connect1->setText(QStringLiteral("Connect"));
}

void TfrmMain::sckIRCIRCMotd(const std::string& /*Line*/, bool EndOfMotd)
{
    // The lobby is joined at the end of the message of the day, which a server sends after it has
    // accepted the registration; the lines before that are not shown.
    if (!EndOfMotd) return;
    AddDisplayLine(QStringLiteral("*** Connected."));
    sckIRC.Join(std::string(LobbyChannel));
}

bool TfrmMain::sckIRCBeforeJoin(const std::string& /*Channelname*/)
{
    // Lines still waiting for their flush go too, although onLine has already received them, so a
    // log fed by it keeps what the window loses.
    chat_->display.clear();
    return false;
}

// Works through the fallback nicknames, one per refusal. If "bob" is refused and next() gives
// "bob2", the line reads "bob in use, using alternate bob2" and NickChange asks for bob2; a
// refusal of that one comes back here and moves on to the next.
void TfrmMain::sckIRCIRCNickInUse(const std::string& Nickname)
{
    // During registration the component names the configured nickname for every refusal, so the
    // nickname refused is the one we tried last.
    const std::string refused = chat_->nickRefusals++ == 0 ? Nickname : chat_->nickFallback.lastTried();
    const auto next = chat_->nickFallback.next();
    if (!next) {
        // Further refusals can follow once the names have run out; nickGivenUp keeps the notice to
        // one per connection, and sckIRCSocketConnect rearms it.
        if (!chat_->nickGivenUp) AddDisplayLine(QString::fromLatin1(NoNicknameLine));
        chat_->nickGivenUp = true;
        return;
    }
    AddDisplayLine(W(refused) + QStringLiteral(" in use, using alternate ") + W(*next));
    sckIRC.NickChange(*next);
}

void TfrmMain::sckIRCIRCCannotJoin(const std::string& /*Servername*/, const std::string& /*Channel*/,
                                   const std::string& /*Nick*/, const std::string& Reason)
{
    AddDisplayLine(QStringLiteral("*** Cannot join channel, reason: ") + W(Reason));
}

void TfrmMain::sckIRCServerQuoteChat(const std::string& Line)
{
    // Our own JOIN shows the prefix the server relays our lines with; long lines are split to fit it.
    const std::string& me = sckIRC.IrcOptions.MyNick;
    // The length test comes first because it makes the index 1 + me.size() valid. The '!' test
    // then rules out a longer nickname that merely starts with ours, such as "bobby" when we are
    // "bob".
    if (Line.size() < me.size() + 8 || Line[0] != ':' || Line.compare(1, me.size(), me) != 0 ||
        Line[1 + me.size()] != '!')
        return;
    const std::size_t space = Line.find(' ');
    if (space == std::string::npos || Line.compare(space, 6, " JOIN ") != 0) return;
    // With the nickname "bob", ":bob!b@host JOIN #x" has its first blank at 11; the part from 5,
    // 11 - 2 - 3 = 6 characters long, is "b@host". PlanInput receives it through TChatInputState.
    chat_->ownUserHost = Line.substr(2 + me.size(), space - 2 - me.size());
}

// ---- lines from others ---------------------------------------------------------------------------------

bool TfrmMain::ignored(const std::string& nick) const
{
    // Compares the nickname in its wire form, the same form in which AddUser1Click and
    // DeleteUser1Click pass entries to the list. Channel, private and action texts are filtered by
    // it; joins, leaves and nickname changes are not, since the lists must follow those.
    return IsIgnored(state_.IgnoreList, nick);
}

void TfrmMain::sckIRCUserTopic(const std::string& /*ChannelName*/, const std::string& /*Nickname*/,
                               const std::string& Topic)
{
    AddDisplayLine(QStringLiteral("* Topic: ") + W(Topic));
}

void TfrmMain::sckIRCMessageChannel(const std::string& /*Channelname*/, const std::string& Content,
                                    const std::string& Nickname, const std::string& /*Ident*/,
                                    const std::string& /*Mask*/)
{
    if (!sckIRC.IsConnected() || ignored(Nickname)) return;
    AddDisplayLine(u'<' + W(Nickname) + QStringLiteral("> ") + W(Content));
}

void TfrmMain::sckIRCMessageAction(const std::string& NickName, const std::string& Content,
                                   const std::string& Destination)
{
    if (!sckIRC.IsConnected() || ignored(NickName)) return;
    // The destination tells a private action from a channel one: addressed to our own nickname it
    // shows as "PM * alice waves", otherwise as "* alice waves".
    const QString lead =
        AsciiSameText(Destination, sckIRC.IrcOptions.MyNick) ? QStringLiteral("PM * ") : QStringLiteral("* ");
    AddDisplayLine(lead + W(NickName) + u' ' + W(Content));
}

void TfrmMain::sckIRCMessagePrivate(const std::string& Nickname, const std::string& /*Ident*/,
                                    const std::string& /*Mask*/, const std::string& Content)
{
    if (!sckIRC.IsConnected() || ignored(Nickname)) return;
    AddDisplayLine(QStringLiteral("PM <") + W(Nickname) + QStringLiteral("> ") + W(Content));
}

// Echoes what we send privately. The name in the brackets is the recipient here, whereas
// sckIRCMessagePrivate puts the sender there. Texts to the lobby are left out.
bool TfrmMain::sckIRCBeforePrivateMessage(const std::string& Destination, const std::string& Content)
{
    if (sckIRC.IsConnected() && !AsciiSameText(Destination, LobbyChannel))
        AddDisplayLine(QStringLiteral("PM <") + W(Destination) + QStringLiteral("> ") + W(Content));
    return false;
}

// ---- the lists -----------------------------------------------------------------------------------------

void TfrmMain::sckIRCUserJoin(const std::string& Nickname, const std::string& /*Hostname*/,
                              const std::string& /*ChannelName*/)
{
    const QString nick = W(Nickname);
    // A joiner enters the nickname list alone; the client list is filled from WHO replies, in
    // sckIRCIRCWho.
    chat_->nicks.insertSorted(nick);
    AddDisplayLine(QStringLiteral("* ") + nick + QStringLiteral(" has joined"));
}

// The common end of part, quit and kick; the callers differ in the line they build. The counter is
// recomputed after the lists change, because the one who left may have been a selected client.
void TfrmMain::userLeft(const std::string& Nickname, const QString& line)
{
    ApplyLeave(chat_->nicks, chat_->clients, W(Nickname));
    AddDisplayLine(line);
    recomputeCounter();
}

void TfrmMain::sckIRCUserPart(const std::string& Nickname, const std::string& /*Hostname*/,
                              const std::string& /*Channelname*/, const std::string& Reason)
{
    // Leaves reported while the connection is down are skipped, here and in the quit and kick
    // handlers, so the lists stay as they were until the next connect clears them.
    if (!sckIRC.IsConnected()) return;
    userLeft(Nickname,
             QStringLiteral("* ") + W(Nickname) + QStringLiteral(" has parted (") + W(Reason) + u')');
}

void TfrmMain::sckIRCUserQuit(const std::string& Nickname, const std::string& /*User*/,
                              const std::string& /*Host*/, const std::string& Reason)
{
    if (!sckIRC.IsConnected()) return;
    userLeft(Nickname, QStringLiteral("* ") + W(Nickname) + QStringLiteral(" has Quit (") + W(Reason) + u')');
}

void TfrmMain::sckIRCUserKick(const std::string& KickedUser, const std::string& Kicker,
                              const std::string& /*ChannelName*/, const std::string& Reason)
{
    if (!sckIRC.IsConnected()) return;
    userLeft(KickedUser, QStringLiteral("* ") + W(KickedUser) + QStringLiteral(" was kicked by ") +
                             W(Kicker) + QStringLiteral(" (") + W(Reason) + u')');
}

void TfrmMain::sckIRCUserNickChange(const std::string& Oldnick, const std::string& Newnick)
{
    if (!sckIRC.IsConnected()) return;
    const QString from = W(Oldnick), to = W(Newnick);
    ApplyNickChange(chat_->nicks, chat_->clients, from, to);
    recomputeCounter(); // a renamed client is no longer selected
    AddDisplayLine(QStringLiteral("* ") + from + QStringLiteral(" is now known as ") + to);
}

void TfrmMain::sckIRCIRCMode(const std::string& Nickname, const std::string& /*Destination*/,
                             const std::string& Mode, const std::string& Parameter)
{
    // The parameter is shown before the mode, so a mode "+o" for bob set by alice reads "* alice
    // sets mode bob +o".
    AddDisplayLine(QStringLiteral("* ") + W(Nickname) + QStringLiteral(" sets mode ") + W(Parameter) + u' ' +
                   W(Mode));
    ApplyMode(chat_->nicks, W(Parameter), W(Mode));
}

// A listing can span several replies: each is added under its channel name, and the end marker
// turns the collection into the new nickname list. Until then the visible list is untouched.
void TfrmMain::sckIRCIRCNames(const std::string& Commanicks, const std::string& ChannelName, bool endofnames)
{
    if (!endofnames) {
        // Each name is decoded on its own: one older peer's name must not garble the others of its line.
        QString names;
        std::string_view rest = Commanicks;
        // Rebuilds the same comma-separated text from decoded pieces: "a,b,c" gives "a,", then
        // "b,", and the last name, which has no comma after it, is appended below the loop.
        for (std::size_t comma; (comma = rest.find(',')) != std::string_view::npos;
             rest.remove_prefix(comma + 1))
            names += FromWire(rest.substr(0, comma)) + u',';
        names += FromWire(rest);
        chat_->names.add(W(ChannelName), names);
        return;
    }
    // assign replaces the whole list instead of merging; when finish returns nothing, the present
    // list stays.
    if (auto listing = chat_->names.finish(W(ChannelName))) chat_->nicks.assign(std::move(*listing));
}

void TfrmMain::sckIRCIRCWho(const std::string& /*ChannelName*/, const std::string& Nickname,
                            const std::string& Username, const std::string& Hostname, const std::string& Name,
                            const std::string& /*Servername*/, const std::string& /*status*/,
                            const std::string& /*other*/, bool EndOfWho)
{
    if (EndOfWho) return;
    // A second source for the address that sckIRCServerQuoteChat reads from our JOIN, put together
    // in the same "user@host" form. Replies lacking either part must not overwrite a known
    // address.
    if (Nickname == sckIRC.IrcOptions.MyNick && !Username.empty() && !Hostname.empty())
        chat_->ownUserHost = Username + '@' + Hostname;
    ApplyWho(chat_->nicks, chat_->clients, W(Nickname), W(Name), W(sckIRC.IrcOptions.MyNick));
}

void TfrmMain::btnRepopClick()
{
    // With no nicknames listed no request goes out, and the client list keeps its entries.
    if (!sckIRC.IsConnected() || chat_->nicks.count() == 0) return;
    // Emptied before asking, since the replies arrive one by one and sckIRCIRCWho fills the list
    // again through ApplyWho.
    chat_->clients.clear();
    recomputeCounter();
    // One WHO for the whole lobby: a WHO per nickname gets a client of a real server throttled, and
    // past a few hundred nicknames disconnected. The replies carry the same realnames.
    sckIRC.Who(std::string(LobbyChannel));
}

int TfrmMain::selectedClientCount() const
{
    return static_cast<int>(ui->lstKRClients->selectionModel()->selectedRows().size());
}

// Counts the selection afresh instead of keeping a tally, so code that changes the client list or
// its selection has to call this afterwards.
void TfrmMain::recomputeCounter()
{
    ui->edtMaxPlayers->setText(CounterText(selectedClientCount()));
}

void TfrmMain::lstKRClientsClick()
{
    if (selectedClientCount() > MaxSelectedClients) {
        // Over the limit, the current item, normally the one just clicked, is deselected again.
        // The count is taken after that, so the field shows the selection that remains.
        if (QListWidgetItem* current = ui->lstKRClients->currentItem()) current->setSelected(false);
    }
    recomputeCounter();
}

void TfrmMain::edtMaxPlayersChange()
{
    // Works on a copy of the field's palette, so the other colours stay as they are and just the
    // text colour follows the content.
    QPalette palette = ui->edtMaxPlayers->palette();
    palette.setColor(QPalette::Text,
                     CounterIsBlue(ui->edtMaxPlayers->text()) ? QColor(Qt::blue) : QColor(Qt::black));
    ui->edtMaxPlayers->setPalette(palette);
}

void TfrmMain::lstNicknamesClick() {}

// ---- the input line ----------------------------------------------------------------------------------

void TfrmMain::edtInputKeyDown(int Key, Qt::KeyboardModifiers /*Shift*/)
{
    // Qt reports the main Enter key as Key_Return and the one on the keypad as Key_Enter.
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter) return;
    const QString text = ui->edtInput->text();
    if (text.isEmpty()) return;
    // The state is read once, before any action runs, so the whole plan rests on the connection as
    // it was when the key was pressed.
    const TChatInputState st{sckIRC.IsConnected(), sckIRC.IrcOptions.MyNick, chat_->ownUserHost};
    for (const TChatAction& a : PlanInput(ToWire(text), st)) {
        switch (a.kind) {
        case TChatActionKind::Show:
            // Display texts are decoded for the window, while the texts of Say and Act go to the
            // component as the bytes PlanInput returned.
            AddDisplayLine(QString::fromUtf8(a.text.data(), qsizetype(a.text.size())));
            break;
        case TChatActionKind::Say:
            sckIRC.PrivateMessage(a.target, a.text);
            break;
        case TChatActionKind::Act:
            sckIRC.Action(a.target, a.text);
            break;
        case TChatActionKind::Clear:
            chat_->display.clear();
            break;
        case TChatActionKind::Quit:
            sckIRC.Quit(ToWire(ui->edtQuitMsg->text()));
            break;
        case TChatActionKind::Connect:
            // Connect1Click quits when already connected, so this relies on PlanInput choosing
            // Connect just for a connection that is down.
            Connect1Click();
            break;
        }
    }
    ui->edtInput->clear();
}

// ---- the ignore list -----------------------------------------------------------------------------------

QString TfrmMain::currentNickEntry() const
{
    const QListWidgetItem* item = ui->lstNicknames->currentItem();
    // No current item gives an empty string; both callers below check for an item first, so that
    // empty name does not reach the ignore list.
    return item ? StripNickPrefix(item->text()) : QString();
}

void TfrmMain::AddUser1Click()
{
    if (!sckIRC.IsConnected() || !ui->lstNicknames->currentItem()) return;
    AddIgnored(state_.IgnoreList, ToWire(currentNickEntry()));
}

void TfrmMain::DeleteUser1Click()
{
    if (!sckIRC.IsConnected() || !ui->lstNicknames->currentItem()) return;
    RemoveIgnored(state_.IgnoreList, ToWire(currentNickEntry()));
}

void TfrmMain::OpenList1Click()
{
    frmIgnore->show();
    // show() does nothing for a dialog that is already open, perhaps behind the main window;
    // raise() brings it to the front.
    frmIgnore->raise();
}

TfrmIgnore* TfrmMain::ignoreDialog() const
{
    return frmIgnore;
}

QStringList TfrmMain::SelectedClients() const
{
    QStringList selected;
    // Walks the rows by index so the names come out in list order, whatever order they were
    // selected in.
    for (int i = 0; i < ui->lstKRClients->count(); ++i)
        if (ui->lstKRClients->item(i)->isSelected()) selected.append(ui->lstKRClients->item(i)->text());
    return selected;
}
