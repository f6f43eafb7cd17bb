#include "Startup.h"

#include "Application.h"
#include "Images.h"
#include "ToolBarStyle.h"
#include "uAbout.h"
#include "uMain.h"

namespace tarnela {

void StartUp() {
    Application->Initialize();
    UseToolBarStyle();
    Application->SetTitle(QStringLiteral("Тарнела"));
    // The sizes the window hands the desktop.
    Application->setWindowIcon(PngIcon({QStringLiteral(":/icons/16.png"), QStringLiteral(":/icons/32.png"),
                                        QStringLiteral(":/icons/64.png"), QStringLiteral(":/icons/128.png")}));
    // Names the desktop entry, so that the desktop shows the program's icon and name.
    Application->setDesktopFileName(QStringLiteral("org.example.Tarnela"));
    Application->CreateForm(fMain);
    Application->CreateForm(fAbout);
}

}  // namespace tarnela
