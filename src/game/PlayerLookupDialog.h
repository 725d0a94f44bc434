#pragma once
// The Player Information dialog: shows the profile received last, modeless, created once and hidden.

#include "lobby/Globals.h"

#include <QDialog>
#include <QUrl>
#include <memory>

class Dialogs;
namespace Ui {
class frmPlayerLookup;
}

class TfrmPlayerLookup : public QDialog {
    Q_OBJECT
public:
    // `lookupInfo` is PlayerLookupInfo; the dialog reads it whenever it is shown.
    TfrmPlayerLookup(const TPlayerInfo& lookupInfo, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmPlayerLookup() override;

    // Shows the profile just received: opens the dialog, or refreshes it and brings it to the front.
    void ShowProfile();

    void FormShow();
    void edtEmailAddrDblClick();
    void edtWebAddrDblClick();
    void btnCloseClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openOrSay(const QUrl& url, const QString& program);
    std::unique_ptr<Ui::frmPlayerLookup> ui;
    const TPlayerInfo& lookupInfo_;
    Dialogs& dialogs_;
};
