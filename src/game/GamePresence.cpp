/*
 * Marks which of the listed games have their IWAD in the folder now in effect. Bringing tabStart
 * to the front runs refresh, which takes the path from iwadFolder, has IwadsPresent check the file
 * names there, and redraws the labels. One row index runs through Games, the results, the labels
 * and the button ids, so all four must keep the same order.
 */
#include "game/GamePresence.h"

#include "lobby/Globals.h"
#include "platform/GameSearch.h"
#include "platform/HandlerGuard.h"
#include "platform/TextBytes.h"
#include "session/LobbySession.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QTabWidget>

TGamePresence::TGamePresence(GamePresenceView view, TLobbySession& session, const GameFileView& files,
                             QObject* parent)
    : QObject(parent), view_(std::move(view)), session_(session), files_(files)
{
    session_.guard().on(view_.pcMain, &QTabWidget::currentChanged, this, [this] {
        if (view_.pcMain->currentWidget() == view_.tabStart) refresh();
    });
}

QString TGamePresence::iwadFolder() const
{
    const TSettings& settings = session_.settings();
    const std::string& stored = settings.ProgConfig.IWADPath;
    return FromBytes(stored.empty() ? settings.IWADPathShown : stored);
}

void TGamePresence::refresh()
{
    const QString folder = iwadFolder();
    std::vector<std::string_view> iwads;
    for (const TGame& game : Games)
        iwads.push_back(game.IWAD);
    const std::vector<bool> present = IwadsPresent(ToBytes(folder), iwads, files_);
    // Stops at the shorter of the two lists, so a surplus label or game is left alone;
    // presentGames still carries the result for the whole table.
    for (std::size_t i = 0; i < view_.marks.size() && i < iwads.size(); ++i) {
        QLabel* mark = view_.marks[i];
        const QString file = FromBytes(std::string(iwads[i]));
        const QAbstractButton* item = view_.grpGameGroup->button(static_cast<int>(i));
        const QString game = item != nullptr ? item->text() : file;
        mark->setText(present[i] ? QStringLiteral("\u2713") : QString());
        if (folder.isEmpty())
            mark->setToolTip(QStringLiteral("No IWAD folder is set on the Configuration tab"));
        else
            mark->setToolTip(present[i] ? QStringLiteral("%1 is in %2").arg(file, folder)
                                        : QStringLiteral("%1 is not in %2").arg(file, folder));
        // An absent IWAD leaves the label blank, so the accessible name has to say it in words.
        mark->setAccessibleName(present[i] ? QStringLiteral("%1: present").arg(game.trimmed())
                                           : QStringLiteral("%1: missing").arg(game.trimmed()));
        QPalette palette = mark->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 128, 0));
        mark->setPalette(palette);
    }
    emit presentGames(present);
}
