// Brought into the installed program by the package tests, to do what a user does at the first
// start: open GetWAD > Setup (the program loads its GetWAD library at that first use) and close it
// again, type into the Configuration tab's fields and press a button. On Linux it is preloaded
// (LD_PRELOAD); on Windows, which has no such thing, Qt loads it as a generic plugin
// (QT_QPA_GENERIC_PLUGINS=kestrunefillandclick, the DLL in QT_PLUGIN_PATH's generic folder). It prints
// "getwad=<path>" (where the program loaded the library from once Setup was asked for), then, when
// KESTRUNE_TEST_HOLD names a file, waits until that file exists (the test looks at the window
// meanwhile); fills KESTRUNE_TEST_FILL ("field=text;field=text", object names), clicks
// KESTRUNE_TEST_CLICK, prints "clicked" and closes the window, which ends the program. A message box
// on the way is printed as "box=<text>" and ends the program with status 3; no window, or no library
// and Setup's dialog, within 30 s (or 120 s held), status 4; a field, button or menu item that is not
// there, status 5.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

void Say(const QString& text)
{
    std::printf("%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

[[noreturn]] void Leave(int status, const QString& text)
{
    Say(text);
    std::_Exit(status);
}

#ifdef _WIN32
QString MappedGetWad()
{
    HMODULE module = GetModuleHandleW(L"getwad.dll");
    wchar_t path[MAX_PATH];
    if (module == nullptr || GetModuleFileNameW(module, path, MAX_PATH) == 0) return {};
    return QString::fromWCharArray(path);
}
#else
QString MappedGetWad()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0 && line.endsWith("/libgetwad.so")) return QString::fromLocal8Bit(line.mid(slash));
    }
    return {};
}
#endif

// Not the active modal widget: a window that never got the focus (no window manager) has none.
QMessageBox* ShownBox()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) return box;
    }
    return nullptr;
}

// A dialog on screen that is no message box (GetWAD's Setup), found as ShownBox finds boxes.
QDialog* ShownDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (dialog != nullptr && dialog->isVisible() && qobject_cast<QMessageBox*>(w) == nullptr)
            return dialog;
    }
    return nullptr;
}

QMainWindow* ShownMainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<QMainWindow*>(w); window != nullptr && window->isVisible())
            return window;
    }
    return nullptr;
}

void FillAndClick(QMainWindow* window)
{
    const QStringList fills = qEnvironmentVariable("KESTRUNE_TEST_FILL").split(';', Qt::SkipEmptyParts);
    for (const QString& fill : fills) {
        const qsizetype eq = fill.indexOf('=');
        auto* field = window->findChild<QLineEdit*>(fill.left(eq));
        if (eq < 0 || field == nullptr) Leave(5, QStringLiteral("no field ") + fill);
        field->setText(fill.mid(eq + 1));
    }
    const QString name = qEnvironmentVariable("KESTRUNE_TEST_CLICK");
    auto* button = window->findChild<QAbstractButton*>(name);
    if (button == nullptr) Leave(5, QStringLiteral("no button ") + name);
    button->click();
    Say(QStringLiteral("clicked"));
    window->close();
}

void Start()
{
    QElapsedTimer clock;
    clock.start();
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [clock] {
        enum Step { Window, SetupOpen, SetupClosed, Done };
        static Step step = Window;
        // Boxes open nested event loops, where this timer still runs, also during the click.
        if (const QMessageBox* box = ShownBox()) Leave(3, QStringLiteral("box=") + box->text());
        const QString hold = qEnvironmentVariable("KESTRUNE_TEST_HOLD");
        if (step != Done && clock.elapsed() > (hold.isEmpty() ? 30000 : 120000))
            Leave(4, QStringLiteral("no window, no GetWAD library and its Setup dialog, or held too long"));
        QMainWindow* window = ShownMainWindow();
        switch (step) {
        case Window: {
            if (window == nullptr) return;
            auto* setup = window->findChild<QAction*>(QStringLiteral("Setup1"));
            if (setup == nullptr) Leave(5, QStringLiteral("no menu item Setup1"));
            step = SetupOpen;
            // Queued: the dialog's own event loop must not run inside this timer's call.
            QMetaObject::invokeMethod(setup, &QAction::trigger, Qt::QueuedConnection);
            return;
        }
        case SetupOpen: {
            const QString getwad = MappedGetWad();
            QDialog* dialog = ShownDialog();
            if (getwad.isEmpty() || dialog == nullptr) return;
            Say(QStringLiteral("getwad=") + getwad);
            step = SetupClosed;
            dialog->reject();
            return;
        }
        case SetupClosed:
            if (ShownDialog() != nullptr || (!hold.isEmpty() && !QFile::exists(hold))) return;
            step = Done;
            // From a call of its own: a box opened by the click runs a nested event loop, in which
            // Windows would not run this timer again while it is still in this call.
            QTimer::singleShot(0, window, [window] { FillAndClick(window); });
            return;
        case Done:
            return;
        }
    });
    poll->start(50);
}

} // namespace

#ifdef _WIN32
// Made once by Qt when the application starts; the object it asks for has nothing to do.
class FillAndClickPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "FillAndClick.json")
public:
    QObject* create(const QString&, const QString&) override
    {
        Start();
        return new QObject; // Qt deletes it at the end: no parent may delete it first
    }
};
#include "FillAndClick.moc"
#else
Q_COREAPP_STARTUP_FUNCTION(Start)
#endif
