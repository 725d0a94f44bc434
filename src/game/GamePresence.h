#pragma once
// The marks beside the Game list: which of its IWADs are in the IWAD folder that a start would use,
// looked at again each time the Host Game tab comes forward (the folder may have been set, or a
// file added, meanwhile).

#include <QObject>
#include <QString>
#include <vector>

class GameFileView;
class QButtonGroup;
class QLabel;
class QTabWidget;
class QWidget;
class TLobbySession;

struct GamePresenceView {
    QTabWidget* pcMain;
    QWidget* tabStart;
    QButtonGroup* grpGameGroup;
    std::vector<QLabel*> marks; // one beside each item of the Game list, in its order
};

class TGamePresence : public QObject {
    Q_OBJECT
public:
    // The first look is the owner's refresh(), once presentGames is wired.
    TGamePresence(GamePresenceView view, TLobbySession& session, const GameFileView& files,
                  QObject* parent = nullptr);

    // The folder in effect: the settings' IWAD folder, or before the first Save the field's.
    QString iwadFolder() const;
    void refresh();

signals:
    // After each look: which games of the table have their IWAD there, in its order.
    void presentGames(const std::vector<bool>& present);

private:
    GamePresenceView view_;
    TLobbySession& session_;
    const GameFileView& files_;
};
