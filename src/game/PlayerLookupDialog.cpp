/*
 * Shows a profile in line edits and opens its mail or web address on a double click. The profile
 * is held by reference, so it must outlive the dialog, and a changed profile appears only once
 * FormShow copies it again. Double clicks arrive through eventFilter, and MailAddressUrl or
 * WebAddressUrl must accept the text before openOrSay passes it on.
 */
#include "game/PlayerLookupDialog.h"

#include "game/PlayerLookup.h"
#include "platform/Dialogs.h"
#include "platform/TextBytes.h"
#include "ui_dlgPlayerLookup.h"

#include <QEvent>
#include <QShowEvent>

TfrmPlayerLookup::TfrmPlayerLookup(const TPlayerInfo& lookupInfo, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      ui(std::make_unique<Ui::frmPlayerLookup>()), lookupInfo_(lookupInfo), dialogs_(dialogs)
{
    ui->setupUi(this);
    setFixedSize(324, 290);
    // QLineEdit has no double-click signal, so the dialog watches both address fields through
    // eventFilter.
    ui->edtEmailAddr->installEventFilter(this);
    ui->edtWebAddr->installEventFilter(this);
    connect(ui->btnClose, &QPushButton::clicked, this, &TfrmPlayerLookup::btnCloseClick);
}

TfrmPlayerLookup::~TfrmPlayerLookup() = default;

void TfrmPlayerLookup::FormShow()
{
    // Line edits show plain text only, whatever the other user put in the profile.
    ui->edtNickName->setText(FromWire(lookupInfo_.Nickname));
    ui->edtLocation->setText(FromWire(lookupInfo_.Location));
    ui->edtEmailAddr->setText(FromWire(lookupInfo_.EmailAddr));
    ui->edtWebAddr->setText(FromWire(lookupInfo_.WebAddr));
    ui->edtPrefGTyp->setText(FromWire(lookupInfo_.OtherInfo));
    // setText leaves the cursor at the end, which would scroll a long value to its tail; position
    // 0 shows its beginning.
    for (QLineEdit* edit :
         {ui->edtNickName, ui->edtLocation, ui->edtEmailAddr, ui->edtWebAddr, ui->edtPrefGTyp})
        edit->setCursorPosition(0);
}

void TfrmPlayerLookup::ShowProfile()
{
    // show() on a visible dialog sends no new show event, so the fields are refilled here; when
    // hidden, show() reaches FormShow through showEvent.
    if (isVisible()) {
        FormShow();
        raise();
        activateWindow();
    } else {
        show();
    }
}

// Without a program for it the double click would do nothing at all; the field holds the address to
// copy.
void TfrmPlayerLookup::openOrSay(const QUrl& url, const QString& program)
{
    if (dialogs_.openUrl(url)) return;
    dialogs_.error(this, QStringLiteral("No %1 could be started for %2; copy the address from its field.")
                             .arg(program, url.toString()));
}

void TfrmPlayerLookup::edtEmailAddrDblClick()
{
    if (const auto url = MailAddressUrl(ui->edtEmailAddr->text()))
        openOrSay(*url, QStringLiteral("mail program"));
}

void TfrmPlayerLookup::edtWebAddrDblClick()
{
    if (const auto url = WebAddressUrl(ui->edtWebAddr->text()))
        openOrSay(*url, QStringLiteral("web browser"));
}

void TfrmPlayerLookup::btnCloseClick()
{
    close();
}

void TfrmPlayerLookup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimized window,
    // and leave the fields as they are.
    if (!event->spontaneous()) FormShow();
}

bool TfrmPlayerLookup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == ui->edtEmailAddr) {
            edtEmailAddrDblClick();
            // Returning true consumes the event, so the line edit doesn't also select the word
            // under the mouse.
            return true;
        }
        if (watched == ui->edtWebAddr) {
            edtWebAddrDblClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
