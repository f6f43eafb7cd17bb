// Тарнела: linear interpolation in small tables.
#include "Application.h"
#include "Startup.h"
#include "SysUtils.h"

using tarnela::Application;

int main(int /*argc*/, char* argv[])
{
    // The application object must exist before StartUp, which creates the windows through it.
    tarnela::TApplication application(argv[0]);
    try {
        tarnela::StartUp();
        Application->Run();
    } catch (const tarnela::Exception& error) {
        Application->ShowException(error);
    } catch (...) {
        // Exceptions of any other type are still shown to the user, wrapped in a
        // tarnela::Exception.
        Application->ShowException(tarnela::Exception(""));
    }
    return 0;
}
