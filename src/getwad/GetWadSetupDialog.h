#pragma once
// Edits the library's settings: search address, mirrors (one per line), size cap and time-outs.

#include "getwad/GetWadSettings.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

class GetWadSetupDialog : public QDialog {
    Q_OBJECT
public:
    GetWadSetupDialog(QWidget* parent, const GetWadSettings& settings);

    GetWadSettings settings() const;
    void accept() override; // only with addresses we can use

private:
    void fill(const GetWadSettings& settings);

    QLineEdit* edtSearchURL;
    QPlainTextEdit* edtMirrors;
    QSpinBox* spnMaxSize;
    QSpinBox* spnIdleTimeout;
    QSpinBox* spnTotalTimeout;
    QLabel* lblProblem;
};
