#include "settings/SettingsRules.h"
#include "platform/InstallLayout.h"

#include <QDir>
#include <QPalette>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QVariant>
#include <QWidget>
#include <algorithm>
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

QString SettingsFolderFor(const QString& programFolder)
{
    // Asking for permissions is not enough (root, read-only mounts): try to create a file. An installed
    // program folder is never tried.
    if (!programFolder.isEmpty() && !IsInstalledProgramFolder(programFolder)) {
        QTemporaryFile probe(QDir(programFolder).filePath(QStringLiteral(".kestrune-XXXXXX")));
        if (probe.open()) return programFolder;
    }
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(folder);
    if (!folder.endsWith(QDir::separator()) && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

std::optional<ServerEntry> ParseServerEntry(const QString& text)
{
    const QString entry = text.trimmed();
    if (entry.isEmpty() || entry.startsWith(QLatin1Char('-'))) return std::nullopt;
    for (const QChar c : entry) {
        const bool allowed = (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('.') ||
                             c == QLatin1Char('-') || c == QLatin1Char(':') || c == QLatin1Char('[') ||
                             c == QLatin1Char(']');
        if (!allowed) return std::nullopt;
    }
    ServerEntry result;
    qsizetype colon = -1;
    if (entry.startsWith(QLatin1Char('['))) {
        const qsizetype close = entry.indexOf(QLatin1Char(']'));
        if (close < 0) return std::nullopt;
        result.host = entry.mid(1, close - 1);
        if (close + 1 < entry.size()) {
            if (entry[close + 1] != QLatin1Char(':')) return std::nullopt;
            colon = close + 1;
        }
    } else {
        colon = entry.indexOf(QLatin1Char(':'));
        if (colon >= 0 && entry.indexOf(QLatin1Char(':'), colon + 1) >= 0) {
            result.host = entry; // a bare IPv6 address
            colon = -1;
        } else {
            result.host = colon >= 0 ? entry.left(colon) : entry;
        }
        if (entry.contains(QLatin1Char('[')) || entry.contains(QLatin1Char(']'))) return std::nullopt;
    }
    if (colon >= 0) {
        bool ok = false;
        const int port = entry.mid(colon + 1).toInt(&ok);
        if (!ok || port < 1 || port > 65535) return std::nullopt;
        result.port = QString::number(port);
    }
    if (result.host.isEmpty()) return std::nullopt;
    return result;
}

QStringList SortedServerList(const QStringList& entries)
{
    QStringList sorted = entries;
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    sorted.erase(std::unique(sorted.begin(), sorted.end(),
                             [](const QString& a, const QString& b) {
                                 return QString::compare(a, b, Qt::CaseInsensitive) == 0;
                             }),
                 sorted.end());
    return sorted;
}
