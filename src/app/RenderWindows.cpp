// Pictures of the windows for looking at them: each tab of the main window, each page of the
// Configuration tab and the About box, as PNG files in the folder given as the only argument.
#include "app/About.h"
#include "app/Main.h"
#include "getwad/GetWadBinding.h"
#include "platform/QtDialogs.h"
#include "platform/QtGameLauncher.h"
#include "ui_Main.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPainter>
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

// A box as a window manager frames it: a title bar with an icon, the caption and three buttons above
// it, so a caption too long for the box's width shows cut off in the picture as on the desktop.
void SaveFramed(QWidget* box, const QString& folder, const QString& name)
{
    QApplication::processEvents();
    const QPixmap inside = box->grab();
    QFont titleFont = box->font();
    titleFont.setBold(true);
    const int bar = QFontMetrics(titleFont).height() + 10;
    const int button = bar - 8;
    QPixmap framed(inside.width(), inside.height() + bar);
    framed.fill(QColor(60, 60, 70));
    QPainter painter(&framed);
    painter.drawPixmap(0, bar, inside);
    painter.fillRect(4, 4, button, button, QColor(200, 60, 40)); // the window icon
    const int buttons = 3 * (button + 4);
    painter.setPen(Qt::white);
    painter.setFont(titleFont);
    painter.setClipRect(8 + button, 0, inside.width() - buttons - button - 12, bar);
    painter.drawText(QRect(8 + button, 0, inside.width(), bar), Qt::AlignVCenter | Qt::AlignLeft,
                     box->windowTitle());
    painter.setClipping(false);
    for (int i = 1; i <= 3; ++i)
        painter.drawRect(inside.width() - i * (button + 4), 4, button, button);
    painter.end();
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!framed.save(file))
        std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(file));
    else
        std::printf("%s\n", qUtf8Printable(file));
}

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
    TfrmMain window(TfrmMainDeps{.programFolder = programFolder.path() + QLatin1Char('/'),
                                 .settingsFolder = QString(),
                                 .dialogs = dialogs,
                                 .launcher = launcher,
                                 .getWad = getWad});
    window.show();
    Ui::TfrmMain& ui = window.form();
    const std::pair<QWidget*, QString> tabs[] = {{ui.tabChat, QStringLiteral("tab-chat")},
                                                 {ui.tabOpenGames, QStringLiteral("tab-open-games")},
                                                 {ui.tabStart, QStringLiteral("tab-host-game")},
                                                 {ui.tabConfigure, QStringLiteral("tab-configuration")}};
    for (const auto& [tab, name] : tabs) {
        ui.pcMain->setCurrentWidget(tab);
        Save(&window, folder, name);
    }
    // The chat tab once a paste did not fit the input line: the note beside it.
    ui.pcMain->setCurrentWidget(ui.tabChat);
    QGuiApplication::clipboard()->setText(QString(400, QLatin1Char('w')));
    ui.edtInput->setFocus();
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(ui.edtInput, &paste);
    QApplication::processEvents();
    Save(&window, folder, QStringLiteral("tab-chat-input-full"));
    ui.edtInput->clear();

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
    const auto input = QtDialogs::InputBox(&window, QStringLiteral("Download WAD file"),
                                           QStringLiteral("Enter WAD name:"), QString());
    input->show();
    SaveFramed(input.get(), folder, QStringLiteral("getwad-download"));
    return 0;
}
