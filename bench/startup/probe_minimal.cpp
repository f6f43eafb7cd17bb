// The yardstick: a Qt window that does nothing, the size of the main window.
// With the argument "text" it shows one line of text as well, which is what
// loading the fonts costs any window that shows text.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

#include "PaintProbe.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    PaintProbe probe;
    application.installEventFilter(&probe);
    QWidget window;
    window.setWindowTitle(QStringLiteral("minimal"));
    if (argc > 1 && std::strcmp(argv[1], "text") == 0)
        (new QLabel(QStringLiteral("Интерполировать"), &window))->move(10, 10);
    window.resize(420, 306);
    window.show();
    return application.exec();
}
