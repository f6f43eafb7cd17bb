// The yardstick: a Qt window that does nothing, the size of the main window.
#include <QApplication>
#include <QWidget>

#include "PaintProbe.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    PaintProbe probe;
    application.installEventFilter(&probe);
    QWidget window;
    window.setWindowTitle(QStringLiteral("minimal"));
    window.resize(420, 306);
    window.show();
    return application.exec();
}
