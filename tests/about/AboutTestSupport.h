// Small helpers shared by the About window tests.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

// The text of the label named `name` in `form`; fails loudly if there is none.
inline QString Text(const QWidget& form, const char* name)
{
    const auto* label = form.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no label %1>").arg(QLatin1String(name));
}
