/*
 * Shows the settings in a form and hands back an edited copy, without touching the settings file
 * itself. The constructor builds the widgets and loads them through fill(), which the Restore
 * Defaults button uses again. OK runs accept(), which checks what settings() reads from the
 * widgets and keeps the dialog open with a message when an address is unusable. A caller reads
 * settings() after the dialog was accepted.
 */
#include "getwad/GetWadSetupDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The minimum of 1 and the maximum passed in are the bounds LoadGetWadSettings clamps to, so a
// number chosen here survives the next load unchanged.
QSpinBox* spinBox(QWidget* parent, const char* name, int max, const QString& suffix)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(1, max);
    box->setSuffix(suffix);
    return box;
}

} // namespace

// Each widget gets the dialog as its parent, which therefore deletes it; the members are plain
// pointers that own nothing.
GetWadSetupDialog::GetWadSetupDialog(QWidget* parent, const GetWadSettings& s)
    : QDialog(parent), edtSearchURL(new QLineEdit(this)), edtMirrors(new QPlainTextEdit(this)),
      spnMaxSize(spinBox(this, "spnMaxSize", MaxSizeMiBLimit, QStringLiteral(" MiB"))),
      spnIdleTimeout(spinBox(this, "spnIdleTimeout", TimeoutSecLimit, QStringLiteral(" s"))),
      spnTotalTimeout(spinBox(this, "spnTotalTimeout", TimeoutSecLimit, QStringLiteral(" s"))),
      lblProblem(new QLabel(this))
{
    setObjectName(QStringLiteral("dlgGetWadSetup"));
    setWindowTitle(QStringLiteral("GetWAD Setup"));
    edtSearchURL->setObjectName(QStringLiteral("edtSearchURL"));
    edtMirrors->setObjectName(QStringLiteral("edtMirrors"));
    edtMirrors->setLineWrapMode(QPlainTextEdit::NoWrap);
    edtMirrors->setToolTip(QStringLiteral("Tried in this order; the first that serves the file is used."));
    lblProblem->setObjectName(QStringLiteral("lblProblem"));
    // The message quotes a mirror as typed, and plain text keeps any markup in it from being
    // rendered.
    lblProblem->setTextFormat(Qt::PlainText);
    lblProblem->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
    // Mirrors come and go; the public list is one click away after an edit went wrong.
    QPushButton* defaults = buttons->button(QDialogButtonBox::RestoreDefaults);
    defaults->setObjectName(QStringLiteral("btnDefaults"));
    // This changes the widgets alone: Cancel still discards the restored values, and OK still
    // checks them.
    connect(defaults, &QPushButton::clicked, this, [this] { fill(GetWadSettings::defaults()); });
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &GetWadSetupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &GetWadSetupDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("idgames search address:"), edtSearchURL);
    form->addRow(QStringLiteral("Mirrors, one per line:"), edtMirrors);
    form->addRow(QStringLiteral("Largest archive or WAD:"), spnMaxSize);
    form->addRow(QStringLiteral("Give up when silent for:"), spnIdleTimeout);
    form->addRow(QStringLiteral("Longest single download:"), spnTotalTimeout);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblProblem);
    layout->addWidget(buttons);
    resize(520, 360);
    // Comes last because fill() writes to the widgets and clears the problem label.
    fill(s);
}

void GetWadSetupDialog::fill(const GetWadSettings& s)
{
    edtSearchURL->setText(s.searchUrl);
    // One mirror per line here, while the file joins them with ';'. SplitMirrors reads both forms.
    edtMirrors->setPlainText(s.mirrors.join(QLatin1Char('\n')));
    spnMaxSize->setValue(s.maxSizeMiB);
    spnIdleTimeout->setValue(s.idleTimeoutSec);
    spnTotalTimeout->setValue(s.totalTimeoutSec);
    // A complaint about the previous contents would be misleading beside the new ones.
    lblProblem->clear();
}

GetWadSettings GetWadSetupDialog::settings() const
{
    GetWadSettings s;
    s.searchUrl = edtSearchURL->text().trimmed();
    // Two addresses on one line, parted by a space or ';', become two mirrors, and blank lines
    // vanish.
    s.mirrors = SplitMirrors(edtMirrors->toPlainText());
    s.maxSizeMiB = spnMaxSize->value();
    s.idleTimeoutSec = spnIdleTimeout->value();
    s.totalTimeoutSec = spnTotalTimeout->value();
    return s;
}

void GetWadSetupDialog::accept()
{
    // Checks the same trimmed and split values a caller will get, not the raw text of the widgets.
    const GetWadSettings s = settings();
    if (!IsWebAddress(s.searchUrl)) {
        lblProblem->setText(QStringLiteral("The search address must be an http or https address."));
        // Returning without calling the base class is what keeps the dialog open for another try.
        return;
    }
    // Stops at the first bad entry and names it. An empty list passes; the download job has its
    // own message for having no mirrors.
    for (const QString& m : s.mirrors) {
        if (!IsWebAddress(m)) {
            lblProblem->setText(QStringLiteral("\"%1\" is not an http or https address.").arg(m));
            return;
        }
    }
    QDialog::accept();
}
