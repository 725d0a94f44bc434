#pragma once
// The desktop's way of asking a program to end (SIGTERM at log-out or shutdown, SIGHUP when its
// terminal goes, SIGINT for Ctrl+C), turned into a Qt signal on the window's thread, so the program
// ends as through File > Exit: the quit message goes to the server and a forwarded port is removed.
// Windows ends a windowed program by closing its windows, which needs nothing here.

#include <QObject>

class QSocketNotifier;

class EndRequest : public QObject {
    Q_OBJECT
public:
    // Takes over those signals for the program's lifetime; one object at a time.
    explicit EndRequest(QObject* parent = nullptr);
    ~EndRequest() override;

signals:
    void requested(int signalNumber);

private:
    QSocketNotifier* notifier_ = nullptr;
};
