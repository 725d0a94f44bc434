#pragma once
// The Open Games tab: every game open right now in the lobby, and Chocolate Doom servers on the local
// network, with what each needs and whether it can be played from here; Join Game (or a double
// click) asks the host for a seat, and the host's invitation then runs the usual checks and starts
// the game without asking again.
//
// The list comes from the hosts' adverts: one question to the lobby on joining it (hosts answer
// privately), the adverts they send to the lobby, their withdrawals, and the lobby's own news of a
// host leaving or renaming. Rows on screen are asked with the game's own query at most every 30 s,
// for their ping and their real state, unless the settings say not to.

#include "game/GameQuerier.h"
#include "game/OpenGameList.h"
#include "game/OpenGameStatus.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

class Dialogs;
class GameLauncher;
class LobbyRoster;
class OpenGamesModel;
class QCheckBox;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTabWidget;
class QTableView;
class QWidget;
class TJoinHandler;
class TLobbySession;
struct TGameNo;

// The tab's controls, by their names on the form.
struct OpenGamesView {
    QWidget* window; // parent of the boxes
    QTabWidget* pcMain;
    QWidget* tabOpenGames;
    QTableView* tblOpenGames;
    QCheckBox* chkHideFullStarted;
    QCheckBox* chkOnlyPlayable;
    QPushButton* btnJoinGame;
    QPushButton* btnRefreshGames;
    QLabel* lblOpenGamesNote;
};

class TOpenGamesTab : public QObject {
    Q_OBJECT
public:
    TOpenGamesTab(OpenGamesView view, TLobbySession& session, LobbyRoster& roster, Dialogs& dialogs,
                  GameLauncher& launcher, TJoinHandler& join, QObject* parent = nullptr);
    ~TOpenGamesTab() override;

    void btnJoinGameClick();
    void btnRefreshGamesClick();
    void tblOpenGamesDoubleClick();

    const OpenGameList& list() const { return list_; }
    OpenGamesModel& model() { return *model_; }
    TGameQuerier& querier() { return querier_; }
    // Whether listed games are asked with the game's query: the settings' "Ping listed games".
    bool pinging() const;
    // How often a row is asked, and the local network searched, at most; tests shorten it.
    std::chrono::milliseconds probeGap{30000};
    // How often the lobby may be asked again with Refresh.
    std::chrono::milliseconds askGap{60000};

private:
    void bind();
    void lobbyJoined(const std::string& channel);
    void channelNotice(const std::string& nick, const std::string& channel, const std::string& text);
    void privateNotice(const std::string& nick, const std::string& text);
    // A seat request the connection took with it: said, and not waited for.
    void sckIRCNotSent(const std::string& Line);
    void advertHeard(const std::string& nick, const std::string& text);
    void seatRefused(const std::string& host, const TGameNo& no);
    void probed(const std::string& key, const OpenGameProbe& probe);
    void tick();
    void probeVisibleRows(bool lanToo);
    void askLobby();
    void joinLan(const OpenGame& game, const OpenGameAssessment& assessment);
    void changed();
    bool inLobby(const std::string& nick) const;
    LocalGameFiles localFiles();
    std::optional<std::string> cachedChecksum(const std::string& path);
    void learnOwnVersion();
    void note(const QString& text);
    // What an empty table says: why nothing is listed, and what brings games in.
    void showEmptyHint();
    std::optional<std::string> selectedKey() const;

    OpenGamesView view_;
    TLobbySession& session_;
    LobbyRoster& roster_;
    Dialogs& dialogs_;
    GameLauncher& launcher_;
    TJoinHandler& join_;
    OpenGameList list_;
    OpenGamesModel* model_;
    QSortFilterProxyModel* filter_;
    QLabel* emptyHint_; // over the table's empty viewport
    TGameQuerier querier_;
    QTimer tick_;
    std::optional<std::chrono::steady_clock::time_point> lastAsked_;  // krGWho to the lobby
    std::optional<std::chrono::steady_clock::time_point> lastSearch_; // the local network
    struct Sum {
        qint64 size;
        qint64 modified;
        std::string checksum;
    };
    std::map<std::string, Sum> sums_; // by path
    std::string versionOf_;           // the executable whose version is known or asked
    std::string ownVersion_;
    // The settings a row is judged by (the game's and IWAD folders, the PWAD folders, pinging), as
    // last judged.
    std::optional<std::tuple<std::string, std::string, std::string, std::vector<std::string>, bool>>
        judgedBy_;
};
