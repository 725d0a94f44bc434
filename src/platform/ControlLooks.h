#pragma once
// How a control looks by what the settings file stores: its colours by their codes
// (platform/ColourCodes.h), its font by face and size.

#include "platform/ColourCodes.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>

class QPalette;
class QWidget;

QColor ColourFromCode(std::int32_t code, const QPalette& palette);
std::int32_t CodeFromColour(const QColor& colour);

// A control keeps the stored code of its background and text colours, so a system colour stays a
// system colour.
void SetControlBackground(QWidget* control, std::int32_t code);
void SetControlFontColour(QWidget* control, std::int32_t code);
std::int32_t ControlBackground(const QWidget* control);
std::int32_t ControlFontColour(const QWidget* control);

// The font a control shows: `chosen` (a whole font the font box gave, as QFont::toString describes it)
// when there is one, else `base` with the stored face and, when above zero, the stored size.
QFont StoredFont(QFont base, const QString& chosen, const QString& family, int pointSize);
