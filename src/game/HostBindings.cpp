// Binds the Host Game tab's handlers.
#include "app/Main.h"
#include "ui_Main.h"

#include "platform/Dialogs.h"
#include "platform/GameLauncher.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

void TfrmMain::bindHostEvents()
{
    on(ui->btnStart, &QPushButton::clicked, &TfrmMain::btnStartClick);
    on(ui->btnAddPWAD, &QPushButton::clicked, &TfrmMain::btnAddPWADClick);
    on(ui->btnRepPWAD, &QPushButton::clicked, &TfrmMain::btnRepPWADClick);
    on(ui->btnDelPWAD, &QPushButton::clicked, &TfrmMain::btnDelPWADClick);
    on(ui->btnPWADBrowse, &QPushButton::clicked, &TfrmMain::btnPWADBrowseClick);
    on(ui->lstPWADs, &QListWidget::clicked, &TfrmMain::lstPWADsClick);
    on(ui->btnGetIP, &QPushButton::clicked, &TfrmMain::btnGetIPClick);
    on(ui->btnSaveConfig, &QPushButton::clicked, &TfrmMain::btnSaveConfigClick);
    on(ui->btnLoadConfig, &QPushButton::clicked, &TfrmMain::btnLoadConfigClick);
    on(ui->btnConfigBrowse, &QPushButton::clicked, &TfrmMain::btnConfigBrowseClick);
    on(ui->pcMain, &QTabWidget::currentChanged, [this] {
        if (ui->pcMain->currentWidget() == ui->tabStart) tabStartShow();
    });

    // toggled, not clicked: clearing a box from code must disable its field as well.
    on(ui->chkHostRecordDemo, &QCheckBox::toggled, &TfrmMain::chkHostRecordDemoClick);
    on(ui->chkClientRecordDemo, &QCheckBox::toggled, &TfrmMain::chkClientRecordDemoClick);
    chkHostRecordDemoClick();
    chkClientRecordDemoClick();

    // "&Start Game" is the window's default button: Enter on any control of the tab that is not a
    // button (a field, a box, a radio item, the PWAD list) starts the game.
    ui->btnStart->setDefault(true);
    QList<QWidget*> controls;
    for (QWidget* w : ui->tabStart->findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) ||
            qobject_cast<QListWidget*>(w))
            controls << w;
    for (QWidget* control : controls)
        onKeyDown(control, [this](int key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_Return || key == Qt::Key_Enter) btnStartClick();
        });

    // Whoever else listens to raw server lines keeps getting them.
    auto earlier = std::move(sckIRC.OnServerQuote);
    sckIRC.OnServerQuote = [this, earlier](TVortex& Sender, const std::string& Command) {
        if (earlier) earlier(Sender, Command);
        guarded([&] { sckIRCServerQuote(Sender, Command); });
    };

    // Joined games report through the same launcher.
    if (deps_.launcher && !deps_.launcher->onEarlyExit)
        deps_.launcher->onEarlyExit = [this](const QString& report) { deps_.dialogs->error(this, report); };
}
