/*
 * Shows modal Qt boxes and pickers and turns their outcome into plain values, where an empty
 * optional stands for a cancelled picker. Message boxes share one path, from a caption and an icon
 * through Show to the button pressed. The pickers for opening and saving a file first swap the
 * start folder for one that exists and the filter for Qt's form. No state is kept between calls.
 */
#include "platform/QtDialogs.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Boxes carry the application title, which is the main window's caption.
QString Caption(QWidget* parent)
{
    // The parent may be any widget inside a window, so the title is read from its top-level
    // window. Without a parent, or with an untitled window, the application name stands in.
    if (parent != nullptr && !parent->window()->windowTitle().isEmpty())
        return parent->window()->windowTitle();
    return QCoreApplication::applicationName();
}

QMessageBox::Icon BoxIcon(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::Information:
        return QMessageBox::Information;
    case Dialogs::Icon::Warning:
        return QMessageBox::Warning;
    case Dialogs::Icon::Error:
        return QMessageBox::Critical;
    case Dialogs::Icon::Question:
        return QMessageBox::Question;
    case Dialogs::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

int Show(QMessageBox::Icon icon, QWidget* parent, const QString& caption, const QString& text,
         QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    // By default Qt guesses the format, and a text with tags in it could be rendered as rich text.
    box.setTextFormat(Qt::PlainText);
    // A path or an address in a box can be copied from it.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    return box.exec();
}

void SetSwatch(QPushButton* button, const QColor& colour)
{
    QPixmap swatch(24, 12);
    swatch.fill(colour);
    button->setIcon(QIcon(swatch));
}

} // namespace

void QtDialogs::error(QWidget* parent, const QString& text)
{
    Show(QMessageBox::Critical, parent, Caption(parent), text, QMessageBox::Ok);
}

void QtDialogs::message(QWidget* parent, const QString& text)
{
    Show(QMessageBox::NoIcon, parent, Caption(parent), text, QMessageBox::Ok);
}

bool QtDialogs::askYesNo(QWidget* parent, const QString& caption, const QString& text, Icon icon)
{
    return Show(BoxIcon(icon), parent, caption.isEmpty() ? Caption(parent) : caption, text,
                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::unique_ptr<QInputDialog> QtDialogs::InputBox(QWidget* parent, const QString& caption,
                                                  const QString& prompt, const QString& value)
{
    auto box = std::make_unique<QInputDialog>(parent);
    box->setWindowTitle(caption);
    box->setLabelText(prompt);
    box->setTextValue(value);
    box->setInputMode(QInputDialog::TextInput);
    // Title bars draw their text larger or bold, beside an icon and three buttons.
    QFont titleFont = box->font();
    titleFont.setBold(true);
    // Multiplying before dividing keeps the integer rounding small. A caption 100 pixels wide in a
    // font 16 high gives 125 + 128 = 253; with side margins of 9 each the field gets at least 235.
    const int title =
        QFontMetrics(titleFont).horizontalAdvance(caption) * 5 / 4 + 8 * QFontMetrics(titleFont).height();
    // The box sizes itself to its layout, so the field is what is made wide enough.
    if (auto* field = box->findChild<QLineEdit*>()) {
        const QMargins margins = box->layout() != nullptr ? box->layout()->contentsMargins() : QMargins();
        field->setMinimumWidth(
            std::max(field->minimumSizeHint().width(), title - margins.left() - margins.right()));
    }
    return box;
}

std::optional<QString> QtDialogs::inputBox(QWidget* parent, const QString& caption, const QString& prompt,
                                           const QString& value)
{
    const auto box = InputBox(parent, caption, prompt, value);
    if (box->exec() != QDialog::Accepted) return std::nullopt;
    return box->textValue();
}

namespace {

// A start folder that does not exist would be taken as a file name to propose in its parent; start in
// the nearest folder that exists instead, with no name filled in.
QString ExistingStartFolder(const QString& dir)
{
    if (dir.isEmpty()) return dir;
    QFileInfo folder(dir);
    // Climbs one level at a time: when only /home exists, /home/a/b goes through /home/a to /home
    // and comes out as "/home/". A root is its own parent, so if even that is missing the loop
    // ends with an empty path.
    while (!folder.isDir()) {
        const QString parent = folder.absolutePath();
        if (parent == folder.absoluteFilePath()) return {};
        folder.setFile(parent);
    }
    QString path = folder.absoluteFilePath();
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

} // namespace

std::optional<QString> QtDialogs::openFile(QWidget* parent, const QString& caption, const QString& dir,
                                           const QString& filter)
{
    const QString file =
        QFileDialog::getOpenFileName(parent, caption, ExistingStartFolder(dir), QtFilter(filter));
    // Qt reports a cancelled picker as an empty name.
    if (file.isEmpty()) return std::nullopt;
    return file;
}

std::optional<QString> QtDialogs::saveFile(QWidget* parent, const QString& caption, const QString& dir,
                                           const QString& filter)
{
    const QString file =
        QFileDialog::getSaveFileName(parent, caption, ExistingStartFolder(dir), QtFilter(filter));
    if (file.isEmpty()) return std::nullopt;
    return file;
}

std::optional<QString> QtDialogs::browseFolder(QWidget* parent, const QString& caption, const QString& dir)
{
    const QString folder = QFileDialog::getExistingDirectory(parent, caption, dir, QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) return std::nullopt;
    return folder;
}

std::optional<QColor> QtDialogs::chooseColor(QWidget* parent, const QColor& initial)
{
    const QColor colour = QColorDialog::getColor(initial, parent);
    // Cancelling yields an invalid colour, which no real choice does, not even black.
    if (!colour.isValid()) return std::nullopt;
    return colour;
}

std::optional<QFont> QtDialogs::chooseFont(QWidget* parent, const QFont& initial)
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, parent);
    // A cancelled dialog still hands back a font, the initial one, so only the flag tells the two
    // cases apart.
    if (!ok) return std::nullopt;
    return font;
}

std::optional<std::pair<QFont, QColor>> QtDialogs::chooseFontWithColour(QWidget* parent, const QFont& initial,
                                                                        const QColor& colour)
{
    // Qt's font dialog has no colour; the colour button sits under it, as in the Windows font dialog.
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Font"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* fonts = new QFontDialog(initial, &dialog);
    // Without buttons of its own and with the flags of a plain widget, the font dialog becomes
    // part of the layout instead of a separate window.
    fonts->setOptions(QFontDialog::NoButtons);
    fonts->setWindowFlags(Qt::Widget);
    layout->addWidget(fonts);
    QColor chosen = colour;
    auto* colourButton = new QPushButton(QStringLiteral("&Colour..."), &dialog);
    SetSwatch(colourButton, chosen);
    // The lambda holds locals by reference, which works because clicks arrive while exec runs
    // below. Cancelling the colour picker leaves the chosen colour and the swatch as they were.
    QObject::connect(colourButton, &QPushButton::clicked, &dialog, [&] {
        const QColor picked = QColorDialog::getColor(chosen, &dialog);
        if (picked.isValid()) {
            chosen = picked;
            SetSwatch(colourButton, chosen);
        }
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // A button with the action role neither accepts nor rejects, so the dialog stays open after a
    // colour is picked.
    buttons->addButton(colourButton, QDialogButtonBox::ActionRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // OK accepts the outer dialog, not the embedded one, so the font is read as the current one
    // rather than the selected one.
    return std::pair{fonts->currentFont(), chosen};
}

bool QtDialogs::openUrl(const QUrl& url)
{
    return MayOpen(url) && QDesktopServices::openUrl(url);
}

QString QtDialogs::QtFilter(const QString& filter)
{
    if (!filter.contains(QLatin1Char('|'))) return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList names;
    // Even parts are the descriptions, odd ones the patterns. The example in the header splits
    // into four parts, of which 0 and 2 stay; Qt takes the patterns from the parentheses in them.
    for (qsizetype i = 0; i < parts.size(); i += 2)
        names << parts[i];
    return names.join(QStringLiteral(";;"));
}

bool QtDialogs::MayOpen(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // A web address needs a host and a mail address something after the colon, so a bare "mailto:"
    // is refused.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
    if (scheme == QLatin1String("file")) {
        const QString name = QFileInfo(url.toLocalFile()).fileName();
        return name == QLatin1String("changelog.txt") || name == QLatin1String("help.html");
    }
    return false;
}
