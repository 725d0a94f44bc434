#pragma once
// The windows' one error path: an error that escapes a handler (of a control, a menu item or a
// session event) is shown once in the standard error box and the program goes on. Every handler runs
// through a guard, so no exception reaches Qt's event loop or the IRC engine beneath the session.
//
// An error can come from a line another user sent, and the box keeps the event loop running, so
// more such errors may arrive while it is open: only one box is open at a time, and errors reported
// meanwhile are written to the log instead of opening a box inside the box.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <type_traits>

class Dialogs;

class THandlerGuard {
public:
    // parent: the window the error box belongs to.
    THandlerGuard(Dialogs& dialogs, QWidget* parent) : dialogs_(dialogs), parent_(parent) {}
    THandlerGuard(const THandlerGuard&) = delete;
    THandlerGuard& operator=(const THandlerGuard&) = delete;

    // Runs a handler (any callable, as it is); an error escaping it goes to report(). Every server line
    // passes a guard on its way to the windows: wrapping each handler in a std::function would cost an
    // allocation per line.
    template <typename Handler> void run(Handler&& handler) noexcept
    {
        try {
            handler();
        } catch (const std::exception& e) {
            reportException(e);
        } catch (...) {
            reportUnknown();
        }
    }
    void report(const QString& text) noexcept;
    // Errors that went to the log because a box was open.
    int unshownReports() const { return unshown_; }

    // connect() through run(): the handler is a member function of receiver (taking the signal's
    // arguments or none) or a callable (taking them or none). It goes with receiver.
    template <typename Sender, typename Signal, typename Receiver, typename Handler>
    QMetaObject::Connection on(Sender* sender, Signal signal, Receiver* receiver, Handler handler)
    {
        return QObject::connect(sender, signal, receiver, [this, receiver, handler](auto&&... args) {
            run([&] { invoke(receiver, handler, args...); });
        });
    }

private:
    void reportException(const std::exception& e) noexcept;
    void reportUnknown() noexcept;

    // Only a member function is given the receiver: a callable that takes a bool would take the
    // receiver's address as true.
    template <typename Receiver, typename Handler, typename... Args>
    static void invoke(Receiver* receiver, const Handler& handler, Args&... args)
    {
        if constexpr (std::is_member_function_pointer_v<Handler>) {
            if constexpr (std::is_invocable_v<const Handler&, Receiver*, Args&...>)
                std::invoke(handler, receiver, args...);
            else
                std::invoke(handler, receiver);
        } else if constexpr (std::is_invocable_v<const Handler&, Args&...>) {
            std::invoke(handler, args...);
        } else {
            std::invoke(handler);
        }
    }

    Dialogs& dialogs_;
    QPointer<QWidget> parent_;
    bool showing_ = false;
    int unshown_ = 0;
};
