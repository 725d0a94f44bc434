#include "platform/ControlLooks.h"

#include <QPalette>
#include <QVariant>
#include <QWidget>
#include <array>
#include <utility>

namespace {

constexpr char BackgroundCode[] = "kestruneBackgroundCode";
constexpr char FontColourCode[] = "kestruneFontColourCode";

// Windows' system colour indexes, each with the palette colour that plays its part here.
constexpr std::array<std::pair<int, QPalette::ColorRole>, 31> SystemColours = {{
    {0, QPalette::Mid},              // scroll bar
    {1, QPalette::Dark},             // desktop
    {2, QPalette::Highlight},        // active caption
    {3, QPalette::Mid},              // inactive caption
    {4, QPalette::Window},           // menu
    {5, QPalette::Base},             // window
    {6, QPalette::Shadow},           // window frame
    {7, QPalette::WindowText},       // menu text
    {8, QPalette::Text},             // window text
    {9, QPalette::HighlightedText},  // caption text
    {10, QPalette::Window},          // active border
    {11, QPalette::Window},          // inactive border
    {12, QPalette::Mid},             // application workspace
    {13, QPalette::Highlight},       // highlight
    {14, QPalette::HighlightedText}, // highlight text
    {15, QPalette::Button},          // button face
    {16, QPalette::Dark},            // button shadow
    {17, QPalette::PlaceholderText}, // grey text
    {18, QPalette::ButtonText},      // button text
    {19, QPalette::WindowText},      // inactive caption text
    {20, QPalette::Light},           // button highlight
    {21, QPalette::Shadow},          // 3D dark shadow
    {22, QPalette::Midlight},        // 3D light
    {23, QPalette::ToolTipText},     // info text
    {24, QPalette::ToolTipBase},     // info background
    {25, QPalette::Button},          // (unused index)
    {26, QPalette::Link},            // hot light
    {27, QPalette::Highlight},       // gradient active caption
    {28, QPalette::Mid},             // gradient inactive caption
    {29, QPalette::Highlight},       // menu highlight
    {30, QPalette::Window},          // menu bar
}};

// The control shows the colour in the role, active or not, and keeps its code under the property.
void SetControlColour(QWidget* control, QPalette::ColorRole role, const char* property, std::int32_t code)
{
    QPalette palette = control->palette();
    const QColor colour = ColourFromCode(code, QPalette());
    palette.setColor(QPalette::Active, role, colour);
    palette.setColor(QPalette::Inactive, role, colour);
    control->setPalette(palette);
    control->setProperty(property, code);
}

std::int32_t ControlColour(const QWidget* control, const char* property, std::int32_t unset)
{
    const QVariant code = control->property(property);
    return code.isValid() ? code.toInt() : unset;
}

} // namespace

QColor ColourFromCode(std::int32_t code, const QPalette& palette)
{
    const auto value = static_cast<std::uint32_t>(code);
    if ((value >> 24) == 0xFFu) {
        const int index = static_cast<int>(value & 0xFFu);
        for (const auto& [number, role] : SystemColours) {
            if (number == index) return palette.color(QPalette::Active, role);
        }
        return palette.color(QPalette::Active, QPalette::Base);
    }
    return QColor(static_cast<int>(value & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
                  static_cast<int>((value >> 16) & 0xFFu));
}

std::int32_t CodeFromColour(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(rgb.red()) |
                                     (static_cast<std::uint32_t>(rgb.green()) << 8) |
                                     (static_cast<std::uint32_t>(rgb.blue()) << 16));
}

void SetControlBackground(QWidget* control, std::int32_t code)
{
    SetControlColour(control, QPalette::Base, BackgroundCode, code);
}

void SetControlFontColour(QWidget* control, std::int32_t code)
{
    SetControlColour(control, QPalette::Text, FontColourCode, code);
}

std::int32_t ControlBackground(const QWidget* control)
{
    return ControlColour(control, BackgroundCode, clWindow);
}

std::int32_t ControlFontColour(const QWidget* control)
{
    return ControlColour(control, FontColourCode, clWindowText);
}

QFont StoredFont(QFont base, const QString& chosen, const QString& family, int pointSize)
{
    if (!chosen.isEmpty() && base.fromString(chosen)) return base;
    base.setFamily(family);
    if (pointSize > 0) base.setPointSize(pointSize);
    return base;
}
