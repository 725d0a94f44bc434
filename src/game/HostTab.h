#pragma once
// The Host Game tab: Start, the PWAD list, Get Addr, the demo boxes and server configuration files.
// Each handler gathers the controls into plain values, lets a pure function decide (PlanHostGame,
// the .krc reader and writer) and shows the outcome.

#include "game/HostSetup.h"

#include <QObject>
#include <QString>
#include <string>

class Dialogs;
class GameLauncher;
class LobbyRoster;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QWidget;
class TLobbySession;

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
    QLineEdit* edtCommandLine;
    QPushButton* btnStart;
    // Configuration tab, Chocolate-Doom Settings page
    QListWidget* lstPWADSearch;
    QCheckBox* chkClientRecordDemo;
    QLineEdit* lbledtClientDemoFilename;
    QCheckBox* chkHostRecordDemo;
    QLineEdit* lbledtHostDemoFilename;
    QCheckBox* chkDoom191demo;
};

class THostTab : public QObject {
    Q_OBJECT
public:
    THostTab(HostView view, TLobbySession& session, const LobbyRoster& roster, Dialogs& dialogs,
             GameLauncher& launcher, QObject* parent = nullptr);

    void btnStartClick();
    void btnAddPWADClick();
    void btnRepPWADClick();
    void btnDelPWADClick();
    void btnPWADBrowseClick();
    void lstPWADsClick();
    void tabStartShow();
    void btnGetIPClick();
    void sckIRCServerQuote(const std::string& Command);
    void chkClientRecordDemoClick();
    void chkHostRecordDemoClick();
    void btnSaveConfigClick();
    void btnLoadConfigClick();
    void btnConfigBrowseClick();

private:
    void bind();
    HostTabValues hostTabFromControls() const;
    void applyHostTab(const HostTabValues& values);
    HostSetup hostSetupFromControls() const;
    void resetHostDemoOptions();
    QString krcPath(const QString& typed) const;

    HostView view_;
    TLobbySession& session_;
    const LobbyRoster& roster_;
    Dialogs& dialogs_;
    GameLauncher& launcher_;
    QString dlgPWADsInitialDir_; // the PWAD dialog's starting folder
    std::string hostOwnPrefix_;  // "nick!user@host" from our last USERHOST reply
    std::string hostOwnServer_;  // the server that reply came from
};
