#pragma once
// The GetWAD menu: download a WAD into the first PWAD folder, or open the library's own setup.

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class Dialogs;
class GetWadBinding;
class QAction;
class QWidget;
class THandlerGuard;

struct GetWadMenuView {
    QWidget* window; // parent of the boxes and the library's windows
    QAction* FetchWAD1;
    QAction* Setup1;
};

class TGetWadMenu : public QObject {
    Q_OBJECT
public:
    // pwadFolders: the PWAD folders of the settings; the first takes the download. settingsFile: the settings
    // file as the library is given it (by default the bare name).
    TGetWadMenu(GetWadMenuView view, THandlerGuard& guard, Dialogs& dialogs, GetWadBinding& getWad,
                std::function<std::vector<std::string>()> pwadFolders, std::string settingsFile = {},
                QObject* parent = nullptr);

    void FetchWAD1Click();
    void Setup1Click();

private:
    GetWadMenuView view_;
    Dialogs& dialogs_;
    GetWadBinding& getWad_;
    std::function<std::vector<std::string>()> pwadFolders_;
    std::string settingsFile_;
};
