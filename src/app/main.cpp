#include "lobby/Globals.h"

#include <QApplication>
#include <QMainWindow>
#include <QTabWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(ProgName.data(), ProgName.size()));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("%1 - v%2.")
                              .arg(QString::fromUtf8(ProgName.data(), ProgName.size()),
                                   QString::fromUtf8(ProgVersion.data(), ProgVersion.size())));
    auto* tabs = new QTabWidget(&window);
    tabs->addTab(new QWidget, QStringLiteral("&Chat"));
    tabs->addTab(new QWidget, QStringLiteral("&Host Game"));
    tabs->addTab(new QWidget, QStringLiteral("&Configuration"));
    window.setCentralWidget(tabs);
    window.resize(734, 712);
    window.show();
    return app.exec();
}
