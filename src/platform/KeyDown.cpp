/*
 * Hangs an event filter on a control, which passes key presses to a handler through the guard and
 * marks the control with a property that HasKeyDownHandler() reads back.
 */
#include "platform/KeyDown.h"

#include "platform/HandlerGuard.h"

#include <QEvent>
#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

namespace {

constexpr char kHasHandler[] = "kestruneKeyDown";

class TKeyDownFilter : public QObject {
public:
    TKeyDownFilter(QWidget* control, THandlerGuard& guard, KeyDownHandler handler)
        : QObject(control), control_(control), guard_(guard), handler_(std::move(handler))
    {
        control->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != control_ || event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        guard_.run([&] { handler_(key->key(), key->modifiers()); });
        // True stops the event here, false lets the control have it. The guard catches what the
        // handler throws, so Enter is held back even after an error.
        return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    }

private:
    QWidget* control_;
    THandlerGuard& guard_;
    KeyDownHandler handler_;
};

} // namespace

void OnKeyDown(QWidget* control, THandlerGuard& guard, KeyDownHandler handler)
{
    // The filter is a child of the control and is deleted with it; the guard is held by reference
    // and must outlive the control.
    new TKeyDownFilter(control, guard, std::move(handler));
    control->setProperty(kHasHandler, true);
}

bool HasKeyDownHandler(const QObject* object)
{
    return object != nullptr && object->property(kHasHandler).toBool();
}
