#include "Startup.h"

#include "Application.h"
#include "uAbout.h"
#include "uMain.h"

#include <QIcon>

namespace tarnela {

void StartUp() {
    Application->Initialize();
    Application->SetTitle(QStringLiteral("Тарнела"));
    Application->setWindowIcon(QIcon(QStringLiteral(":/icons/org.example.Tarnela.svg")));
    // Names the desktop entry, so that the desktop shows the program's icon and name.
    Application->setDesktopFileName(QStringLiteral("org.example.Tarnela"));
    Application->CreateForm(fMain);
    Application->CreateForm(fAbout);
}

}  // namespace tarnela
