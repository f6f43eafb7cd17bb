// Small helpers shared by the About window tests.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "MyAboutBox.h"

// The text of the label named `name` in `form`, its controls made first (a box
// makes them when first shown); fails loudly if there is none.
inline QString Text(TAboutBoxMy& form, const char* name)
{
    form.MakeControls();
    const auto* label = form.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no label %1>").arg(QLatin1String(name));
}
