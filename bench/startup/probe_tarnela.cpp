// The program's own start-up, as app/main.cpp runs it, with the paint probe.
#include "Application.h"
#include "PaintProbe.h"
#include "Startup.h"
#include "SysUtils.h"

using tarnela::Application;

int main(int /*argc*/, char* argv[])
{
    tarnela::TApplication application(argv[0]);
    PaintProbe probe;
    application.installEventFilter(&probe);
    try {
        tarnela::StartUp();
        Application->Run();
    } catch (const tarnela::Exception& error) {
        Application->ShowException(error);
    }
    return 0;
}
