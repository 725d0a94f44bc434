#pragma once
// The Host Game tab: Start, the PWAD list, Get Addr, the demo boxes and server configuration files.
// Each handler gathers the controls into plain values, lets a pure function decide (PlanHostGame,
// the .krc reader and writer) and shows the outcome.

#include "game/HostSetup.h"
#include "irc/VortexLink.h"
#include "session/AnswerWait.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Dialogs;
class GameLauncher;
class LobbyRoster;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TOpenGameHosting;
struct PortMapProblem;
class PortMapper;
class QWidget;
class TLobbySession;
struct PortMapInfo;

// The controls the host tab works with, by their names on the form.
struct HostView {
    QWidget* window; // parent of the boxes
    QTabWidget* pcMain;
    QWidget* tabStart;
    QLineEdit* edtConfigPath;
    QPushButton* btnConfigBrowse;
    QPushButton* btnLoadConfig;
    QPushButton* btnSaveConfig;
    QButtonGroup* grpGameModeGroup;
    QButtonGroup* grpGameTypeGroup;
    QButtonGroup* grpGameGroup;
    QButtonGroup* grpSkillGroup;
    QButtonGroup* grpDupAmountGroup;
    QLineEdit* edtMapName;
    QLineEdit* edtFragLimit;
    QLineEdit* edtTimeLimit;
    QCheckBox* chkNoMonsters;
    QCheckBox* chkItemRespawn;
    QListWidget* lstPWADs;
    QLineEdit* edtPWADPath;
    QPushButton* btnPWADBrowse;
    QPushButton* btnAddPWAD;
    QPushButton* btnRepPWAD;
    QPushButton* btnDelPWAD;
    QLineEdit* edtIPAddr;
    QPushButton* btnGetIP;
    QLineEdit* edtPortNum;
    QCheckBox* chkDedicated;
    QCheckBox* chkExtraTic;
    QCheckBox* chkOldsync;
    QCheckBox* chkOpenGame;     // "Open to the lobby"
    QSpinBox* spnPlayersWanted; // "Players wanted"
    QLineEdit* edtCommandLine;
    QPushButton* btnStart;
};

inline constexpr const char* kNoFragLimit = "Chocolate Doom has no frag limit: a Deathmatch game ends with "
                                            "its Time Limit, or when the players leave.";
inline constexpr const char* kTimeLimitHint = "Minutes a Deathmatch game lasts; 0 for none.";
inline constexpr const char* kTimeLimitDeathmatchOnly =
    "Chocolate Doom keeps a time limit in Deathmatch games only: choose Deathmatch under Game Type to set "
    "one.";

class THostTab : public QObject {
    Q_OBJECT
public:
    THostTab(HostView view, TLobbySession& session, LobbyRoster& roster, Dialogs& dialogs,
             GameLauncher& launcher, PortMapper* portMapper = nullptr, QObject* parent = nullptr);
    ~THostTab() override;

    void btnStartClick();
    void btnAddPWADClick();
    void btnRepPWADClick();
    void btnDelPWADClick();
    void btnPWADBrowseClick();
    void lstPWADsClick();
    void tabStartShow();
    void btnGetIPClick();
    void sckIRCServerQuote(const std::string& Command);
    void btnSaveConfigClick();
    void btnLoadConfigClick();
    void btnConfigBrowseClick();
    void sckIRCMessageNotice(const std::string& NickName, const std::string& Content);
    void sckIRCUserNickChange(const std::string& Oldnick, const std::string& Newnick);
    // Which games have their IWAD in the IWAD folder (the Game list's order). Until the user picks a
    // game or loads a set-up, the Game list shows one that is there.
    void gamesPresent(const std::vector<bool>& present);
    // An invitation that never left is not waited for.
    void sckIRCNotSent(const std::string& Line);

    // This computer's addresses on its networks, for a game on the local network; tests set their own.
    std::function<std::vector<std::string>()> LocalAddresses;
    // The router's outside address once the port mapping learnt it; empty while unknown.
    void setRouterAddress(const std::string& address) { routerAddress_ = address; }
    // How long invited players have to answer before the host is told they did not.
    int answerTimeoutMs = 120000;
    // The last game started from the tab is still running.
    bool gameRunning() const { return gameRunning_; }
    // Invited players whose answer is still awaited, in lower case.
    std::vector<std::string> awaitedAnswers() const;
    // The open game hosted from the tab, while it waits for players.
    TOpenGameHosting& hosting() { return *hosting_; }
    // Makes an open game's id; tests put their own in.
    std::function<std::string()> NewGameId;

private:
    void bind();
    void showGames();
    void checkLimitFields();
    HostTabValues hostTabFromControls() const;
    void applyHostTab(const HostTabValues& values);
    HostSetup hostSetupFromControls() const;
    void resetHostDemoOptions();
    // gameWindow: the host plays in a window of the game's own (not a dedicated server).
    void awaitAnswers(const std::vector<std::string>& players, bool gameWindow);
    void tellWhoIsComing();
    bool someoneMayBeOutside(const std::vector<std::string>& players) const;
    void awaitAnswer(const std::string& player);
    void chkOpenGameClick();
    bool mappingWanted() const;
    void portMapped(const PortMapInfo& info);
    void portNotMapped(const PortMapProblem& problem);
    void hostedGameEnded();
    void answersTimedOut();
    QString krcPath(const QString& typed) const;

    HostView view_;
    TLobbySession& session_;
    LobbyRoster& roster_;
    Dialogs& dialogs_;
    GameLauncher& launcher_;
    PortMapper* portMapper_;
    bool fillAddressOnMapping_ = false; // Get Addr asked the router for its outside address
    // Get Addr's USERHOST, until its reply comes.
    TAnswerWait userhost_;
    QString dlgPWADsInitialDir_; // the PWAD dialog's starting folder
    std::string hostOwnPrefix_;  // "nick!user@host" from our last USERHOST reply
    std::string hostOwnServer_;  // the server that reply came from
    std::string routerAddress_;
    QString lastAdvice_; // the router advice told last, and when
    VortexClock::time_point lastAdviceAt_{};
    bool gameRunning_ = false;
    bool gameChosen_ = false; // the user picked the game, or loaded a set-up
    QString mapHint_;         // the Map # field's own hint, shown while what it holds is fine
    unsigned gameNumber_ = 0; // counts started games; a finish of an older one is stale
    std::map<std::string, std::string> awaiting_; // invited players without an answer: key -> as sent
    struct Answers {
        int joined = 0;
        int notComing = 0;
        bool gameWindow = false;
    } answers_; // of the last game's invitations
    QTimer answerTimer_;
    std::unique_ptr<TOpenGameHosting> hosting_;
};
