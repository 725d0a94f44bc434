#pragma once
// The rules of the settings file that need no window: how colours are stored and how the server list
// is kept.

#include "platform/GameSearch.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class QPalette;
class QWidget;

// Colours are stored as 0x00BBGGRR; a value whose top byte is 0xFF names a system colour by its low
// byte, as the controls' built-in colours do.
inline constexpr std::int32_t clWindow = static_cast<std::int32_t>(0xFF000005u);
inline constexpr std::int32_t clWindowText = static_cast<std::int32_t>(0xFF000008u);

QColor ColourFromCode(std::int32_t code, const QPalette& palette);
std::int32_t CodeFromColour(const QColor& colour);

// A control keeps the stored code of its background and text colours, so a Save writes back what was
// loaded (a system colour stays a system colour).
void SetControlBackground(QWidget* control, std::int32_t code);
void SetControlFontColour(QWidget* control, std::int32_t code);
std::int32_t ControlBackground(const QWidget* control);
std::int32_t ControlFontColour(const QWidget* control);

// The server list as shown and stored: sorted ignoring letter case, as a typed entry is placed, so a
// stored index names the same entry after a restart; each host once, ignoring case (the first
// spelling stays).
QStringList SortedServerList(const QStringList& entries);

// What a first start found of the game, for the Chocolate-Doom Settings page: the folders it filled
// in, or where it looked in vain and what to install.
QString GameSearchReport(const FoundGame& found, const GameSearchPlaces& places);
