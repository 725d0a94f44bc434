#pragma once
// The settings file and the Configuration tab: loading at start, the checks and the writes of Save
// and Session Save, the folder, colour and font pickers, the server list.

#include "platform/GameSearch.h"

#include <QObject>
#include <QString>
#include <optional>

class Dialogs;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class TLobbySession;

// The controls the Configuration tab works with, by their names on the form.
struct SettingsView {
    QWidget* window; // moved and sized by the window locks; parent of the boxes
    QTabWidget* pcMain;
    QWidget* tabConfigure;
    QTabWidget* pcConfig;
    // Chat Setup
    QLineEdit* edtNick;
    QLineEdit* edtAltNick;
    QComboBox* cmbbxServer;
    QLineEdit* edtQuitMsg;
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
    QCheckBox* chkDoom191demo;
    QCheckBox* chkMapGamePort;
    QPushButton* btnTSOConfig;
    QPushButton* btnSaveMainConfig;
    // The chat tab's controls whose looks the Program Settings page sets
    QPlainTextEdit* richedtDisplay;
    QWidget* lstNicknames;
    QLineEdit* edtInput;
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
    // The window locks: with a box ticked and the file open, the stored size or position again.
    void applyWindowLocks();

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

private:
    void bind();
    void showSettingsCheck(const QString& text, int page, QWidget* field);
    bool takeCheckedFields(bool writeToFile);
    void chooseBackgroundColour(QWidget* control);
    void chooseFont(QWidget* control);
    void chooseFolderInto(QLineEdit* field);
    void loadServerList();
    void saveServerList();
    // Searched once, on the first start or when a stored set-up lacks a folder.
    const FoundGame& foundGame();
    QString downloadFolder() const;
    std::string foundOr(const std::string& found, const std::string& fallback);
    void showGameSearch();

    SettingsView view_;
    TLobbySession& session_;
    Dialogs& dialogs_;
    GameSearchPlaces gamePlaces_;
    std::optional<FoundGame> foundGame_;
};
