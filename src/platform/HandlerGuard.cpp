/*
 * Turns a caught exception into text and shows it, with showing_ barring a second box while one is
 * open.
 */
#include "platform/HandlerGuard.h"

#include "platform/Dialogs.h"

#include <exception>

void THandlerGuard::reportException(const std::exception& e) noexcept
{
    report(QString::fromUtf8(e.what()));
}

void THandlerGuard::reportUnknown() noexcept
{
    report(QStringLiteral("Unknown error"));
}

void THandlerGuard::report(const QString& text) noexcept
{
    if (showing_) {
        ++unshown_;
        qWarning("%s", qUtf8Printable(text));
        return;
    }
    showing_ = true;
    // The box itself may throw; leaving a noexcept function that way would end the program, so the
    // text goes to the log.
    try {
        dialogs_.error(parent_, text);
    } catch (...) {
        qWarning("%s", qUtf8Printable(text));
    }
    showing_ = false;
}
