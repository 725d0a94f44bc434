#pragma once
// The real boxes and pickers. Every text is shown as plain text, never as rich text.

#include "platform/Dialogs.h"

#include <memory>

class QInputDialog;

class QtDialogs : public Dialogs {
public:
    void error(QWidget* parent, const QString& text) override;
    void message(QWidget* parent, const QString& text) override;
    bool askYesNo(QWidget* parent, const QString& caption, const QString& text, Icon icon) override;
    std::optional<QString> inputBox(QWidget* parent, const QString& caption, const QString& prompt,
                                    const QString& value) override;
    std::optional<QString> openFile(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter) override;
    std::optional<QString> browseFolder(QWidget* parent, const QString& caption, const QString& dir) override;
    std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) override;
    std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) override;
    std::optional<std::pair<QFont, QColor>> chooseFontWithColour(QWidget* parent, const QFont& initial,
                                                                 const QColor& colour) override;
    bool openUrl(const QUrl& url) override;

    // The input box as inputBox shows it: wide enough for its caption in the title bar, which the window
    // manager cuts off when the box is only as wide as its short prompt.
    static std::unique_ptr<QInputDialog> InputBox(QWidget* parent, const QString& caption,
                                                  const QString& prompt, const QString& value);
    // "WAD Files (*.wad)|*.wad|All Files (*.*)|*.*" as a Qt filter ("WAD Files (*.wad);;All Files (*.*)").
    static QString QtFilter(const QString& filter);
    // Which addresses may be handed to the desktop: web and mail addresses, and the program's own
    // documents (the change log, the help page).
    static bool MayOpen(const QUrl& url);
};
