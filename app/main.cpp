// Тарнела: linear interpolation in small tables.
#include "Application.h"
#include "SysUtils.h"
#include "uMain.h"

using tarnela::Application;

int main(int /*argc*/, char* argv[]) {
    tarnela::TApplication application(argv[0]);
    try {
        Application->Initialize();
        Application->SetTitle(QStringLiteral("Тарнела"));
        Application->CreateForm(fMain);
        Application->Run();
    } catch (const tarnela::Exception& error) {
        Application->ShowException(error);
    } catch (...) {
        Application->ShowException(tarnela::Exception(""));
    }
    return 0;
}
