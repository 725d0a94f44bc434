#pragma once
// Shows what a fetch is doing and offers Cancel. Never run with exec(): the fetch drives it.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class FetchProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit FetchProgressDialog(QWidget* parent, const QString& wadName);

    void setStage(const QString& text);
    // total < 0: unknown, the bar then only shows activity.
    void setBytes(qint64 done, qint64 total);

signals:
    void cancelRequested();

protected:
    void reject() override; // Esc and the window's close button cancel too

private:
    void changed();

    QLabel* lblStage;
    QLabel* lblBytes;
    QProgressBar* barProgress;
    QPushButton* btnCancel;
};

QString ByteText(qint64 bytes);
