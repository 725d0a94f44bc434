#pragma once
// Key-down handlers of single controls: the handler sees every key press aimed at its control, Enter
// included, before the control does. Enter then goes no further: no typed carriage return reaches a
// control of the main window, with or without a handler.

#include <QObject>
#include <Qt>
#include <functional>

class QWidget;
class THandlerGuard;

using KeyDownHandler = std::function<void(int key, Qt::KeyboardModifiers modifiers)>;

void OnKeyDown(QWidget* control, THandlerGuard& guard, KeyDownHandler handler);
// True for a control that has a key-down handler (the window's own Enter rule leaves it alone).
bool HasKeyDownHandler(const QObject* object);
