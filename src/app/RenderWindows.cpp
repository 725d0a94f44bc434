// Pictures of the windows for looking at them: each tab of the main window, each page of the
// Configuration tab and the About box, as PNG files in the folder given as the only argument.
#include "app/About.h"
#include "app/Main.h"
#include "getwad/GetWadBinding.h"
#include "platform/QtDialogs.h"
#include "platform/QtGameLauncher.h"
#include "ui_Main.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

namespace {

void Save(QWidget* widget, const QString& folder, const QString& name)
{
    QApplication::processEvents();
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(file))
        std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(file));
    else
        std::printf("%s\n", qUtf8Printable(file));
}

// Nothing is fetched here.
class NoGetWad : public GetWadBinding {
public:
    int fetch(QWidget*, const std::string&, const std::string&, const std::string&,
              const std::string&) override
    {
        return 0;
    }
    void setup(QWidget*, const std::string&, const std::string&) override {}
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    QTemporaryDir programFolder;
    QtDialogs dialogs; // never shown: nothing here asks anything
    QtGameLauncher launcher;
    NoGetWad getWad;
    TfrmMain window(
        TfrmMainDeps{programFolder.path() + QLatin1Char('/'), QString(), dialogs, launcher, getWad});
    window.show();
    Ui::TfrmMain& ui = window.form();
    const QString tabs[] = {QStringLiteral("tab-chat"), QStringLiteral("tab-host-game"),
                            QStringLiteral("tab-configuration")};
    for (int i = 0; i < ui.pcMain->count(); ++i) {
        ui.pcMain->setCurrentIndex(i);
        Save(&window, folder, tabs[i]);
    }
    ui.pcMain->setCurrentWidget(ui.tabConfigure);
    const QString pages[] = {QStringLiteral("config-0-chat-setup"), QStringLiteral("config-1-profile"),
                             QStringLiteral("config-2-program-settings"),
                             QStringLiteral("config-3-chocolate-doom")};
    for (int i = 0; i < ui.pcConfig->count(); ++i) {
        ui.pcConfig->setCurrentIndex(i);
        Save(&window, folder, pages[i]);
    }
    window.About1Click();
    Save(window.AboutBox, folder, QStringLiteral("about"));
    return 0;
}
