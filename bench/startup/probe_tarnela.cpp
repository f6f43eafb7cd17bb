// The program's own start-up, as app/main.cpp runs it, with the paint probe.
#include "Application.h"
#include "PaintProbe.h"
#include "SysUtils.h"
#ifdef TARNELA_HAVE_STARTUP
#include "Startup.h"
#else
#include "uMain.h"
#endif

using tarnela::Application;

int main(int /*argc*/, char* argv[]) {
    tarnela::TApplication application(argv[0]);
    PaintProbe probe;
    application.installEventFilter(&probe);
    try {
#ifdef TARNELA_HAVE_STARTUP
        tarnela::StartUp();
#else
        Application->SetTitle(QStringLiteral("Тарнела"));
        Application->CreateForm(fMain);
#endif
        Application->Run();
    } catch (const tarnela::Exception& error) {
        Application->ShowException(error);
    }
    return 0;
}
