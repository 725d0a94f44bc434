/*
 * Displays the stage and byte count of a running fetch and passes on the wish to cancel. The owner
 * pushes updates through setStage and setBytes, and each ends in changed(), which lets a test hook
 * look at the dialog. Cancelling only emits a signal; the dialog stays open until its owner hides
 * it.
 */
#include "getwad/FetchProgressDialog.h"

#include "getwad/GetWadHooks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

// Units step at powers of 1024: 1023 gives "1023 bytes" and 1536 gives "1.5 KiB".
QString ByteText(qint64 bytes)
{
    if (bytes < 1024) return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1024 * 1024) return QStringLiteral("%1 KiB").arg(double(bytes) / 1024, 0, 'f', 1);
    return QStringLiteral("%1 MiB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
}

FetchProgressDialog::FetchProgressDialog(QWidget* parent, const QString& wadName)
    : QDialog(parent), lblStage(new QLabel(this)), lblBytes(new QLabel(this)),
      barProgress(new QProgressBar(this)), btnCancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("dlgGetWadProgress"));
    setWindowTitle(QStringLiteral("GetWAD - %1").arg(wadName));
    // Window modality blocks only parent windows, so without a parent the whole application is
    // blocked instead.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    lblStage->setObjectName(QStringLiteral("lblStage"));
    lblStage->setTextFormat(Qt::PlainText);
    lblStage->setWordWrap(true);
    lblStage->setMinimumWidth(360);
    lblBytes->setObjectName(QStringLiteral("lblBytes"));
    barProgress->setObjectName(QStringLiteral("barProgress"));
    // A range of 0 to 0 makes the bar show activity without a percentage.
    barProgress->setRange(0, 0);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel, &QPushButton::clicked, this, &FetchProgressDialog::cancelRequested);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblStage);
    layout->addWidget(barProgress);
    layout->addWidget(lblBytes);
    layout->addLayout(buttons);
}

void FetchProgressDialog::setStage(const QString& text)
{
    lblStage->setText(text);
    lblBytes->clear();
    barProgress->setRange(0, 0);
    changed();
}

void FetchProgressDialog::setBytes(qint64 done, qint64 total)
{
    if (total > 0) {
        barProgress->setRange(0, 100);
        // The cap keeps the bar at 100 if more arrives than was announced. For 512 of 2048 bytes
        // the value is 25. A total of 0 never gets here, so the division holds.
        barProgress->setValue(int(std::min<qint64>(100, done * 100 / total)));
        lblBytes->setText(
            QStringLiteral("%1 of %2 (%3%)").arg(ByteText(done), ByteText(total)).arg(barProgress->value()));
    } else {
        barProgress->setRange(0, 0);
        lblBytes->setText(ByteText(done));
    }
    changed();
}

// The base class is not called, since QDialog::reject would hide the dialog while the fetch still
// runs.
void FetchProgressDialog::reject()
{
    emit cancelRequested();
}

void FetchProgressDialog::changed()
{
    // The hook runs inside the update and may press Cancel, so changed() comes last in its
    // callers, after labels and bar agree.
    if (const auto& hook = getwad::CurrentTestHooks().progress) hook(*this);
}
