// Starts the program up to the event loop and saves a picture of the About
// window to the file given as the only argument; not a test.
#include <QPixmap>
#include <QTest>

#include <cstdio>

#include "Application.h"
#include "Startup.h"
#include "uAbout.h"
#include "uMain.h"

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file.png>\n", argv[0]);
        return 2;
    }
    tarnela::TApplication application(argv[0]);
    tarnela::StartUp();
    fMain->show();
    fAbout->show();
    if (!QTest::qWaitForWindowExposed(fAbout)) return 1;
    return fAbout->grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
