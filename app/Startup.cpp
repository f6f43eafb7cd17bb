#include "Startup.h"

#include <QDir>
#include <QStringList>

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
    // Every size the resources hold is handed to the desktop.
    QStringList icons;
    for (const QString& name : QDir(QStringLiteral(":/icons")).entryList(QDir::Files))
        icons.append(QStringLiteral(":/icons/") + name);
    Application->setWindowIcon(PngIcon(icons));
    // Names the desktop entry, so that the desktop shows the program's icon and name.
    Application->setDesktopFileName(QStringLiteral(TARNELA_APP_ID));
    Application->CreateForm(fMain);
    Application->CreateForm(fAbout);
}

}  // namespace tarnela
