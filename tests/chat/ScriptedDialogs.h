/*
 * Stands in for the user at the dialogs: each yes/no or input question takes the next answer from
 * the front of its queue, and its text is added to asked together with those of errors and
 * messages. The file, folder, color and font pickers act as cancelled and leave no record, and
 * opening a URL does nothing.
 */
#pragma once
// Answers the boxes a window test triggers from a script, and records what was asked.

#include "platform/Dialogs.h"

#include <QStringList>
#include <deque>

class ScriptedDialogs : public Dialogs {
public:
    std::deque<bool> yesNo;                    // answers to askYesNo, first first
    std::deque<std::optional<QString>> inputs; // answers to inputBox
    QStringList asked;                         // every text shown or asked, in order

    void error(QWidget*, const QString& text) override { asked << text; }
    void message(QWidget*, const QString& text) override { asked << text; }
    bool askYesNo(QWidget*, const QString&, const QString& text, Icon) override
    {
        asked << text;
        // A question without a scripted answer counts as No.
        if (yesNo.empty()) return false;
        const bool answer = yesNo.front();
        yesNo.pop_front();
        return answer;
    }
    std::optional<QString> inputBox(QWidget*, const QString& caption, const QString& prompt,
                                    const QString&) override
    {
        asked << caption + u'|' + prompt;
        if (inputs.empty()) return std::nullopt;
        // A queued nullopt is a scripted cancel and is used up like any answer. The text is copied
        // out first because pop_front destroys the element.
        const bool given = inputs.front().has_value();
        const QString text = given ? *inputs.front() : QString();
        inputs.pop_front();
        if (!given) return std::nullopt;
        return text;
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
