/*
 * Shows the ignore list in a list box where the user can add and delete nicknames. FormShow fills
 * the box from IgnoreList, the two buttons change only the box, and FormClose replaces IgnoreList
 * with the box's contents after a Yes. IgnoreList is a reference to the caller's list, so that
 * list must outlive the dialog.
 */
#include "chat/IgnoreDialog.h"

#include "platform/Dialogs.h"
#include "platform/TextBytes.h"
#include "ui_dlgIgnore.h"

#include <QCloseEvent>
#include <QGuiApplication>

TfrmIgnore::TfrmIgnore(TStringList& ignoreList, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TfrmIgnore>()), IgnoreList(ignoreList), dialogs_(dialogs)
{
    ui->setupUi(this);
    setFixedSize(201, 275);
    connect(ui->btnAdd, &QPushButton::clicked, this, &TfrmIgnore::btnAddClick);
    connect(ui->btnDel, &QPushButton::clicked, this, &TfrmIgnore::btnDelClick);
}

TfrmIgnore::~TfrmIgnore() = default;

void TfrmIgnore::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored; refilling the box then would throw away unsaved edits.
    if (!event->spontaneous()) FormShow();
}

void TfrmIgnore::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void TfrmIgnore::FormShow()
{
    ui->lstUsers->clear();
    for (const auto& entry : TextToList(ListToText(IgnoreList, ' '), ' '))
        ui->lstUsers->addItem(FromWire(entry));
}

TStringList TfrmIgnore::shownEntries() const
{
    TStringList entries;
    for (int i = 0; i < ui->lstUsers->count(); ++i)
        entries.push_back(ToBytes(ui->lstUsers->item(i)->text()));
    return entries;
}

void TfrmIgnore::btnAddClick()
{
    const QString nick = dialogs_
                             .inputBox(this, QStringLiteral("Add a user to ignore list"),
                                       QStringLiteral("Nickname"), QString())
                             .value_or(QString());
    if (nick.isEmpty()) return;
    // A nickname that differs from a listed one only in letter case counts as already there and is
    // dropped without a message.
    for (int i = 0; i < ui->lstUsers->count(); ++i)
        if (ui->lstUsers->item(i)->text().compare(nick, Qt::CaseInsensitive) == 0) return;
    ui->lstUsers->addItem(nick);
}

void TfrmIgnore::btnDelClick()
{
    if (ui->lstUsers->count() == 0) return;
    const QList<QListWidgetItem*> selected = ui->lstUsers->selectedItems();
    if (selected.isEmpty()) return;
    // Deleting a QListWidgetItem also takes it out of its list widget.
    delete selected.front();
}

void TfrmIgnore::FormClose()
{
    if (dialogs_.askYesNo(this, QGuiApplication::applicationDisplayName(),
                          QStringLiteral("Save ignore list?"), Dialogs::Icon::Information))
        IgnoreList = TextToList(ListToText(shownEntries(), ' '), ' ');
}
