#pragma once
// Notices from other users: game invitations (asked, checked, joined) and the player profile lookup
// (answered, shown). Owns the player information dialog.

#include <QObject>
#include <QString>
#include <functional>
#include <string>

class Dialogs;
class GameLauncher;
class GetWadBinding;
class LobbyRoster;
class QAction;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QWidget;
class TLobbySession;
class TfrmPlayerLookup;

// The controls the join handler reads, by their names on the form.
struct JoinView {
    QWidget* window; // flashed on an invitation; parent of the boxes and the player dialog
    QCheckBox* chkFlashOnGame;
    QCheckBox* chkBeepOnGame;
    QListWidget* lstPWADSearch;
    QCheckBox* chkClientRecordDemo;
    QLineEdit* lbledtClientDemoFilename;
    QCheckBox* chkDoom191demo;
    QAction* Lookup1;       // Player > Lookup
    QAction* LookupPlayer1; // the client list's popup
};

class TJoinHandler : public QObject {
    Q_OBJECT
public:
    TJoinHandler(JoinView view, TLobbySession& session, const LobbyRoster& roster, Dialogs& dialogs,
                 GameLauncher& launcher, GetWadBinding& getWad, QObject* parent = nullptr);

    void sckIRCMessageNotice(const std::string& NickName, const std::string& Content);
    void Lookup1Click();
    TfrmPlayerLookup* playerDialog() const { return frmPlayerLookup; }

    // The invitation alert: flashes the top-level window for msec, sounds the system beep. Tests put
    // recorders in their place.
    std::function<void(QWidget* window, int msec)> AlertWindow;
    std::function<void()> AlertBeep;

private:
    void JoinGame(const std::string& NickName, const std::string& Content);
    void AnswerPlayerInfo(const std::string& NickName);
    void ShowPlayerInfo(const std::string& Content);

    JoinView view_;
    TLobbySession& session_;
    const LobbyRoster& roster_;
    Dialogs& dialogs_;
    GameLauncher& launcher_;
    GetWadBinding& getWad_;
    TfrmPlayerLookup* frmPlayerLookup = nullptr; // created hidden, a child window of the main window
};
