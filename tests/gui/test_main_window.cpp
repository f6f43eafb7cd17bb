// The main window driven through real events: geometry of each scheme, the
// fields' mirroring and key filter, the calculation's messages and results,
// the status text, the error display of the application object, accessibility.
#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QRegularExpression>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <map>
#include <memory>
#include <stdexcept>

#include "Application.h"
#include "Explain.h"
#include "FormatSettings.h"
#include "FieldInput.h"
#include "GuiTestSupport.h"
#include "MainWindowFixture.h"
#include "MainLayout.h"
#include "SchemeNames.h"
#include "Schemes.h"
#include "SysUtils.h"
#include "uMain.h"

using namespace guitest;
using tarnela::Scheme;
namespace ml = tarnela::mainlayout;

// Registers Scheme with Qt's meta-type system so that it can be a QTest data column and be read
// back by QFETCH in the data-driven tests below.
Q_DECLARE_METATYPE(Scheme)

// What an event handler throws, to see how the application object shows it.
enum class Thrown { Abort, OwnError, StandardError, Other };
// Registered so that applicationErrorDisplay_data can carry the kind of throw as a column; each
// enumerator selects one branch of the switch in applicationErrorDisplay.
Q_DECLARE_METATYPE(Thrown)

using FieldTexts = std::map<QString, QString>;  // field name -> text (',' = locale separator)
// The alias lets the meta-type macro take the map: the comma inside std::map<QString, QString>
// would otherwise split the macro's single argument in two.
Q_DECLARE_METATYPE(FieldTexts)

namespace {

// A 1-0 panel filled so that the calculation succeeds with "15".
const FieldTexts kGood10{
    {"ed10_A1_1", "1"}, {"ed10_A1_2", "2"}, {"ed10_V1", "10"}, {"ed10_V2", "20"}, {"ed10_A", "1,5"}};

// Takes the base by value, so a shared table such as kGood10 is never altered. With(kGood10,
// {{"ed10_V2", ""}}) gives the same five entries with ed10_V2 set to empty text; the key stays in
// the map, so the field is still filled, with nothing.
FieldTexts With(FieldTexts base, const FieldTexts& changes)
{
    // operator[] overwrites a name already present and adds a new one, so a change can also name a
    // field the base leaves out.
    for (const auto& [k, v] : changes) base[k] = v;
    return base;
}

}  // namespace

// Each test function gets a freshly opened window from init and loses it in cleanup, so no text,
// scheme or status message carries over from one test to the next.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Owned by the test object; OpenMainWindow fills it before each test and CloseMainWindow
    // releases it after, so the raw pointers the helpers hand out are only good within one test.
    std::unique_ptr<TfMain> window;

    // Looks up a child of the window by object name through the support library's Child, cast to
    // the requested type; T defaults to QWidget for the plain focus comparisons.
    template <class T = QWidget>
    T* W(const QString& name) const
    {
        return Child<T>(window.get(), name);
    }
    // A field by object name; its panel is created if it was not yet.
    QLineEdit* F(const QString& name) const
    {
        // FieldNamed builds the owning panel on demand, so a field of a scheme never shown can
        // still be reached. A name with no field stops the whole run at once, instead of a later
        // null dereference inside a check.
        QLineEdit* field = window->FieldNamed(name);
        if (!field) qFatal("no field %s", qPrintable(name));
        return field;
    }
    // Every field of every panel, all panels created first.
    QList<QLineEdit*> AllFields() const
    {
        // Panel is called only for its side effect: at start only the S22 panel exists, and
        // findChildren would miss the fields of every panel not yet built.
        for (Scheme s : tarnela::kAllSchemes) window->Panel(s);
        return window->findChildren<QLineEdit*>();
    }
    // Actions are looked up the same way as widgets, as named children of the window.
    QAction* A(const QString& name) const { return W<QAction>(name); }
    QToolButton* ToolButton(const QString& actionName) const
    {
        // widgetForAction gives the button Qt created on the toolbar for the action; the cast
        // yields null if that widget is not a QToolButton.
        return qobject_cast<QToolButton*>(W<QToolBar>("ToolBar1")->widgetForAction(A(actionName)));
    }

    // Two routes to the same switch: a real left click on the toolbar button, or triggering the
    // menu action directly. Names are built from Key(s), as in "tbInter10" and "nInter10" for S10,
    // and many tests run both routes.
    void Select(Scheme s, bool viaToolbar)
    {
        if (viaToolbar)
            QTest::mouseClick(ToolButton("tbInter" + Key(s)), Qt::LeftButton);
        else
            A("nInter" + Key(s))->trigger();
    }
    void Fill(const FieldTexts& texts)
    {
        // Each text goes through Loc so that ',' becomes the locale's separator; setText is
        // programmatic and bypasses the key filter, but mirrors still follow it. Fields are set in
        // the map's key order.
        for (const auto& [name, text] : texts) F(name)->setText(Loc(text));
    }
    // A mouse click, so the calculation runs through the button's clicked signal exactly as for a
    // user.
    void Press() { QTest::mouseClick(W<QPushButton>("bInterpolate"), Qt::LeftButton); }
    QLabel* StatusLabel() const { return W<QLabel>("labStatus"); }

private slots:
    // Runs once, before any test function.
    void initTestCase() { QuietOffscreenPlatform(); }
    // A window that fails to open fails the current test here, before its body runs.
    void init() { QVERIFY(OpenMainWindow(window)); }
    // Closing after every test is what lets the next one assume scheme S22, empty fields and an
    // empty status text.
    void cleanup() { CloseMainWindow(window); }

    void startsWithTitleAndScheme22()
    {
        QCOMPARE(window->windowTitle(), QStringLiteral("Тарнела"));
        QCOMPARE(window->CurrentScheme(), Scheme::S22);
        // 420 by 284 is the S22 client area; the S22 row of schemeGeometry_data, 426 by 336 less
        // the frame, gives the same size.
        QCOMPARE(window->centralWidget()->size(), QSize(420, 284));
        QCOMPARE(window->StatusText(), QString());
        for (QLineEdit* e : AllFields()) QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
        // The first control of the tab order has the focus: a digit typed
        // now goes into no field.
        QCOMPARE(QApplication::focusWidget(), W("bInterpolate"));
        // With the button focused, the typed digit must be lost, not routed into any field of any
        // panel.
        Type(QApplication::focusWidget(), "7");
        for (QLineEdit* e : AllFields()) QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
    }

    void panelsAreCreatedWhenFirstNeeded()
    {
        // At start only the panel on show exists; a panel asked for by code
        // is created hidden and changes nothing the user sees.
        for (Scheme s : tarnela::kAllSchemes)
            QCOMPARE(window->findChild<QWidget*>("Inter" + Key(s)) != nullptr, s == Scheme::S22);
        // Asking for this field builds the S20 panel as a side effect, hidden, without switching
        // the scheme or resizing the window.
        QLineEdit* b3 = F("ed20_B3");
        QCOMPARE(b3->objectName(), QStringLiteral("ed20_B3"));
        QWidget* panel = window->Panel(Scheme::S20);
        QCOMPARE(b3->parentWidget(), panel);
        QVERIFY(!panel->isVisible());
        QCOMPARE(window->CurrentScheme(), Scheme::S22);
        QCOMPARE(window->centralWidget()->size(), QSize(420, 284));
        // A second request returns the same pointer: the panel is created once and then reused.
        QCOMPARE(window->Panel(Scheme::S20), panel);  // created once
        // Field looks up by scheme and operand name and returns null where the scheme has no such
        // field, as A1 in S20; an unknown scheme prefix also gives null.
        QCOMPARE(window->Field(Scheme::S20, u"B3"), b3);
        QCOMPARE(window->Field(Scheme::S20, u"A1"), nullptr);
        QCOMPARE(window->FieldNamed(u"ed33_A"), nullptr);
        // Texts typed before the panel is shown are kept, mirrors included.
        F("ed20_B1")->setText("4");
        // Showing the panel must not reset texts: B1 was set while the panel was hidden, and its
        // mirror B3 already holds the copy.
        Select(Scheme::S20, true);
        QVERIFY(panel->isVisible());
        QCOMPARE(b3->text(), QStringLiteral("4"));
    }

    // The expected layout of each scheme in pixels: the window's outer size, the button's
    // top-left, and the visible panel's geometry in central-widget coordinates.
    void schemeGeometry_data()
    {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<bool>("viaToolbar");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QPoint>("button");
        QTest::addColumn<QRect>("panel");
        // The window's outer size counts the frame, caption and menu line;
        // the client area is what remains.
        const struct {
            Scheme s;
            QSize outer;
            QPoint button;
            QRect panel;
        } rows[] = {
            {Scheme::S10, {264, 243}, {67, 138}, {65, 34, 125, 97}},
            {Scheme::S11, {264, 264}, {67, 160}, {8, 34, 241, 121}},
            {Scheme::S20, {317, 232}, {94, 128}, {8, 34, 295, 89}},
            {Scheme::S21, {372, 288}, {122, 184}, {8, 34, 349, 145}},
            {Scheme::S22, {426, 336}, {149, 232}, {8, 34, 403, 193}},
        };
        // Five schemes times two routes give ten rows. The client size is the outer size less the
        // frame: for S22, 426 by 336 becomes the 420 by 284 that startsWithTitleAndScheme22
        // expects.
        for (bool viaToolbar : {false, true})
            for (const auto& r : rows)
                QTest::addRow("%s %s", qPrintable(Key(r.s)), viaToolbar ? "toolbar" : "menu")
                    << r.s << viaToolbar << r.outer - QSize(ml::kFrameWidth, ml::kFrameHeight) << r.button
                    << r.panel;
    }
    void schemeGeometry()
    {
        QFETCH(Scheme, scheme);
        QFETCH(bool, viaToolbar);
        QFETCH(QSize, client);
        QFETCH(QPoint, button);
        QFETCH(QRect, panel);
        // Start from another scheme, so that every row changes something.
        Select(scheme == Scheme::S10 ? Scheme::S22 : Scheme::S10, !viaToolbar);
        // The position is taken after the first switch; the second resize must keep the top-left
        // corner where it is.
        const QPoint topLeft = window->pos();
        Select(scheme, viaToolbar);

        QCOMPARE(window->CurrentScheme(), scheme);
        QCOMPARE(window->centralWidget()->size(), client);
        // The window is exactly its client area plus the menu bar: same width, height grown by the
        // bar's height.
        QCOMPARE(window->size(), QSize(client.width(), client.height() + window->menuBar()->height()));
        // Equal minimum and maximum sizes mean the user cannot resize the window.
        QCOMPARE(window->minimumSize(), window->maximumSize());  // fixed size
        QCOMPARE(window->pos(), topLeft);
        // The button keeps one size, 121 by 25, in every scheme; only its position moves.
        QCOMPARE(W<QPushButton>("bInterpolate")->geometry(), QRect(button, QSize(121, 25)));
        // Toolbar and status bar span the full client width, 29 pixels at the top and 19 at the
        // bottom.
        QCOMPARE(W<QToolBar>("ToolBar1")->geometry(), QRect(0, 0, client.width(), 29));
        QCOMPARE(W<QStatusBar>("StatusBar1")->geometry(), QRect(0, client.height() - 19, client.width(), 19));
        for (Scheme s : tarnela::kAllSchemes) {
            QWidget* p = window->Panel(s);
            QCOMPARE(p->isVisible(), s == scheme);
            if (s == scheme) QCOMPARE(p->geometry(), panel);
        }
        // Every control of the scheme lies inside the client area, above the status bar.
        const QRect usable(0, 0, client.width(), client.height() - 19);
        // Each field's rectangle, mapped into central-widget coordinates, must lie above the
        // 19-pixel status bar; a field pushed under it or past the edge fails, named by its object
        // name.
        for (QLineEdit* e : window->Panel(scheme)->findChildren<QLineEdit*>())
            QVERIFY2(usable.contains(QRect(e->mapTo(window->centralWidget(), QPoint(0, 0)), e->size())),
                     qPrintable(e->objectName()));
    }

    void switchingKeepsEveryField()
    {
        // A distinct text in every field but the mirrors, which follow their twins.
        std::map<QString, QString> expected;
        int n = 0;
        for (QLineEdit* e : AllFields()) {
            const QString name = e->objectName();
            // Mirrors are skipped because setting one would overwrite its twin; each mirror thus
            // ends up holding its twin's number.
            if (name.endsWith("_A3") || name.endsWith("_A4") || name.endsWith("_B3") || name.endsWith("_B4"))
                continue;
            e->setText(QString::number(++n));
        }
        // Read back only after all sets, so the expected map records the copies the mirrors
        // received.
        for (QLineEdit* e : AllFields()) expected[e->objectName()] = e->text();
        // The result field is read-only to the user, but a programmatic setText still writes it,
        // and its text must survive switching as well.
        F("ed22_V")->setText("result");
        expected["ed22_V"] = "result";

        // S20 appears twice in a row, so selecting the scheme already shown is covered too.
        const Scheme route[] = {Scheme::S10, Scheme::S22, Scheme::S11, Scheme::S20,
                                Scheme::S20, Scheme::S21, Scheme::S22};
        // The assignment inside the call alternates the routes: the first step uses the toolbar,
        // the next the menu, and so on.
        bool viaToolbar = false;
        for (Scheme s : route) {
            Select(s, viaToolbar = !viaToolbar);
            for (const auto& [name, text] : expected) QCOMPARE(F(name)->text(), text);
        }
        // The route ends on S22, so the window is back at the S22 client size.
        QCOMPARE(window->centralWidget()->size(), QSize(420, 284));
    }

    void tabOrderFollowsTheReadingOrder_data()
    {
        QTest::addColumn<Scheme>("scheme");
        for (Scheme s : tarnela::kAllSchemes) QTest::newRow(qPrintable(Key(s))) << s;
    }
    // The scheme definition's operand list is taken as the expected tab order; each name is
    // appended to the scheme's field prefix to form the object name.
    void tabOrderFollowsTheReadingOrder()
    {
        // Nodes, table values, queries; mirrors and the result are skipped.
        QFETCH(Scheme, scheme);
        Select(scheme, false);
        const auto& def = tarnela::GetScheme(scheme);
        QLineEdit* first =
            F(Prefix(scheme) + QString::fromUtf8(def.operands.front().data(), def.operands.front().size()));
        first->setFocus();
        QCOMPARE(QApplication::focusWidget(), first);
        // Each Tab must move to the next operand; a field out of place fails with the name it
        // reached.
        for (std::size_t i = 1; i < def.operands.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const QString want =
                Prefix(scheme) + QString::fromUtf8(def.operands[i].data(), def.operands[i].size());
            QCOMPARE(QApplication::focusWidget()->objectName(), want);
        }
        // After the last operand Tab reaches the button, and from the button it wraps to the first
        // operand: hidden panels are not in the chain.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("bInterpolate"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), first);
        // Two Backtabs from the first operand go back through the button to the last operand,
        // checking the cycle in reverse.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        const QString last =
            Prefix(scheme) + QString::fromUtf8(def.operands.back().data(), def.operands.back().size());
        QCOMPARE(QApplication::focusWidget()->objectName(), last);
    }

    void fieldsAreColouredByRole()
    {
        // By the name: the outer arguments' nodes and queries (AA…, BB…)
        // blue-grey, every other argument field yellow (repeated nodes too),
        // the result grey, table values on the style's own background.
        const QColor styleBase = QLineEdit().palette().color(QPalette::Base);
        for (Scheme s : tarnela::kAllSchemes) {
            const QList<QLineEdit*> fields = window->Panel(s)->findChildren<QLineEdit*>();
            QVERIFY(!fields.isEmpty());
            for (const QLineEdit* e : fields) {
                // The panel prefix is removed, leaving the bare operand name, such as "AA1" or
                // "V11".
                const QString name = e->objectName().mid(Prefix(s).size());
                // The checks are ordered: the exact "V" is tested before names starting with V, so
                // the result is not taken for a table value. "V11" gets the style base, "BB" the
                // outer colour, "A1_1" and "B3" the inner default.
                QColor want(ml::kInnerArgumentColour);
                if (name == u"V")
                    want = QColor(ml::kResultColour);
                else if (name.startsWith(u"AA") || name.startsWith(u"BB"))
                    want = QColor(ml::kOuterArgumentColour);
                else if (name.startsWith(u'V'))
                    want = styleBase;
                QVERIFY2(e->palette().color(QPalette::Base) == want, qPrintable(e->objectName()));
            }
        }
    }

    void mirrorAndResultFocus()
    {
        // A mirror takes the focus by a click (it is edited that way); the
        // result is read-only and typing into it changes nothing.
        QLineEdit* b3 = F("ed22_B3");
        QTest::mouseClick(b3, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), b3);
        QLineEdit* result = F("ed22_V");
        QVERIFY(result->isReadOnly());
        QTest::mouseClick(result, Qt::LeftButton);
        // Keys typed into the read-only result, even ones the filter accepts, leave it empty.
        Type(result, "12,");
        QCOMPARE(result->text(), QString());
    }

    // Eight twin pairs, each run in both directions, give sixteen rows.
    void mirroring_data()
    {
        QTest::addColumn<QString>("typedInto");
        QTest::addColumn<QString>("twin");
        const char* pairs[][2] = {{"ed20_B1", "ed20_B3"}, {"ed20_B2", "ed20_B4"}, {"ed21_B1", "ed21_B3"},
                                  {"ed21_B2", "ed21_B4"}, {"ed22_A1", "ed22_A3"}, {"ed22_A2", "ed22_A4"},
                                  {"ed22_B1", "ed22_B3"}, {"ed22_B2", "ed22_B4"}};
        // Both directions count because either field of a pair may be edited, and either must
        // carry the text to the other.
        for (auto& p : pairs) {
            QTest::addRow("%s->%s", p[0], p[1]) << QString(p[0]) << QString(p[1]);
            QTest::addRow("%s->%s", p[1], p[0]) << QString(p[1]) << QString(p[0]);
        }
    }
    void mirroring()
    {
        QFETCH(QString, typedInto);
        QFETCH(QString, twin);
        // The panel is chosen from the two digits after "ed" by casting to Scheme values 2, 3 and
        // 4; only "ed22_" names reach the last branch.
        Select(Scheme(typedInto.mid(2, 2) == "20" ? 2 : typedInto.mid(2, 2) == "21" ? 3 : 4), false);
        QLineEdit* source = F(typedInto);
        QLineEdit* other = F(twin);
        // Counts the source's own textChanged signals, to see whether the twin's update feeds back
        // into it.
        QSignalSpy sourceChanges(source, &QLineEdit::textChanged);
        Type(source, "12");
        QCOMPARE(other->text(), QStringLiteral("12"));
        // Two keys give exactly two signals: if the twin's copy wrote back into the source, more
        // would follow.
        QCOMPARE(sourceChanges.count(), 2);  // one per key: the twin's echo stops at once
        // Backspace removes the "2", leaving "1"; then "-7,5" is appended. A single minus is
        // accepted anywhere, as in the "minus anywhere, once" row of keyFilter_data, giving
        // "1-7,5".
        Type(source, QString(u'\b') + "-7,5");
        QCOMPARE(other->text(), Loc("1-7,5"));
        // A setText with no key event must still be copied to the twin.
        source->setText(QString());  // programmatic changes are followed too
        QCOMPARE(other->text(), QString());
    }

    void keyFilter_data()
    {
        QTest::addColumn<QString>("before");
        // With selLength 0 the value is the caret position; otherwise the typed keys replace the
        // selection that starts here.
        QTest::addColumn<int>("selStart");  // caret, or selection start when selLength > 0
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("after");  // ',' stands for the locale's separator
        QTest::addColumn<int>("caret");
        const QString bs(u'\b');
        QTest::newRow("digits and point") << "" << 0 << 0 << "12.5"
                                          << "12,5" << 4;
        QTest::newRow("digits and comma") << "" << 0 << 0 << "12,5"
                                          << "12,5" << 4;
        // A separator typed into an empty field gets a leading 0, so "." gives "0," with the caret
        // after the separator at 2.
        QTest::newRow("leading separator gets 0") << "" << 0 << 0 << "."
                                                  << "0," << 2;
        QTest::newRow("separator before a digit") << "5" << 0 << 0 << ","
                                                  << "0,5" << 2;
        QTest::newRow("separator over whole selection") << "123" << 0 << 3 << ","
                                                        << "0," << 2;
        QTest::newRow("separator over inner selection") << "123" << 1 << 1 << "."
                                                        << "1,3" << 2;
        // A second separator is refused whether typed as a point or a comma; the text and the
        // caret at 1 stay.
        QTest::newRow("second separator") << "1,5" << 1 << 0 << ".,"
                                          << "1,5" << 1;
        // The whole text is selected, its separator included, so the new one is allowed: "," gives
        // "0," and "25" follows, "0,25" with the caret at 4.
        QTest::newRow("separator over a selected one") << "1,5" << 0 << 3 << ",25"
                                                       << "0,25" << 4;
        // Only "5" is selected and the existing separator lies outside it, so "," is refused; the
        // caret ends at 3, the end of the old selection.
        QTest::newRow("separator beside a selection") << "1,5" << 2 << 1 << ","
                                                      << "1,5" << 3;
        // The old minus is inside the selection, so the new minus replaces it and "7" follows.
        QTest::newRow("minus over a selected one") << "-5" << 0 << 2 << "-7"
                                                   << "-7" << 2;
        QTest::newRow("minus over the selected sign") << "-5" << 0 << 1 << "-"
                                                      << "-5" << 1;
        // Only "5" is selected; the existing minus stays, so a second one is refused and the caret
        // ends at 2.
        QTest::newRow("minus beside a selection") << "-5" << 1 << 1 << "-"
                                                  << "-5" << 2;
        // A minus is accepted after digits too, but only once: of "--" typed at the end only the
        // first stays.
        QTest::newRow("minus anywhere, once") << "12" << 2 << 0 << "--"
                                              << "12-" << 3;
        QTest::newRow("minus in front") << "12" << 0 << 0 << "-"
                                        << "-12" << 1;
        // Letters, blanks, plus and both cases of e are all refused; the exponent letter never
        // gets in by typing.
        QTest::newRow("letters blanks plus e") << "7" << 1 << 0 << "a +eE"
                                               << "7" << 1;
        QTest::newRow("backspace") << "123" << 3 << 0 << bs + bs << "1" << 1;
        // The support library's key constants for arrows and Delete pass through: two Lefts put
        // the caret after "1", Delete removes "2", and "9" goes in its place.
        QTest::newRow("delete and arrows pass") << "123" << 3 << 0 << QString(kLeft) + kLeft + kDelete + "9"
                                                << "193" << 2;
        QTest::newRow("delete removes the selection") << "1,25" << 1 << 2 << QString(kDelete) << "15" << 1;
        QTest::newRow("delete everything, then type")
            << "-7,5" << 0 << 0 << QString(kSelectAll) + kDelete + "-3"
            << "-3" << 2;
        // Delete at the end of the text removes nothing and leaves the caret at 2.
        QTest::newRow("delete at the end does nothing") << "12" << 2 << 0 << QString(kDelete) << "12" << 2;
        // Home moves the caret before "5"; the separator typed there gets its 0, "0,5", with the
        // caret at 2.
        QTest::newRow("home then separator") << "5" << 1 << 0 << QString(kHome) + "."
                                             << "0,5" << 2;
        QTest::newRow("escape") << "12" << 2 << 0 << "\x1b"
                                << "12" << 2;
        // Ctrl+V, whether it arrives as its control character or as a plain letter with Ctrl,
        // pastes the clipboard's "ab" unfiltered; so does Shift+Insert.
        QTest::newRow("ctrl+v as a character pastes")
            << "12" << 2 << 0 << QString(kCtrlVChar) << "12ab" << 4;
        QTest::newRow("ctrl+v as a letter pastes") << "12" << 2 << 0 << QString(kCtrlVPlain) << "12ab" << 4;
        QTest::newRow("shift+insert pastes unfiltered")
            << "1" << 1 << 0 << QString(kShiftInsert) << "1ab" << 3;
    }
    void keyFilter()
    {
        QFETCH(QString, before);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, keys);
        QFETCH(QString, after);
        QFETCH(int, caret);
        // No plain space: text with one between other characters pastes as a block.
        QApplication::clipboard()->setText("ab");
        // The same rows run against a field of each role: a query, an outer node, a table value
        // and a 1-0 node; the filter must not depend on the role.
        for (const char* name : {"ed22_B", "ed22_AA1", "ed22_V33", "ed10_A1_1"}) {
            QLineEdit* e = F(name);
            // The fourth character of the name tells "ed10_…" from "ed22_…"; index 3 is the
            // scheme's first digit.
            Select(name[3] == '1' ? Scheme::S10 : Scheme::S22, false);
            e->setFocus();
            // Text is set after the panel is shown and the field focused, so that the selection
            // and caret set next are the ones the keys act on.
            e->setText(Loc(before));
            if (selLength > 0)
                e->setSelection(selStart, selLength);
            else
                e->setCursorPosition(selStart);
            Type(e, keys);
            QCOMPARE(e->text(), Loc(after));
            // The caret is checked as well as the text, since a refused key must leave it where
            // the row says.
            QCOMPARE(e->cursorPosition(), caret);
        }
    }

    void editingChords()
    {
        // The chords arrive as the X server sends them, with their control
        // characters; each does its command, and typing goes on filtered.
        auto chord = [](QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods, char16_t character) {
            // The chord is sent with the control character as its text, as the comment above says
            // the X server delivers it, to show the filter neither drops the command nor inserts
            // the character.
            QTest::sendKeyEvent(QTest::Click, w, key, QString(QChar(character)), mods);
        };
        QLineEdit* e = F("ed22_V12");
        QLineEdit* other = F("ed22_V13");
        e->setFocus();
        Type(e, "-12,5");
        // The control codes are the letters' ASCII positions: A is 0x01, C 0x03, X 0x18, Z 0x1a
        // and V 0x16.
        chord(e, Qt::Key_A, Qt::ControlModifier, 0x01);
        QCOMPARE(e->selectedText(), Loc("-12,5"));
        chord(e, Qt::Key_C, Qt::ControlModifier, 0x03);
        QCOMPARE(QApplication::clipboard()->text(), Loc("-12,5"));
        chord(e, Qt::Key_X, Qt::ControlModifier, 0x18);
        QCOMPARE(e->text(), QString());
        // Undo brings back the text removed by the cut; Ctrl+Shift+Z then redoes the cut and
        // empties it again.
        chord(e, Qt::Key_Z, Qt::ControlModifier, 0x1a);
        QCOMPARE(e->text(), Loc("-12,5"));
        chord(e, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 0x1a);
        QCOMPARE(e->text(), QString());
        other->setFocus();
        chord(other, Qt::Key_V, Qt::ControlModifier, 0x16);
        QCOMPARE(other->text(), Loc("-12,5"));
        // Appended to "-12,5": the minus and the separator are refused as second ones, "7" is
        // accepted and "a" refused, giving "-12,57".
        Type(other, "-,7a");  // still filtered after the chords
        QCOMPARE(other->text(), Loc("-12,57"));
        // Ctrl+V takes a spreadsheet block through the block paste.
        QApplication::clipboard()->setText("1\t2\n3\t4");
        F("ed22_V11")->setFocus();
        chord(F("ed22_V11"), Qt::Key_V, Qt::ControlModifier, 0x16);
        for (const auto& [name, text] :
             {std::pair{"ed22_V11", "1"}, {"ed22_V12", "2"}, {"ed22_V21", "3"}, {"ed22_V22", "4"}})
            QCOMPARE(F(name)->text(), QString::fromLatin1(text));
    }

    void enterInAnyFieldPresses_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        // Return and keypad Enter are covered in a node, a table value, the query and the
        // read-only result: every field of the panel presses the button.
        QTest::newRow("Return in a node") << "ed10_A1_1" << int(Qt::Key_Return);
        QTest::newRow("keypad Enter in a value") << "ed10_V2" << int(Qt::Key_Enter);
        QTest::newRow("Return in the query") << "ed10_A" << int(Qt::Key_Return);
        QTest::newRow("keypad Enter in the result") << "ed10_V" << int(Qt::Key_Enter);
    }
    void enterInAnyFieldPresses()
    {
        QFETCH(QString, field);
        QFETCH(int, key);
        Select(Scheme::S10, false);
        Fill(kGood10);
        QSignalSpy presses(W<QPushButton>("bInterpolate"), &QPushButton::clicked);
        QLineEdit* e = F(field);
        QTest::mouseClick(e, Qt::LeftButton);
        // The event carries "\r" as its text, and keypad Enter also the keypad modifier, as a real
        // keyboard sends them.
        QTest::sendKeyEvent(QTest::Click, e, Qt::Key(key), QStringLiteral("\r"),
                            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // Exactly one press, not two from the field and the button both; the focus must stay in
        // the field afterwards.
        QCOMPARE(presses.count(), 1);
        QCOMPARE(F("ed10_V")->text(), QStringLiteral("15"));
        QCOMPARE(QApplication::focusWidget(), e);
    }

    // "Копировать расчёт" and the result field's tooltip follow the result
    // of the scheme on show: the text tarnela-calc --explain prints for the
    // same field texts, gone with the result.
    void workedCalculationFollowsTheResult()
    {
        QAction* copy = A("nCopyWorked");
        QCOMPARE(copy->text(), QStringLiteral("Копировать расчёт"));
        QCOMPARE(copy->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+C")));
        const QList<QAction*> service = W<QMenu>("N1")->actions();
        // The copy item must sit right after the table item in the N1 menu.
        QCOMPARE(service.indexOf(copy), service.indexOf(A("nTable")) + 1);
        Select(Scheme::S10, false);
        // Before any result the action is disabled.
        QVERIFY(!copy->isEnabled());
        Fill(kGood10);
        Press();
        QCOMPARE(F("ed10_V")->text(), QStringLiteral("15"));
        QVERIFY(copy->isEnabled());
        // The field texts are gathered in operand order, exactly as the window reads them, to ask
        // the library for the same worked text.
        std::vector<std::string> texts;
        for (std::string_view op : tarnela::GetScheme(Scheme::S10).operands)
            texts.push_back(
                F("ed10_" + QString::fromLatin1(op.data(), qsizetype(op.size())))->text().toStdString());
        // The views point into texts, which outlives them until the end of the test.
        const std::vector<std::string_view> views(texts.begin(), texts.end());
        // The expected text comes from the library's explained calculation with the locale's
        // decimal separator, the same text the command-line tool is said above to print.
        const QString expected = QString::fromStdString(
            tarnela::CalculateExplained(Scheme::S10, views, tarnela::DecimalSeparator()).text);
        QVERIFY(expected.startsWith(QStringLiteral("Схема 1-0: A = ")));
        // The tooltip lacks the final newline the explained text ends with, so one is appended
        // before comparing.
        QCOMPARE(F("ed10_V")->toolTip() + u'\n', expected);
        // The clipboard is preset, so that a trigger that writes nothing would show.
        QApplication::clipboard()->setText(QStringLiteral("прежнее"));
        copy->trigger();
        QCOMPARE(QApplication::clipboard()->text(), expected);

        // Another scheme's empty result disables it; back again, it is there.
        Select(Scheme::S22, true);
        QVERIFY(!copy->isEnabled());
        Select(Scheme::S10, true);
        QVERIFY(copy->isEnabled());

        // A press that ends in a problem takes the result and its text away.
        Fill(With(kGood10, {{"ed10_V2", ""}}));
        Press();
        QCOMPARE(F("ed10_V")->text(), QString());
        QVERIFY(!copy->isEnabled());
        QCOMPARE(F("ed10_V")->toolTip(), QString());
        QApplication::clipboard()->setText(QStringLiteral("прежнее"));
        copy->trigger();
        // A disabled trigger leaves the clipboard untouched.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("прежнее"));
    }

    void leavingAFieldShowsItsStart()
    {
        // Typed long, then left by Tab or a click: the caret goes to the
        // start, so that the sign shows.
        QLineEdit* e = F("ed22_AA1");
        QTest::mouseClick(e, Qt::LeftButton);
        Type(e, "-123456789,125");
        QCOMPARE(e->cursorPosition(), e->text().size());
        QTest::keyClick(e, Qt::Key_Tab);
        QVERIFY(!e->hasFocus());
        QCOMPARE(e->cursorPosition(), 0);
        QTest::mouseClick(e, Qt::LeftButton);
        // end(false) puts the caret at the end without selecting, so the next click elsewhere has
        // something to reset.
        e->end(false);
        // Clicking another field is a leaving too, and also moves the caret to the start.
        QTest::mouseClick(F("ed22_V44"), Qt::LeftButton);
        QCOMPARE(e->cursorPosition(), 0);
        // A context menu is no leaving: the caret stays where the paste goes.
        QTest::mouseClick(e, Qt::LeftButton);
        e->setCursorPosition(3);
        // The context menu event is sent synchronously; QTRY_VERIFY then polls until the popup is
        // up.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), e->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(e, &menuEvent);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        menu->close();
        // Opening and closing the menu must not move the caret away from 3, where a paste from the
        // menu would go.
        QCOMPARE(e->cursorPosition(), 3);
    }

    void f10OpensTheMenu()
    {
        F("ed22_V11")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
        QTRY_VERIFY(W<QMenu>("N1")->isVisible());
        // F10 from a field makes N1 the menu bar's active entry, not merely a visible popup.
        QCOMPARE(window->menuBar()->activeAction(), W<QMenu>("N1")->menuAction());
        W<QMenu>("N1")->close();
        // The menus have access keys.
        QCOMPARE(W<QMenu>("N1")->title(), QStringLiteral("&Сервис"));
    }

    void pasteIsNotFiltered()
    {
        QLineEdit* e = F("ed22_AA1");
        QApplication::clipboard()->setText("abc");
        // paste() bypasses key events, so the filter never sees the letters.
        e->paste();  // what the context menu's Paste does
        QCOMPARE(e->text(), QStringLiteral("abc"));
    }

    void inputMethodCommits_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("commit");
        QTest::addColumn<QString>("after");  // ',' stands for the locale's separator
        QTest::newRow("dead key letters") << "5" << QString::fromUtf8("é") << "5";
        QTest::newRow("letters among digits") << "" << QString::fromUtf8("2ä3") << "23";
        // An input-method commit is filtered like typing: a leading separator gets its 0, ".5"
        // becomes "0,5".
        QTest::newRow("separator gets its 0") << ""
                                              << ".5"
                                              << "0,5";
        // The committed separator is refused as a second one, while its digit is kept: "1,5" plus
        // ",7" gives "1,57".
        QTest::newRow("second separator") << "1,5"
                                          << ",7"
                                          << "1,57";
        // Of "-1-" the second minus is dropped, leaving "-1".
        QTest::newRow("one minus only") << ""
                                        << "-1-"
                                        << "-1";
        // A character written as two UTF-16 units is refused whole; the text stays "4".
        QTest::newRow("a character beyond 16 bits") << "4" << QString::fromUtf8("\U0001D7D8") << "4";
    }
    void inputMethodCommits()
    {
        QFETCH(QString, before);
        QFETCH(QString, commit);
        QFETCH(QString, after);
        QLineEdit* e = F("ed22_V12");
        e->setFocus();
        e->setText(Loc(before));
        // Commit comes from the support library and delivers the text through the input-method
        // path rather than as key events.
        Commit(e, commit);
        QCOMPARE(e->text(), Loc(after));
        // A pre-edit text is shown while it is composed, and what is then
        // committed is filtered like the rest.
        Commit(e, QString(), QStringLiteral("\u00B4"));
        QCOMPARE(e->text(), Loc(after));
        Commit(e, QString::fromUtf8("é"));
        QCOMPARE(e->text(), Loc(after));
    }

    void contextMenu()
    {
        // The menu a right click opens: Qt's edit commands in Russian, in the
        // window's font, with no shortcut the filtered fields would discard.
        QLineEdit* e = F("ed22_BB1");
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), e->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(e, &event);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())));
        QStringList texts;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            // Accelerator ampersands are removed before the captions are compared.
            texts << QString(a->text()).remove(u'&');
            // No tab inside a caption means no shortcut text is shown; no Latin letter means every
            // caption is translated.
            QVERIFY2(!a->text().contains(u'\t'), qPrintable(a->text()));
            QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->text()));
            QVERIFY2(!a->text().contains(QRegularExpression("[A-Za-z]")), qPrintable(a->text()));
        }
        QVERIFY2(texts.size() >= 6, qPrintable(texts.join(" | ")));
        QVERIFY2(texts.contains(QStringLiteral("Вставить")), qPrintable(texts.join(" | ")));
        QCOMPARE(menu->font(), window->font());
        // Paste through it is not filtered.
        QApplication::clipboard()->setText("7a");
        // Each standard edit command must be present under its object name; the Paste item is then
        // found by its name, not its position.
        for (const char* name :
             {"edit-undo", "edit-redo", "edit-cut", "edit-copy", "edit-paste", "edit-delete", "select-all"})
            QVERIFY2(menu->findChild<QAction*>(QLatin1String(name)), name);
        QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
        QCOMPARE(QString(paste->text()).remove(u'&'), QStringLiteral("Вставить"));
        paste->trigger();
        menu->close();
        // The paste is not filtered: the letter comes in with the digit.
        QCOMPARE(e->text(), QStringLiteral("7a"));
    }

    void dropDownMenusUseTheWindowFont()
    {
        for (QMenu* menu : {W<QMenu>("N1"), W<QMenu>("N2")}) {
            QCOMPARE(menu->font(), window->font());
            QCOMPARE(menu->font(), window->menuBar()->font());
        }
    }

    void inputProblems_data()
    {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<FieldTexts>("fields");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Each message is taken from ProblemText, so the rows compare the exact status text the
        // window shows for that problem.
        const QString empty = ProblemText(tarnela::InputProblem::Empty);
        const QString notNumber = ProblemText(tarnela::InputProblem::NotNumber);
        const QString zeroRange = ProblemText(tarnela::InputProblem::ZeroRange);
        const QString outside = ProblemText(tarnela::InputProblem::OutOfRange);
        QTest::newRow("empty") << Scheme::S10 << With(kGood10, {{"ed10_A1_1", ""}}) << empty << "ed10_A1_1";
        QTest::newRow("blanks are no number")
            << Scheme::S10 << With(kGood10, {{"ed10_V2", "  "}}) << notNumber << "ed10_V2";
        QTest::newRow("pasted letters")
            << Scheme::S10 << With(kGood10, {{"ed10_A1_1", "abc"}}) << notNumber << "ed10_A1_1";
        QTest::newRow("lone minus") << Scheme::S10 << With(kGood10, {{"ed10_A", "-"}}) << notNumber
                                    << "ed10_A";
        // Nodes 1 and 1,0005 count as a zero range; the focus goes to the first node of the pair.
        QTest::newRow("zero range") << Scheme::S10
                                    << With(kGood10, {{"ed10_A1_1", "1"}, {"ed10_A1_2", "1,0005"}})
                                    << zeroRange << "ed10_A1_1";
        // With nodes 1 and 2, a query of 2,0011 is refused as out of range while 2,0009 in
        // results_data is extrapolated, so the tolerance lies between 0.0009 and 0.0011 past the
        // upper node.
        QTest::newRow("beyond the range")
            << Scheme::S10 << With(kGood10, {{"ed10_A", "2,0011"}}) << outside << "ed10_A";
        // The same query is refused with the nodes given in reverse order, so the range check does
        // not assume ascending nodes.
        QTest::newRow("beyond, nodes reversed")
            << Scheme::S10 << With(kGood10, {{"ed10_A1_1", "2"}, {"ed10_A1_2", "1"}, {"ed10_A", "2,0011"}})
            << outside << "ed10_A";
        FieldTexts s22;
        for (const char* n : {"AA1", "AA2", "A1", "A2", "BB1", "BB2", "B1", "B2", "AA", "A", "BB", "B"})
            s22[QString("ed22_") + n] = "1";
        s22["ed22_AA2"] = "1";  // a zero range, but an empty table value comes first
        // The focus lands on ed22_V11, the first empty table value, although AA1 and AA2 already
        // form a zero range: every field is read before any range is checked.
        QTest::newRow("every field read before any range") << Scheme::S22 << s22 << empty << "ed22_V11";
        // BB lies outside the outer nodes 0 and 1 at -3, while every inner query stays inside, so
        // the problem is the outer query's.
        FieldTexts s21{{"ed21_A1", "0"},  {"ed21_A2", "1"},  {"ed21_BB1", "0"},
                       {"ed21_BB2", "1"}, {"ed21_B1", "0"},  {"ed21_B2", "1"},
                       {"ed21_A", "0,5"}, {"ed21_BB", "-3"}, {"ed21_B", "0,5"}};
        for (const char* n : {"V11", "V12", "V13", "V14", "V21", "V22", "V23", "V24"})
            s21[QString("ed21_") + n] = "1";
        QTest::newRow("outer query beyond") << Scheme::S21 << s21 << outside << "ed21_BB";
    }
    void inputProblems()
    {
        QFETCH(Scheme, scheme);
        QFETCH(FieldTexts, fields);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        Select(scheme, false);
        Fill(fields);
        QLineEdit* result = F(Prefix(scheme) + "V");
        // A stale result from an earlier press must be cleared by a failing press.
        result->setText("99");  // left from an earlier press
        // The focus is put on the button, so that the focus check sees the window move it into the
        // faulty field.
        W<QPushButton>("bInterpolate")->setFocus();
        for (int press = 0; press < 2; ++press) {  // a second press reports the same again
            // The press runs inside the support library's message-box watcher; shown false means
            // the problem was reported without any box.
            const SeenBox box = CloseNextMessageBox([&] { Press(); }, 0);
            QVERIFY(!box.shown);  // a silent abort
            QCOMPARE(window->StatusText(), message);
            QCOMPARE(QApplication::focusWidget()->objectName(), focus);
            QCOMPARE(result->text(), QString());
            // The whole text selected, as a field given the focus by the
            // program has it.
            QCOMPARE(F(focus)->selectedText(), F(focus)->text());
        }
        // Typing replaces the reported value.
        Type(F(focus), "7");
        QCOMPARE(F(focus)->text(), QStringLiteral("7"));
    }

    void results_data()
    {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<FieldTexts>("fields");
        QTest::addColumn<QString>("result");
        // Nodes 1 and 2 with values 10 and 20 at A = 1,5 give 15; at 2,0009 the line gives 20,009,
        // shown as "20,01".
        QTest::newRow("1-0") << Scheme::S10 << kGood10 << "15";
        QTest::newRow("1-0 extrapolates a little")
            << Scheme::S10 << With(kGood10, {{"ed10_A", "2,0009"}}) << "20,01";
        // A = 5 lies halfway between 0 and 10 and B = 150 halfway between 100 and 200, so the
        // result is the mean of 1, 2, 3 and 4: 2,5.
        QTest::newRow("1-1") << Scheme::S11
                             << FieldTexts{{"ed11_A1", "0"},   {"ed11_A2", "10"}, {"ed11_B1", "100"},
                                           {"ed11_B2", "200"}, {"ed11_V11", "1"}, {"ed11_V12", "2"},
                                           {"ed11_V21", "3"},  {"ed11_V22", "4"}, {"ed11_A", "5"},
                                           {"ed11_B", "150"}}
                             << "2,5";
        FieldTexts s22{{"ed22_AA1", "0"}, {"ed22_AA2", "10"}, {"ed22_A1", "0"}, {"ed22_A2", "10"},
                       {"ed22_BB1", "0"}, {"ed22_BB2", "10"}, {"ed22_B1", "0"}, {"ed22_B2", "10"},
                       {"ed22_AA", "5"},  {"ed22_A", "5"},    {"ed22_BB", "5"}, {"ed22_B", "5"}};
        // Vij = 10·i + j over a 4 by 4 table; with every query at 5, the expected 27,5 equals the
        // mean of all sixteen values, 10·2.5 + 2.5.
        for (int i = 1; i <= 4; ++i)
            for (int j = 1; j <= 4; ++j)
                s22[QString("ed22_V%1%2").arg(i).arg(j)] = QString::number(10 * i + j);
        QTest::newRow("2-2") << Scheme::S22 << s22 << "27,5";
    }
    void results()
    {
        QFETCH(Scheme, scheme);
        QFETCH(FieldTexts, fields);
        QFETCH(QString, result);
        Select(scheme, true);
        // A message from an earlier failure is cleared by the success.
        Fill(fields);
        // The first field in key order is emptied to force a failure, so that the success after it
        // must clear a real message.
        const QString firstField = fields.begin()->first;
        const QString kept = F(firstField)->text();
        F(firstField)->setText(QString());
        Press();
        // The failing press left a status message; the second press, with the text restored, must
        // both give the result and clear it.
        QVERIFY(!window->StatusText().isEmpty());
        F(firstField)->setText(kept);
        Press();
        QCOMPARE(F(Prefix(scheme) + "V")->text(), Loc(result));
        QCOMPARE(window->StatusText(), QString());
    }

    void longTextsShownFromTheirStart_data()
    {
        QTest::addColumn<FieldTexts>("fields");
        QTest::addColumn<QString>("result");
        // At A = 1 the result is V2 itself, -12345678, shown with seven significant digits as
        // "-1,234568E7".
        QTest::newRow("large negative") << FieldTexts{{"ed10_A1_1", "0"},
                                                      {"ed10_A1_2", "1"},
                                                      {"ed10_V1", "0"},
                                                      {"ed10_V2", "-12345678"},
                                                      {"ed10_A", "1"}}
                                        << "-1,234568E7";
        // -1 + (1 - (-1))·0,9999877/2 = -0,0000123, shown in scientific form as "-1,23E-005".
        QTest::newRow("small negative") << FieldTexts{{"ed10_A1_1", "0"},
                                                      {"ed10_A1_2", "2"},
                                                      {"ed10_V1", "-1"},
                                                      {"ed10_V2", "1"},
                                                      {"ed10_A", "0,9999877"}}
                                        << "-1,23E-005";
    }
    void longTextsShownFromTheirStart()
    {
        // The caret left at the end would scroll the 50-pixel field so that
        // the sign and the first digits are hidden.
        QFETCH(FieldTexts, fields);
        QFETCH(QString, result);
        Select(Scheme::S10, false);
        QLineEdit* field = F("ed10_V");
        // A long earlier text with the caret at its end shows that the press resets the caret for
        // the new text.
        field->setText("-99999999999999");  // an earlier long result
        field->end(false);
        Fill(fields);
        Press();
        QCOMPARE(field->text(), Loc(result));
        QCOMPARE(field->cursorPosition(), 0);
        // A text too wide for the field is drawn from its minus: the field's
        // leftmost pixels match those of a field showing "-" alone. (A text
        // that fits is centred.)
        const bool fits = field->fontMetrics().horizontalAdvance(field->text()) < field->width() - 6;
        if (fits) return;
        // A left-aligned probe field of the same size, font and palette showing only "-" gives the
        // pixels the field's left edge must have.
        QLineEdit probe;
        probe.setFont(field->font());
        probe.setPalette(field->palette());
        probe.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        probe.setReadOnly(true);
        probe.resize(field->size());
        probe.setText("-");
        const QImage minus = probe.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int inkEnd = 0;  // just right of the minus sign
        // Dark pixels in the left half, 3 rows in from top and bottom, are scanned; inkEnd ends
        // one past the rightmost dark column, the minus sign's right edge.
        for (int x = 0; x < minus.width() / 2; ++x)
            for (int y = 3; y < minus.height() - 3; ++y)
                if (qGray(minus.pixel(x, y)) < 128) inkEnd = x + 1;
        QVERIFY(inkEnd > 0);
        // Only the strip from 2 pixels in to the minus's right edge is compared, so the rest of
        // the text may differ.
        const QRect edge(2, 2, inkEnd - 2, field->height() - 4);  // inside the frame
        QCOMPARE(field->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(edge), minus.copy(edge));
    }

    void resultsShownWhole_data()
    {
        QTest::addColumn<QString>("v1");
        QTest::addColumn<QString>("v2");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("normalFont");  // fits at the window's font
        // With nodes 0 and 2, the query picks V1 at 0, V2 at 2 and their mean at 1; each row
        // chooses the value it wants shown.
        QTest::newRow("largest") << "-340282300000000000000000000000000000000"
                                 << "0"
                                 << "0"
                                 << "-3,402823E38" << false;
        QTest::newRow("billions") << "0"
                                  << "-1234568000"
                                  << "2"
                                  << "-1,234568E9" << false;
        QTest::newRow("small") << "-1"
                               << "1"
                               << "0,9999877"
                               << "-1,23E-005" << false;
        QTest::newRow("fixed band") << "0"
                                    << "-12346"
                                    << "2"
                                    << "-12346" << true;
        QTest::newRow("short") << "10"
                               << "20"
                               << "1"
                               << "15" << true;
    }
    void resultsShownWhole()
    {
        // A result wider than the field is drawn in a smaller font, whole and
        // centred; one that fits keeps the window's font.
        QFETCH(QString, v1);
        QFETCH(QString, v2);
        QFETCH(QString, a);
        QFETCH(QString, result);
        QFETCH(bool, normalFont);
        Select(Scheme::S10, false);
        QLineEdit* field = F("ed10_V");
        Fill({{"ed10_A1_1", "0"}, {"ed10_A1_2", "2"}, {"ed10_V1", v1}, {"ed10_V2", v2}, {"ed10_A", a}});
        Press();
        QCOMPARE(field->text(), Loc(result));
        // The field keeps its 50 by 21 size; a long result shrinks the font, never the field.
        QCOMPARE(field->size(), QSize(50, 21));
        const QFontInfo shown(field->font());
        // kSmallestFittedPixelSize is the floor under which the font is not shrunk.
        QVERIFY2(shown.pixelSize() >= tarnela::kSmallestFittedPixelSize,
                 qPrintable(QString::number(shown.pixelSize())));
        // The font equals the window's exactly when the row expects the text to fit at normal
        // size.
        QCOMPARE(field->font() == window->font(), normalFont);
        // The text's advance fits inside the frame and the field's margin.
        QVERIFY2(QFontMetrics(field->font()).horizontalAdvance(field->text()) <= field->width() - 6,
                 qPrintable(QStringLiteral("%1 px at %2 px")
                                .arg(QFontMetrics(field->font()).horizontalAdvance(field->text()))
                                .arg(shown.pixelSize())));

        // Drawn, it has the same ink as in a field wide enough for any text:
        // nothing is cut off at either end.
        auto inkColumns = [](const QImage& image) {
            int first = -1, last = -1;
            for (int x = 2; x < image.width() - 2; ++x)
                for (int y = 3; y < image.height() - 3; ++y)
                    if (qGray(image.pixel(x, y)) < 128) {
                        if (first < 0) first = x;
                        last = x;
                    }
            return std::pair{first, last};
        };
        QLineEdit wide;
        wide.setFont(field->font());
        wide.setPalette(field->palette());
        wide.setAlignment(Qt::AlignCenter);
        wide.setReadOnly(true);
        // A 300-pixel centred field shows the same text with nothing cut, so equal ink widths mean
        // the narrow field cut nothing off either end.
        wide.resize(300, field->height());
        wide.setText(field->text());
        const auto [wideFirst, wideLast] =
            inkColumns(wide.grab().toImage().convertToFormat(QImage::Format_RGB32));
        const auto [first, last] = inkColumns(field->grab().toImage().convertToFormat(QImage::Format_RGB32));
        // Both images must have ink, or the width comparison would compare two -1s.
        QVERIFY(wideFirst > 0 && first > 0);
        QCOMPARE(last - first, wideLast - wideFirst);

        // An empty result field (the next press) is back at the window's font.
        Fill({{"ed10_A", ""}});
        Press();
        QCOMPARE(field->text(), QString());
        QCOMPARE(field->font(), window->font());
    }

    void mirroredTextShownFromItsStart()
    {
        // A twin filled by its mirror starts at its beginning too.
        F("ed22_B1")->setFocus();
        Type(F("ed22_B1"), "-1234567890123,5");
        QCOMPARE(F("ed22_B3")->text(), Loc("-1234567890123,5"));
        // The twin was filled by mirroring, not typing, yet its caret also starts at 0 so the sign
        // shows.
        QCOMPARE(F("ed22_B3")->cursorPosition(), 0);
    }

    void switchingParksTheFocus_data()
    {
        QTest::addColumn<Scheme>("from");
        QTest::addColumn<Scheme>("to");
        QTest::addColumn<bool>("viaToolbar");
        // Both routes times every ordered pair of different schemes give forty rows.
        for (bool viaToolbar : {true, false})
            for (Scheme from : tarnela::kAllSchemes)
                for (Scheme to : tarnela::kAllSchemes)
                    if (from != to)
                        QTest::addRow("%s->%s %s", qPrintable(Key(from)), qPrintable(Key(to)),
                                      viaToolbar ? "toolbar" : "menu")
                            << from << to << viaToolbar;
    }
    void switchingParksTheFocus()
    {
        // With the focus in a field of the panel being hidden, a switch and a
        // keystroke change no field of any panel: the focus is on the window.
        QFETCH(Scheme, from);
        QFETCH(Scheme, to);
        QFETCH(bool, viaToolbar);
        Select(from, viaToolbar);
        // Every field of every panel gets "123", so any keystroke reaching any field shows.
        for (QLineEdit* e : AllFields()) e->setText("123");
        const auto& def = tarnela::GetScheme(from);
        QLineEdit* focused =
            F(Prefix(from) + QString::fromUtf8(def.operands.front().data(), def.operands.front().size()));
        QTest::mouseClick(focused, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), focused);
        Select(to, viaToolbar);
        // After the switch the focus is on the window itself, not on a field of the hidden panel
        // or of the new one.
        QCOMPARE(QApplication::focusWidget(), window.get());
        Type(QApplication::focusWidget(), "9");
        for (QLineEdit* e : AllFields()) QCOMPARE(e->text(), QStringLiteral("123"));
        // Tab then enters the tab order again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != window.get());
    }

    void keyboardPressesTheButton_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Return") << Qt::Key_Return;
        QTest::newRow("Enter") << Qt::Key_Enter;
        QTest::newRow("Space") << Qt::Key_Space;
    }
    // Return, Enter and Space on the focused button must each run the calculation, giving 15 from
    // kGood10.
    void keyboardPressesTheButton()
    {
        QFETCH(Qt::Key, key);
        Select(Scheme::S10, false);
        Fill(kGood10);
        auto* button = W<QPushButton>("bInterpolate");
        button->setFocus();
        QTest::keyClick(button, key);
        if (key == Qt::Key_Space) QTest::keyRelease(button, Qt::Key_Space);
        QCOMPARE(F("ed10_V")->text(), QStringLiteral("15"));
    }

    void messageSurvivesSwitchAndHover()
    {
        Select(Scheme::S10, false);
        Fill(With(kGood10, {{"ed10_V1", ""}}));
        Press();
        const QString message = ProblemText(tarnela::InputProblem::Empty);
        QCOMPARE(window->StatusText(), message);

        Select(Scheme::S22, true);
        Select(Scheme::S10, false);
        QCOMPARE(window->StatusText(), message);

        // Hover every toolbar button.
        for (QAction* a : W<QToolBar>("ToolBar1")->actions()) {
            if (a->isSeparator()) continue;
            QWidget* b = W<QToolBar>("ToolBar1")->widgetForAction(a);
            QTest::mouseMove(b, b->rect().center());
            QTest::qWait(20);
            QCOMPARE(window->StatusText(), message);
        }
        // Open the menus and hover every item: each hover sends a status tip.
        QStatusBar* bar = W<QStatusBar>("StatusBar1");
        int tips = 0;
        for (QMenu* menu : {W<QMenu>("N1"), W<QMenu>("N2")}) {
            // Counts the menu's hovered signals, proving below that the pointer moves really
            // reached the items.
            QSignalSpy hovered(menu, &QMenu::hovered);
            // Opened at the window's top-left corner; the wait makes sure the menu is shown before
            // its items are hovered.
            menu->popup(window->mapToGlobal(QPoint(0, 0)));
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            for (QAction* a : menu->actions()) {
                if (a->isSeparator()) continue;
                QTest::mouseMove(menu, menu->actionGeometry(a).center());
                QTest::qWait(20);
                QCOMPARE(window->StatusText(), message);
            }
            tips += hovered.count();
            menu->close();
        }
        QVERIFY(tips >= 6);  // the hovers did reach the menus
        QCOMPARE(window->StatusText(), message);
        QVERIFY(StatusLabel()->isVisible());
        // The status bar shows no temporary message, and the label holding the problem text stays
        // visible.
        QCOMPARE(bar->currentMessage(), QString());
    }

    void toolbarButtonsShowNoTooltip()
    {
        // Qt would show a button's action text ("Тарнела 1-0") as its tooltip
        // once the pointer rests on it; the toolbar has no hints. Each button
        // is hovered until Qt asks it for its tooltip, and none appears. The
        // same hover over a widget given a hint shows that hint.
        struct TooltipRequests : QObject {
            int count = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::ToolTip) ++count;
                return false;
            }
        };
        auto hover = [](QWidget* w, TooltipRequests& requests) {
            QToolTip::hideText();  // goes after a short delay
            // Waits up to three seconds for the previous tooltip to go, so the check below cannot
            // see a leftover one; if it stays, the hover reports failure.
            if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000)) return false;
            // Two moves within the widget, near the corner and then to the centre, give Qt a real
            // pointer movement inside it to start its tooltip timer.
            QTest::mouseMove(w, w->rect().topLeft() + QPoint(2, 2));
            QTest::mouseMove(w, w->rect().center());
            w->installEventFilter(&requests);  // sees the event before the window does
            // True only if Qt asked the widget for a tooltip within three seconds, so the check
            // that none shows is not vacuous.
            const bool asked = QTest::qWaitFor([&] { return requests.count > 0; }, 3000);
            QTest::qWait(50);  // a tooltip, if any, is shown by now
            w->removeEventFilter(&requests);
            return asked;
        };
        // The control hover gives the status label a hint first and shows that the same hover does
        // make a tooltip appear.
        TooltipRequests control;
        StatusLabel()->setToolTip(QStringLiteral("подсказка"));
        QVERIFY(hover(StatusLabel(), control));
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("подсказка"));

        int buttons = 0;
        for (QAction* a : W<QToolBar>("ToolBar1")->actions()) {
            if (a->isSeparator()) continue;
            QWidget* b = W<QToolBar>("ToolBar1")->widgetForAction(a);
            TooltipRequests requests;
            QVERIFY2(hover(b, requests), qPrintable(a->objectName()));
            QVERIFY2(!QToolTip::isVisible(), qPrintable(a->objectName() + ": " + QToolTip::text()));
            ++buttons;
        }
        QVERIFY(buttons >= 6);  // every scheme, the table and About
    }

    void faultShowsMessageBoxAndWindowGoesOn()
    {
        Select(Scheme::S10, false);
        Fill(kGood10);
        // A success and then a failing press leave a status message, which the fault must not
        // erase.
        Press();
        Fill(With(kGood10, {{"ed10_V2", ""}}));
        Press();  // leaves a message
        const QString message = window->StatusText();
        QVERIFY(!message.isEmpty());

        // A number beyond the single range: an arithmetic fault of the command.
        Fill(With(kGood10, {{"ed10_V2", "1E39"}}));
        const SeenBox box = CloseNextMessageBox([&] { Press(); });
        QVERIFY(box.shown);
        QCOMPARE(box.title, QStringLiteral("Тарнела"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        // The box shows EOverflow's own message text under the window title, with the critical
        // icon.
        QCOMPARE(box.text, QString::fromUtf8(tarnela::EOverflow().what()));
        QCOMPARE(F("ed10_V")->text(), QString());
        QCOMPARE(window->StatusText(), message);  // kept

        // Still usable.
        Fill(kGood10);
        Press();
        QCOMPARE(F("ed10_V")->text(), QStringLiteral("15"));
        QCOMPARE(window->StatusText(), QString());
    }

    void applicationErrorDisplay_data()
    {
        QTest::addColumn<Thrown>("kind");
        QTest::addColumn<bool>("boxShown");
        QTest::addColumn<QString>("text");
        // An abort shows no box; the library's own error shows its message, a standard exception
        // its what() text, and any other thrown value a box with empty text.
        QTest::newRow("abort is silent") << Thrown::Abort << false << "";
        QTest::newRow("own error") << Thrown::OwnError << true
                                   << "Деление на ноль при вычислении с плавающей точкой.";
        QTest::newRow("standard error") << Thrown::StandardError << true << "boom";
        QTest::newRow("anything else") << Thrown::Other << true << "";
    }
    void applicationErrorDisplay()
    {
        QFETCH(Thrown, kind);
        QFETCH(bool, boxShown);
        QFETCH(QString, text);
        // Thrown from inside a handler that Qt calls, the way every handler runs.
        QTimer trigger;
        trigger.setSingleShot(true);
        connect(&trigger, &QTimer::timeout, this, [kind] {
            tarnela::Guard([kind] {
                switch (kind) {
                case Thrown::Abort: tarnela::Abort();
                case Thrown::OwnError: throw tarnela::EZeroDivide();
                case Thrown::StandardError: throw std::runtime_error("boom");
                case Thrown::Other: throw 42;
                }
            });
        });
        // qWait spins the event loop for 50 ms, so the timer fires while CloseNextMessageBox is
        // watching for a box.
        const SeenBox box = CloseNextMessageBox([&] {
            trigger.start(0);
            QTest::qWait(50);
        });
        QCOMPARE(box.shown, boxShown);
        if (boxShown) {
            QCOMPARE(box.text, text);
            QCOMPARE(box.title, QStringLiteral("Тарнела"));
        }
        // Whatever was thrown, the window stays open.
        QVERIFY(window->isVisible());
    }

    void quitting_data()
    {
        QTest::addColumn<bool>("viaMenu");
        QTest::newRow("Выход") << true;
        QTest::newRow("closing the window") << false;
    }
    void quitting()
    {
        QFETCH(bool, viaMenu);
        // Queued with zero delay, so the quit happens only once exec below has started the event
        // loop.
        QTimer::singleShot(0, this, [&] {
            if (viaMenu)
                A("nQuit")->trigger();
            else
                window->close();
        });
        bool timedOut = false;
        // Ends the loop with code 1 after ten seconds if quitting did not, so a hang fails the
        // test instead of blocking the run.
        QTimer::singleShot(10000, this, [&] {
            timedOut = true;
            QApplication::exit(1);
        });
        // exec returns 0 only when the quit path itself ended the loop.
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!timedOut);
    }

    void accessibility()
    {
        auto name = [](QWidget* w) {
            return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
        };
        auto description = [](QWidget* w) {
            return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Description);
        };
        int fields = 0;
        for (Scheme s : tarnela::kAllSchemes) {
            QWidget* panel = window->Panel(s);
            // The panel's accessible name is built from the scheme key, so Key "10" gives "Тарнела
            // 1-0".
            QCOMPARE(name(panel), "Тарнела " + Key(s).left(1) + "-" + Key(s).right(1));
            for (QLineEdit* e : panel->findChildren<QLineEdit*>()) {
                ++fields;
                // A field's accessible name is its object name without the five-character prefix,
                // as "ed22_AA1" gives "AA1"; its description is the placeholder text.
                QCOMPARE(name(e), e->objectName().mid(5));
                QCOMPARE(description(e), e->placeholderText());
            }
        }
        // 83 fields counted over the five panels.
        QCOMPARE(fields, 83);
        QCOMPARE(name(F("ed22_AA1")), QStringLiteral("AA1"));
        QCOMPARE(description(F("ed22_AA1")), QStringLiteral("A1-1"));
        QCOMPARE(name(F("ed10_A1_1")), QStringLiteral("A1_1"));
        QCOMPARE(name(F("ed22_V")), QStringLiteral("V"));

        const std::pair<const char*, QString> buttons[] = {
            {"tbInter10", "Тарнела 1-0"}, {"tbInter11", "Тарнела 1-1"}, {"tbInter20", "Тарнела 2-0"},
            {"tbInter21", "Тарнела 2-1"}, {"tbInter22", "Тарнела 2-2"}, {"tbAbout", "О программе"}};
        for (const auto& [action, caption] : buttons) {
            QToolButton* b = ToolButton(action);
            QCOMPARE(name(b), caption);
            QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
            // Icon-only buttons of 24 by 23 pixels with 16-pixel icons, each with a non-null icon.
            QCOMPARE(b->size(), QSize(24, 23));
            QCOMPARE(b->iconSize(), QSize(16, 16));
            QVERIFY(!b->icon().isNull());
        }

        // The menu lists the schemes first, in their order; a screen reader
        // walks the toolbar's buttons in the order they stand.
        QStringList items;
        for (QAction* a : W<QMenu>("N1")->actions())
            items << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
        QCOMPARE(items.join(u' '),
                 QStringLiteral("nInter10 nInter11 nInter20 nInter21 nInter22 | nTable nCopyWorked | nQuit"));
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(W<QToolBar>("ToolBar1"));
        QStringList walked;
        // Only visible tool buttons among the toolbar's accessible children are listed, in the
        // order the accessibility tree gives them.
        for (int i = 0; i < bar->childCount(); ++i)
            if (auto* b = qobject_cast<QToolButton*>(bar->child(i)->object()); b && !b->isHidden())
                walked << b->objectName();
        QCOMPARE(walked.join(u' '),
                 QStringLiteral("tbInter10 tbInter11 tbInter20 tbInter21 tbInter22 tbTable tbAbout"));

        Select(Scheme::S10, false);
        // Pressing with every field empty reports an empty field; the status label's accessible
        // name carries that same message.
        Press();  // every field empty
        QCOMPARE(name(StatusLabel()), ProblemText(tarnela::InputProblem::Empty));
    }

    void textsFitAndReadable()
    {
        // Captions and cue texts are not clipped, and every field's text
        // stands out from its background.
        auto luminance = [](QColor c) {
            // Converts each sRGB channel to linear light and weights the channels, the usual
            // relative-luminance formula.
            auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
        };
        for (QLineEdit* e : AllFields()) {
            const QFontMetrics fm = e->fontMetrics();
            // The font must fit inside the 4 pixels of frame; the placeholder needs 8 pixels of
            // margin and results 6.
            QVERIFY2(fm.height() <= e->height() - 4, qPrintable(e->objectName()));
            QVERIFY2(fm.horizontalAdvance(e->placeholderText()) <= e->width() - 8,
                     qPrintable(e->objectName()));
            // Results of every band but the scientific one, at their widest.
            for (const char* text : {"-12346", "-1234,6", "-123,5", "-1,23", "0,00123"})
                QVERIFY2(fm.horizontalAdvance(Loc(text)) <= e->width() - 6,
                         qPrintable(e->objectName() + ": " + text));
            const double a = luminance(e->palette().color(QPalette::Base));
            const double b = luminance(e->palette().color(QPalette::Text));
            // Contrast ratio of text against background, (L1 + 0.05) / (L2 + 0.05), must reach 7.
            QVERIFY2((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05) >= 7.0, qPrintable(e->objectName()));
        }
        auto* button = W<QPushButton>("bInterpolate");
        // The button's caption needs 12 pixels of room beyond its text advance.
        QVERIFY(button->fontMetrics().horizontalAdvance(button->text()) + 12 <= button->width());
        // The roles read apart: outer arguments, inner arguments, table values
        // and results each have a background of their own, the same in every panel.
        auto base = [this](const char* name) { return F(name)->palette().color(QPalette::Base); };
        // Outer argument, inner argument, table value and result backgrounds are taken from S22
        // and must all differ from each other.
        const QColor roles[] = {base("ed22_AA1"), base("ed22_A1"), base("ed22_V11"), base("ed22_V")};
        for (std::size_t i = 0; i < std::size(roles); ++i)
            for (std::size_t j = i + 1; j < std::size(roles); ++j) QVERIFY(roles[i] != roles[j]);
        // Samples from other panels must match the S22 colour of their role; ed20_B3, a mirror,
        // takes the inner argument colour.
        for (auto [name, role] :
             {std::pair{"ed21_BB", 0}, {"ed10_A1_1", 1}, {"ed20_B3", 1}, {"ed11_V21", 2}, {"ed10_V", 3}})
            QCOMPARE(base(name), roles[role]);
        QCOMPARE(window->font().pixelSize(), ml::kFontPixelSize);
    }
};

// A main of its own instead of QTEST_MAIN, so that the application object is the program's, whose
// error display applicationErrorDisplay checks.
int main(int argc, char* argv[])
{
    tarnela::TApplication application(argv[0]);
    application.Initialize();
    // Set before any test runs; the message-box tests expect this text as the box title.
    application.SetTitle(QStringLiteral("Тарнела"));
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_main_window.moc"
