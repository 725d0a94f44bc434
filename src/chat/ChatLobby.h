#pragma once
// What the chat tab keeps between events: the display with its batching, the two lists with their
// look-up hashes, the names being gathered, the nickname fall-back and our own address as the server
// shows it. A child object of the main window, so the window's header needs no chat types.

#include "chat/ChatDisplay.h"
#include "chat/ListWidgetStore.h"
#include "chat/NickRules.h"

#include <QObject>
#include <optional>
#include <string>

class QListWidget;
class QPlainTextEdit;

class TChatLobby : public QObject {
    Q_OBJECT
public:
    TChatLobby(QObject* parent, QPlainTextEdit* display, QListWidget* nicknames, QListWidget* clients)
        : QObject(parent), display(display), nicks(nicknames), clients(clients)
    {
    }

    TChatDisplay display;
    TListWidgetStore nicks;
    TListWidgetStore clients;
    TNamesGatherer names;
    TNickFallback nickFallback;
    int nickRefusals = 0;
    bool nickGivenUp = false;
    std::string ownUserHost; // "user@host" from our own JOIN; empty while unknown
    // The window's port while a server entry with its own port is in use.
    std::optional<std::string> plainPort;
};
