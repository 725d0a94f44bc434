#pragma once
// Every box and picker the windows show goes through this service, so window tests can answer
// them from a script instead of waiting on a real modal box. All texts are shown as plain text.

#include <QColor>
#include <QFont>
#include <QString>
#include <QUrl>
#include <optional>
#include <utility>

class QWidget;

class Dialogs {
public:
    enum class Icon { None, Information, Warning, Error, Question };

    virtual ~Dialogs() = default;

    // Error box: error icon, one OK button.
    virtual void error(QWidget* parent, const QString& text) = 0;
    // Plain message box: one OK button, the application title as caption.
    virtual void message(QWidget* parent, const QString& text) = 0;
    // Yes/No box; true when the user chose Yes. Keeps the event loop running while open.
    virtual bool askYesNo(QWidget* parent, const QString& caption, const QString& text, Icon icon) = 0;
    // Input box; empty optional when cancelled.
    virtual std::optional<QString> inputBox(QWidget* parent, const QString& caption, const QString& prompt,
                                            const QString& value) = 0;
    virtual std::optional<QString> openFile(QWidget* parent, const QString& caption, const QString& dir,
                                            const QString& filter) = 0;
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& caption, const QString& dir,
                                            const QString& filter) = 0;
    virtual std::optional<QString> browseFolder(QWidget* parent, const QString& caption,
                                                const QString& dir) = 0;
    virtual std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) = 0;
    virtual std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) = 0;
    // A font with its text colour; by default the font dialog alone, the colour kept.
    virtual std::optional<std::pair<QFont, QColor>>
    chooseFontWithColour(QWidget* parent, const QFont& initial, const QColor& colour)
    {
        if (const auto font = chooseFont(parent, initial)) return std::pair{*font, colour};
        return std::nullopt;
    }
    // Hands an address to the desktop (browser, mail program, text viewer); the caller has checked it.
    // False when no program could be started for it (or it is not one that may be opened).
    virtual bool openUrl(const QUrl& url) = 0;
};
