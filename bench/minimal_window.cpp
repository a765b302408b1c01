// The yardstick of the start-up benchmark: a Qt Widgets program that shows one empty window.

#include "gui/main/StartupProbe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1054, 660);
    window.show();
    StartupProbe::watch(window);
    return app.exec();
}
