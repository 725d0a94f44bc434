#pragma once
// A main window for tests: its own program folder (optionally with a prepared settings file) and
// dialogs answered from a script.

#include "app/Main.h"
#include "platform/Dialogs.h"
#include "ui_Main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <memory>

class WindowDialogs : public Dialogs {
public:
    std::deque<std::optional<QString>> folders; // answers to browseFolder
    std::deque<std::optional<QColor>> colours;
    std::deque<std::optional<std::pair<QFont, QColor>>> fonts;
    QStringList messages; // plain boxes
    QStringList errors;   // error boxes
    QStringList folderStarts;
    QList<QUrl> opened;

    void error(QWidget*, const QString& text) override { errors << text; }
    void message(QWidget*, const QString& text) override { messages << text; }
    bool askYesNo(QWidget*, const QString&, const QString&, Icon) override { return false; }
    std::optional<QString> inputBox(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> openFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> saveFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    std::optional<QString> browseFolder(QWidget*, const QString&, const QString& dir) override
    {
        folderStarts << dir;
        return take(folders);
    }
    std::optional<QColor> chooseColor(QWidget*, const QColor&) override { return take(colours); }
    std::optional<QFont> chooseFont(QWidget*, const QFont&) override
    {
        auto font = take(fonts);
        if (!font) return std::nullopt;
        return font->first;
    }
    std::optional<std::pair<QFont, QColor>> chooseFontWithColour(QWidget*, const QFont&,
                                                                 const QColor&) override
    {
        return take(fonts);
    }
    void openUrl(const QUrl& url) override { opened << url; }

private:
    template <typename T> static std::optional<T> take(std::deque<std::optional<T>>& answers)
    {
        if (answers.empty()) return std::nullopt;
        std::optional<T> answer;
        answer.swap(answers.front());
        answers.pop_front();
        return answer;
    }
};

struct TestWindow {
    QTemporaryDir dir;
    WindowDialogs dialogs;
    std::unique_ptr<TfrmMain> window;

    QString folder() const { return dir.path() + QLatin1Char('/'); }
    QString iniPath() const { return folder() + QStringLiteral("Kestrune.ini"); }
    QString iniText() const
    {
        QFile file(iniPath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll());
    }
    void writeIni(const QString& text) const
    {
        QFile file(iniPath());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.toUtf8());
    }
    // A folder inside the program folder (made when missing), with a trailing separator.
    QString subfolder(const QString& name) const
    {
        QDir(dir.path()).mkpath(name);
        return folder() + name;
    }
    TfrmMain& open(const QString& settingsFolder = {}, const QString& programFolder = {})
    {
        TfrmMainDeps deps;
        deps.programFolder = programFolder.isEmpty() ? folder() : programFolder;
        deps.settingsFolder = settingsFolder.isEmpty() ? folder() : settingsFolder;
        deps.dialogs = &dialogs;
        window = std::make_unique<TfrmMain>(deps);
        return *window;
    }
    Ui::TfrmMain& ui() { return window->form(); }
};
