#pragma once
// The Configuration tab: the only object that touches its controls. It fills them from the settings
// model (TLobbySession::settings()) and takes them back into it through the binding rows of
// SettingsPage.cpp, at once or at Save as the model's rows say; it loads the file at start and
// writes it at Save, with Save's checks; the folder, colour, font and certificate pickers, the
// server list, the demo boxes.

#include "platform/GameSearch.h"
#include "session/SettingsModel.h"

#include <QObject>
#include <QString>
#include <optional>

class Dialogs;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class TLobbySession;

// The controls of the Configuration tab, by their names on the form.
struct SettingsView {
    QWidget* window; // parent of the boxes; Save takes its bounds
    QTabWidget* pcMain;
    QWidget* tabConfigure;
    QTabWidget* pcConfig;
    // Chat Setup
    QLineEdit* edtNick;
    QLineEdit* edtAltNick;
    QComboBox* cmbbxServer;
    QLineEdit* edtQuitMsg;
    QLineEdit* edtAccount;
    QLineEdit* edtPassword;
    QLineEdit* edtTlsCaFile;
    QCheckBox* chkPlainLoginNearby;
    QPushButton* btnTlsCaFileSelect;
    // Profile Information
    QLineEdit* edtLocation;
    QLineEdit* edtEmailAddr;
    QLineEdit* edtWebAddr;
    QLineEdit* edtAddInfo;
    // Program Settings
    QPushButton* btnDispColour;
    QPushButton* btnDispFont;
    QPushButton* btnNickColour;
    QPushButton* btnNickFont;
    QPushButton* btnTextBGColour;
    QPushButton* btnTextFont;
    QCheckBox* chkLockWindowSize;
    QCheckBox* chkLockWindowPosition;
    QCheckBox* chkFlashOnGame;
    QCheckBox* chkBeepOnGame;
    QCheckBox* chkMinToTray;
    QCheckBox* chkAlertOnHighlight;
    QCheckBox* chkChatLog;
    QSpinBox* edtChatLines;
    // Chocolate-Doom Settings
    QLineEdit* edtChocDoomExe;
    QLineEdit* edtChocDoomPath;
    QPushButton* btnChocDoomDirSelect;
    QLineEdit* edtIWADPath;
    QPushButton* btnIWADPathSelect;
    QListWidget* lstPWADSearch;
    QPushButton* btnAddPWADPath;
    QPushButton* btnDelPWADPath;
    QLabel* lblGameSearch; // what the first start found of the game
    QCheckBox* chkClientRecordDemo;
    QLineEdit* lbledtClientDemoFilename;
    QCheckBox* chkHostRecordDemo;
    QLineEdit* lbledtHostDemoFilename;
    QCheckBox* chkDoom191demo;
    QCheckBox* chkMapGamePort;
    QCheckBox* chkPingListedGames;
    // The bottom bar
    QPushButton* btnTSOConfig;
    QPushButton* btnSaveMainConfig;
};

class TSettingsPage : public QObject {
    Q_OBJECT
public:
    // gamePlaces: where a first start looks for Chocolate Doom and the IWADs (none: it looks nowhere
    // and the program folder stands in, as for a copy that brings its own game).
    TSettingsPage(SettingsView view, TLobbySession& session, Dialogs& dialogs,
                  GameSearchPlaces gamePlaces = {}, QObject* parent = nullptr);

    void OpenSettingsFile();
    void CloseSettingsFile();
    void LoadProgConfig();
    // The settings steps of the window's creation; the first run (no file) brings this tab forward.
    void LoadSettingsAtStart();

    void btnSaveMainConfigClick();
    void btnTSOConfigClick();
    void btnChocDoomDirSelectClick();
    void btnIWADPathSelectClick();
    void btnAddPWADPathClick();
    void btnDelPWADPathClick();
    void btnDispColourClick();
    void btnDispFontClick();
    void btnNickColourClick();
    void btnNickFontClick();
    void btnTextBGColourClick();
    void btnTextFontClick();
    // The server list as typed into the drop-down: joins the sorted list and is selected.
    void cmbbxServerEntered();
    void btnTlsCaFileSelectClick();
    // A demo file name can be typed exactly while its "Record Demo" box is ticked.
    void chkClientRecordDemoClick();
    void chkHostRecordDemoClick();

private:
    void bind();
    // The controls from the model: every bound one, or (atOnceOnly) those whose value the model may
    // change under them, where they differ.
    void fillControls(bool atOnceOnly);
    // The model from the controls whose rows apply at once.
    void takeAtOnce();
    void takeServerList();
    void takePwadDirectories();
    void showSettingsCheck(const QString& text, int page, QWidget* field);
    bool takeCheckedFields(bool writeToFile);
    void chooseBackgroundColour(TLooks TSettings::*looks);
    void chooseFont(TLooks TSettings::*looks);
    void chooseFolderInto(QLineEdit* field);
    void fillServerList();
    // The password typed on the page goes into the session's memory and, with Save, into the secret
    // store; the field is emptied either way.
    void takePassword(bool keep);
    // Searched once, on the first start or when a stored set-up lacks a folder.
    const FoundGame& foundGame();
    std::string foundOr(const std::string& found, const std::string& fallback);
    void showGameSearch();
    void reportGameFolders();

    SettingsView view_;
    TLobbySession& session_;
    Dialogs& dialogs_;
    GameSearchPlaces gamePlaces_;
    std::optional<FoundGame> foundGame_;
    bool followFolders_ = false; // the start has filled the folders in
};
