// The library's C entry points: argument checks, the dialogs, and the fetch itself.
#include "getwad/FetchProgressDialog.h"
#include "getwad/GetWadApi.h"
#include "getwad/GetWadHooks.h"
#include "getwad/GetWadSettings.h"
#include "getwad/GetWadSetupDialog.h"
#include "getwad/WadFetch.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <exception>

namespace {

// The cast gives null both when no application object exists and when it is one without widgets;
// no dialog can be shown in either case.
bool haveWidgets()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// A null pointer becomes an empty string, which the name and folder checks in fetch() then refuse
// with a message.
QString text(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// The default name stands in for a null pointer only; an empty string is passed on as it is.
std::string settingsFile(const char* iniFile)
{
    return ResolveSettingsFile(iniFile ? std::string(iniFile) : std::string("GetWAD.ini"));
}

// Unlike the settings file name, an empty section name also gets the default.
std::string sectionName(const char* section)
{
    return section && *section ? std::string(section) : std::string("GetWAD");
}

// An installed hook replaces the box entirely, so a test run never blocks here. Plain text keeps
// names inside the message from being shown as markup.
void showFailure(QWidget* parent, const QString& message)
{
    if (const auto& hook = getwad::CurrentTestHooks().failure) return hook(message);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("GetWAD"), message, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// The name becomes a file name in the caller's folder, so it may not reach anywhere else.
bool isBareFileName(const QString& name)
{
    if (name.isEmpty() || name.size() > 255 || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // The backslash and colon are refused on every platform, which covers Windows forms such as
    // "..\x.wad" and "c:x.wad".
    for (const QChar c : name)
        if (c.unicode() < 32 || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return false;
    return true;
}

// "/wads//" becomes "/wads", while a lone "/" stays, because the loop leaves at least one
// character.
QString folderOf(QString directory)
{
    while (directory.size() > 1 &&
           (directory.endsWith(QLatin1Char('/')) || directory.endsWith(QLatin1Char('\\'))))
        directory.chop(1);
    return directory;
}

// Name and folder are checked before any settings are read or the progress dialog appears, so a
// bad argument costs only a message.
bool fetch(QWidget* parent, const QString& wadName, const QString& directory, const char* iniFile,
           const char* section)
{
    if (!isBareFileName(wadName)) {
        showFailure(parent, QStringLiteral("\"%1\" is not a plain file name.").arg(wadName));
        return false;
    }
    const QString folder = folderOf(directory);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        showFailure(parent, QStringLiteral("The folder \"%1\" to save %2 into does not exist.")
                                .arg(QDir::toNativeSeparators(directory), wadName));
        return false;
    }
    const GetWadSettings settings = LoadGetWadSettings(settingsFile(iniFile), sectionName(section));
    const QString target = QDir(folder).filePath(wadName);

    // Declared before the job that is given it, so it is destroyed after the job.
    FetchProgressDialog progress(parent, wadName);
    progress.show();
    WadFetch job(wadName, target, settings, progress);
    const bool saved = job.run();
    progress.hide();
    // A run that saved nothing and left its failure text empty ends without a box.
    if (!saved && !job.failure().isEmpty()) showFailure(parent, job.failure());
    // The disk is asked again, because success promises the caller that the file exists now.
    return saved && QFileInfo(target).isFile();
}

bool setup(QWidget* parent, const char* iniFile, const char* section)
{
    // File and section are worked out once, so saving goes to the place the values were loaded
    // from.
    const std::string ini = settingsFile(iniFile);
    const std::string name = sectionName(section);
    GetWadSetupDialog dialog(parent, LoadGetWadSettings(ini, name));
    int result = QDialog::Rejected;
    if (const auto& hook = getwad::CurrentTestHooks().setup) {
        QEventLoop loop;
        // Connected before the dialog opens, so the result is caught even if the hook ends the
        // dialog at once.
        QObject::connect(&dialog, &QDialog::finished, &loop, [&](int r) {
            result = r;
            loop.quit();
        });
        dialog.open();
        hook(dialog);
        // If the hook has already ended the dialog, quit() came before the loop started and would
        // have no effect on it; entering the loop then would wait forever.
        if (dialog.isVisible()) loop.exec();
    } else {
        result = dialog.exec();
    }
    if (result != QDialog::Accepted) return false;
    // Caught here rather than in getwad_setup so that the message can say it was the saving that
    // failed.
    try {
        SaveGetWadSettings(ini, name, dialog.settings());
    } catch (const std::exception& e) {
        showFailure(
            parent,
            QStringLiteral("The GetWAD settings could not be saved: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
    return true;
}

} // namespace

extern "C" std::int32_t GETWAD_CALL getwad_fetch(void* parent, const char* wadName, const char* directory,
                                                 std::int32_t /*reserved*/, const char* iniFile,
                                                 const char* section)
{
    if (!haveWidgets()) return 0;
    // A second call while one runs (an invitation arriving during a menu download) would share the
    // progress dialog's event loop; it is refused instead.
    static bool busy = false;
    QWidget* window = static_cast<QWidget*>(parent);
    if (busy) {
        showFailure(window, QStringLiteral("Another download is still running."));
        return 0;
    }
    // Stays set while a failure box is open too, since the box runs an event loop from which
    // another call could arrive.
    busy = true;
    bool saved = false;
    // A std::exception must not leave through the C interface. Catching it here also lets control
    // reach the line that clears `busy`; otherwise each later download would be refused.
    try {
        saved = fetch(window, text(wadName), text(directory), iniFile, section);
    } catch (const std::exception& e) {
        showFailure(window, QString::fromUtf8(e.what()));
    }
    busy = false;
    return saved ? 1 : 0;
}

extern "C" std::int32_t GETWAD_CALL getwad_setup(void* parent, std::int32_t /*reserved*/, const char* iniFile,
                                                 const char* section)
{
    if (!haveWidgets()) return 0;
    try {
        return setup(static_cast<QWidget*>(parent), iniFile, section) ? 1 : 0;
    } catch (const std::exception& e) {
        showFailure(static_cast<QWidget*>(parent), QString::fromUtf8(e.what()));
        return 0;
    }
}
