// The Help menu: the program's web pages and change log, opened by the desktop, and the About box.
#include "app/About.h"
#include "app/Main.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

void TfrmMain::KestruneWebsite1Click()
{
    deps_.dialogs.openUrl(QUrl(QStringLiteral(KESTRUNE_HELP_URL)));
}

void TfrmMain::Website1Click()
{
    deps_.dialogs.openUrl(QUrl(QStringLiteral(KESTRUNE_WEBSITE_URL)));
}

void TfrmMain::Forum1Click()
{
    deps_.dialogs.openUrl(QUrl(QStringLiteral(KESTRUNE_FORUM_URL)));
}

void TfrmMain::Changelog1Click()
{
    // By its bare name, so it is found in the current folder.
    deps_.dialogs.openUrl(
        QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("changelog.txt"))));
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
