#pragma once
// Window tests of the GetWAD menu: answers the input box from a script, records every box in order.

#include "platform/Dialogs.h"

#include <QStringList>
#include <deque>

// Answers the input box from a script and records every box, in order.
class ScriptedDialogs : public Dialogs {
public:
    struct Answer {
        bool cancel;
        QString text;
    };
    std::deque<Answer> inputs;
    QStringList asked;

    void error(QWidget*, const QString& text) override { asked << text; }
    void message(QWidget*, const QString& text) override { asked << text; }
    bool askYesNo(QWidget*, const QString&, const QString& text, Icon) override
    {
        asked << text;
        return false;
    }
    std::optional<QString> inputBox(QWidget*, const QString& caption, const QString& prompt,
                                    const QString&) override
    {
        asked << caption + u'|' + prompt;
        if (inputs.empty()) return std::nullopt;
        const Answer a = inputs.front();
        inputs.pop_front();
        if (a.cancel) return std::nullopt;
        return a.text;
    }
    std::optional<QString> openFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    std::optional<QString> browseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    std::optional<QColor> chooseColor(QWidget*, const QColor&) override { return {}; }
    std::optional<QFont> chooseFont(QWidget*, const QFont&) override { return {}; }
    void openUrl(const QUrl&) override {}
};
