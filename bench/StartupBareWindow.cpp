// The reference of bench/startup: a plain Qt main window with three tabs and as many widgets as the
// program's main window (the count is the only argument), painted once, then the same report.
#include "FirstPaintProbe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <cstdlib>

int main(int argc, char** argv)
{
    QElapsedTimer sinceEntry;
    sinceEntry.start();
    QApplication app(argc, argv);
    const int wanted = argc > 1 ? std::atoi(argv[1]) : 120;
    QMainWindow window;
    auto* tabs = new QTabWidget(&window);
    window.setCentralWidget(tabs);
    QWidget* pages[3];
    QGridLayout* grids[3];
    for (int i = 0; i < 3; ++i) {
        pages[i] = new QWidget;
        grids[i] = new QGridLayout(pages[i]);
        tabs->addTab(pages[i], QStringLiteral("Tab %1").arg(i + 1));
    }
    // The window, its tab widget's own parts and the pages are counted like the program's.
    int count = static_cast<int>(window.findChildren<QWidget*>().size()) + 1;
    for (int i = 0; count < wanted; ++i, ++count) {
        QWidget* widget = nullptr;
        switch (i % 3) {
        case 0:
            widget = new QLabel(QStringLiteral("Label %1").arg(i));
            break;
        case 1:
            widget = new QLineEdit;
            break;
        default:
            widget = new QPushButton(QStringLiteral("Button %1").arg(i));
            break;
        }
        grids[i % 3]->addWidget(widget, (i / 3) / 4, (i / 3) % 4);
    }
    window.resize(707, 521);
    window.show();
    FirstPaintProbe probe(&window, sinceEntry);
    return app.exec();
}
