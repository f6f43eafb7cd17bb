// The "Разделить на ячейки" preview as its tests meet it: a paste into the
// table window's grid that opens the preview, answered while it is modal.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMimeData>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

#include "GuiTestSupport.h"
#include "MainWindowFixture.h"
#include "TableGrid.h"
#include "uMain.h"
#include "uTable.h"

namespace guitest {

// The widget of this class whose accessible name is name, inside parent.
template <class W>
W* Named(QWidget* parent, const QString& name)
{
    for (W* w : parent->findChildren<W*>())
        if (w->accessibleName() == name) return w;
    return nullptr;
}

// Ctrl+V at A1 of the table's grid with mime on the clipboard while answer
// handles the preview; false when no preview came.
inline bool PasteThroughPreview(TfTable* table, QMimeData* mime, const std::function<void(QDialog*)>& answer)
{
    QApplication::clipboard()->setMimeData(mime);
    table->Grid()->setFocus();
    table->Grid()->setCurrentIndex(table->Grid()->Sheet()->index(0, 0));
    bool came = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || came) return;
        came = true;
        answer(dialog);
        // A failed check inside answer must not leave the program held.
        if (dialog->isVisible()) dialog->reject();
    });
    poll.start();
    QTest::sendKeyEvent(QTest::Click, table->Grid(), Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
    QTest::qWait(50);
    poll.stop();
    return came;
}

// The 1-1 table window the preview's tests paste into, opened as the user
// opens it: the scheme from the menu, then the table window.
class TableWindow11 {
protected:
    std::unique_ptr<TfMain> window;
    QTemporaryDir config;

    TfTable* Table() const { return window->TableWindow(); }
    tarnela::TableModel* Sheet() const { return Table()->Grid()->Sheet(); }

    void Start()
    {
        QVERIFY(OpenMainWindow(window));
        Child<QAction>(window.get(), QStringLiteral("nInter11"))->trigger();
        window->nTableClick();
        QVERIFY(QTest::qWaitForWindowActive(Table()));
    }
};

}  // namespace guitest
