// The program's About window: the reusable About box with this program's
// emblem and maker, centred over its parent (the main window) each time it is
// shown.
#pragma once

#include "MyAboutBox.h"

class TfAbout : public TAboutBoxMy {
    Q_OBJECT
public:
    explicit TfAbout(QWidget* parent = nullptr, const QString& exeName = QString());

    // When the window is showing but minimised (a window manager may offer
    // that even to a modal window): shows it again, active, over its parent.
    void RestoreOverMainWindow();

protected:
    void FormShow();
    void showEvent(QShowEvent* event) override;
};

extern TfAbout* fAbout;
