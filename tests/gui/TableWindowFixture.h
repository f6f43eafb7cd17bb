// The table window as its tests drive it: a fresh main window per test
// function, the scheme picked from its menu, text pasted into the grid with
// Ctrl+V as the X server sends it. A test class derives from the fixture; the
// fixture's slots set up and tear down around each test function.
#pragma once

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QObject>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <set>
#include <utility>

#include "FormatSettings.h"
#include "GuiTestSupport.h"
#include "MainWindowFixture.h"
#include "Schemes.h"
#include "TableGrid.h"
#include "uMain.h"
#include "uTable.h"

Q_DECLARE_METATYPE(tarnela::Scheme)

namespace guitest {

// The decimal separator the window reads and writes.
inline QChar Sep() { return QChar::fromLatin1(tarnela::DecimalSeparator()); }

// The query operands each scheme shows, in the order of the fields.
inline QStringList QueriesOf(tarnela::Scheme scheme)
{
    QStringList names;
    for (const char* q : {"AA", "A", "BB", "B"})
        if (tarnela::OperandIndex(tarnela::GetScheme(scheme), q) >= 0) names << QLatin1String(q);
    return names;
}

class TableWindowFixture : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<TfMain> window;

    TfTable* Table() const { return window->TableWindow(); }
    tarnela::TableGridView* Grid() const { return Table()->Grid(); }
    tarnela::TableModel* Sheet() const { return Grid()->Sheet(); }
    QPushButton* Button(const char* name) const { return Child<QPushButton>(Table(), QLatin1String(name)); }

    void SelectScheme(tarnela::Scheme s)
    {
        static const char* const actions[] = {"nInter10", "nInter11", "nInter20", "nInter21", "nInter22"};
        Child<QAction>(window.get(), QLatin1String(actions[static_cast<int>(s)]))->trigger();
    }
    // Pastes text at a cell of the grid with Ctrl+V as the X server sends it.
    void PasteAt(int row, int column, const QString& text)
    {
        QApplication::clipboard()->setText(text);
        Grid()->setFocus();
        Grid()->setCurrentIndex(Sheet()->index(row, column));
        QTest::sendKeyEvent(QTest::Click, Grid(), Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
    }
    // The cells the window marks as picked.
    std::set<std::pair<int, int>> Marked() const
    {
        std::set<std::pair<int, int>> cells;
        for (int r = 0; r < 60; ++r)
            for (int c = 0; c < 60; ++c)
                if (Sheet()->index(r, c).data(tarnela::TableModel::kPickedRole).toBool()) cells.insert({r, c});
        return cells;
    }

private slots:
    void initTestCase()
    {
        QuietOffscreenPlatform();
        qRegisterMetaType<tarnela::Scheme>();
    }
    void init()
    {
        QVERIFY(OpenMainWindow(window));
        QApplication::clipboard()->clear();
    }
    void cleanup() { CloseMainWindow(window); }
};

}  // namespace guitest
