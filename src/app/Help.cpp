// The Help menu: the help page and change log shipped with the program, the web pages, all opened by
// the desktop, and the About box.
#include "app/About.h"
#include "app/Main.h"
#include "platform/Dialogs.h"
#include "platform/InstallLayout.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

namespace {

const QString kHelpPage = QStringLiteral("help.html");
const QString kChangeLog = QStringLiteral("changelog.txt");

} // namespace

// Without a desktop that can start a browser or viewer nothing would happen at all; the box gives
// the address so it can be opened by hand.
void TfrmMain::openOrSay(const QUrl& url, const QString& what)
{
    if (deps_.dialogs.openUrl(url)) return;
    const QString where = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
    deps_.dialogs.error(
        this,
        QStringLiteral("No program could be started to show %1. Open it by hand:\n%2").arg(what, where));
}

// The help page comes with the program, so it works offline and matches this version; a copy without
// it falls back to the on-line help.
void TfrmMain::KestruneWebsite1Click()
{
    const QString page = ProgramDocument(deps_.programFolder, kHelpPage);
    if (page.isEmpty())
        openOrSay(QUrl(QStringLiteral(KESTRUNE_HELP_URL)), QStringLiteral("the help"));
    else
        openOrSay(QUrl::fromLocalFile(page), QStringLiteral("the help page"));
}

void TfrmMain::Website1Click()
{
    openOrSay(QUrl(QStringLiteral(KESTRUNE_WEBSITE_URL)), QStringLiteral("the web site"));
}

void TfrmMain::Forum1Click()
{
    openOrSay(QUrl(QStringLiteral(KESTRUNE_FORUM_URL)), QStringLiteral("the forum"));
}

// The program's own change log, beside it or in the installed documents folder, whatever the current
// folder is.
void TfrmMain::Changelog1Click()
{
    const QString log = ProgramDocument(deps_.programFolder, kChangeLog);
    if (log.isEmpty()) {
        deps_.dialogs.error(this, QStringLiteral("The change log %1 is neither beside the program nor in its "
                                                 "documents folder.")
                                      .arg(kChangeLog));
        return;
    }
    openOrSay(QUrl::fromLocalFile(log), QStringLiteral("the change log"));
}

void TfrmMain::About1Click()
{
    if (!AboutBox->isVisible()) {
        QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
        if (screen != nullptr) {
            QRect frame = AboutBox->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            AboutBox->move(frame.topLeft());
        }
    }
    AboutBox->show();
    AboutBox->raise();
    AboutBox->activateWindow();
}
