#pragma once
// The settings file and the Configuration tab: loading at start, the checks and the writes of Save
// and Session Save, the folder, colour and font pickers, the server list.

#include <QObject>
#include <QString>

class Dialogs;
class QCheckBox;
class QComboBox;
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
    TSettingsPage(SettingsView view, TLobbySession& session, Dialogs& dialogs, QObject* parent = nullptr);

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

    SettingsView view_;
    TLobbySession& session_;
    Dialogs& dialogs_;
};
