#pragma once
// The boxes and pickers of a window test: every box shown is recorded in order, every answer comes
// from a script, so no test ever waits on a real modal box.

#include "platform/Dialogs.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

struct ShownBox {
    enum Kind { Error, Message, Question, Input } kind;
    QString caption;
    QString text; // of an input box, its prompt
    Dialogs::Icon icon = Dialogs::Icon::None;
};

struct PickerCall {
    QString caption;
    QString dir;
    QString filter;
};

class ScriptedDialogs : public Dialogs {
public:
    // What the user was shown.
    std::vector<ShownBox> shown;
    std::vector<PickerCall> openCalls, saveCalls, folderCalls;
    std::vector<QUrl> opened; // addresses handed to the desktop
    bool desktopOpens = true; // false: no browser or viewer can be started

    // Answers, first first. A Yes/No box takes the queue's answer, or when it is empty asks `answer`,
    // which runs while the box "is open" and so may run the event loop. Every other queue answers
    // Cancel when empty; an empty optional in it is a Cancel too.
    std::deque<bool> yesNo;
    std::function<bool(const QString& caption, const QString& text)> answer =
        [](const QString&, const QString&) { return false; };
    std::deque<std::optional<QString>> inputs, openAnswers, saveAnswers, folders;
    std::deque<std::optional<QColor>> colours;
    std::deque<std::optional<std::pair<QFont, QColor>>> fonts;

    // Sees each box as it is shown.
    std::function<void(const ShownBox&)> onShown;

    QStringList texts(ShownBox::Kind kind) const
    {
        QStringList out;
        for (const auto& b : shown)
            if (b.kind == kind) out << b.text;
        return out;
    }
    QStringList errors() const { return texts(ShownBox::Error); }
    QStringList messages() const { return texts(ShownBox::Message); }
    // Every text shown or asked, in order; an input box as "caption|prompt".
    QStringList asked() const
    {
        QStringList out;
        for (const auto& b : shown)
            out << (b.kind == ShownBox::Input ? b.caption + u'|' + b.text : b.text);
        return out;
    }
    std::vector<ShownBox> ofKind(ShownBox::Kind kind) const
    {
        std::vector<ShownBox> out;
        for (const auto& b : shown)
            if (b.kind == kind) out.push_back(b);
        return out;
    }

    void error(QWidget*, const QString& text) override { show({ShownBox::Error, {}, text}); }
    void message(QWidget*, const QString& text) override { show({ShownBox::Message, {}, text}); }
    bool askYesNo(QWidget*, const QString& caption, const QString& text, Icon icon) override
    {
        show({ShownBox::Question, caption, text, icon});
        if (yesNo.empty()) return answer(caption, text);
        const bool yes = yesNo.front();
        yesNo.pop_front();
        return yes;
    }
    std::optional<QString> inputBox(QWidget*, const QString& caption, const QString& prompt,
                                    const QString&) override
    {
        show({ShownBox::Input, caption, prompt});
        return take(inputs);
    }
    std::optional<QString> openFile(QWidget*, const QString& caption, const QString& dir,
                                    const QString& filter) override
    {
        openCalls.push_back({caption, dir, filter});
        return take(openAnswers);
    }
    std::optional<QString> saveFile(QWidget*, const QString& caption, const QString& dir,
                                    const QString& filter) override
    {
        saveCalls.push_back({caption, dir, filter});
        return take(saveAnswers);
    }
    std::optional<QString> browseFolder(QWidget*, const QString& caption, const QString& dir) override
    {
        folderCalls.push_back({caption, dir, {}});
        return take(folders);
    }
    std::optional<QColor> chooseColor(QWidget*, const QColor&) override { return take(colours); }
    std::optional<QFont> chooseFont(QWidget*, const QFont&) override
    {
        const auto font = take(fonts);
        if (!font) return std::nullopt;
        return font->first;
    }
    std::optional<std::pair<QFont, QColor>> chooseFontWithColour(QWidget*, const QFont&,
                                                                 const QColor&) override
    {
        return take(fonts);
    }
    bool openUrl(const QUrl& url) override
    {
        opened.push_back(url);
        return desktopOpens;
    }

private:
    void show(const ShownBox& box)
    {
        shown.push_back(box);
        if (onShown) onShown(box);
    }
    template <typename T> static std::optional<T> take(std::deque<std::optional<T>>& answers)
    {
        if (answers.empty()) return std::nullopt;
        std::optional<T> next;
        next.swap(answers.front());
        answers.pop_front();
        return next;
    }
};
