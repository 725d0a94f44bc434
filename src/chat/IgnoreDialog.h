#pragma once
// The ignore list dialog: a modeless window that edits its own copy of the ignore list, taken each
// time it is shown and written back only when the user answers Yes on closing it.

#include "lobby/TokenList.h"

#include <QWidget>
#include <memory>

class Dialogs;
namespace Ui {
class TfrmIgnore;
}

class TfrmIgnore : public QWidget {
    Q_OBJECT
public:
    TfrmIgnore(TStringList& ignoreList, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmIgnore() override;

    void btnAddClick();
    void btnDelClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void FormClose();
    TStringList shownEntries() const;

    std::unique_ptr<Ui::TfrmIgnore> ui;
    TStringList& IgnoreList;
    Dialogs& dialogs_;
};
