// A seeded monkey in the main window: random keys as the X server sends them,
// numbers typed over whole selections, clicks, pastes of any text (the
// clipboard chords, the context menu, the middle button's primary selection
// where the platform has one), scheme switches from the menu and the toolbar,
// presses of "Интерполировать", the About window and the error message boxes,
// and the table window (opened, pasted into, typed into, pressed, "В панель",
// closed and opened again), with the window's promises checked after every
// single step.
//
// TARNELA_MONKEY_SEED and TARNELA_MONKEY_STEPS choose the walk; a failure
// names both, and the same two values replay it. TARNELA_MONKEY_VERBOSE=1
// prints every step.
//
// The monkey knows the window only by its object names and finds the fields
// of the panel that is showing at each step; what a press must give comes from
// the engine (tarnela::Calculate) on that panel's texts.
// Mouse events go through the platform's window, as the X server's do: Qt
// itself finds the widget under the pointer, gives the focus, makes double
// clicks and opens context menus.
#define QTEST_QPA_MOUSE_HANDLING

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <array>
#include <cstdlib>
#include <deque>
#include <exception>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Application.h"
#include "FormatSettings.h"
#include "GuiTestSupport.h"
#include "Functions.h"
#include "SchemeNames.h"
#include "Schemes.h"
#include "Startup.h"
#include "TableDocument.h"
#include "TableGrid.h"
#include "TableSamples.h"
#include "WholeTable.h"
#include "uAbout.h"
#include "uMain.h"
#include "uTable.h"

using tarnela::Scheme;

namespace {

using guitest::Key;
using guitest::KeyStroke;
using guitest::Stroke;
QString FromView(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The mirrored pairs: the two fields always show the same text.
const std::array<std::pair<const char*, const char*>, 8> kMirrors{{{"ed20_B1", "ed20_B3"},
                                                                   {"ed20_B2", "ed20_B4"},
                                                                   {"ed21_B1", "ed21_B3"},
                                                                   {"ed21_B2", "ed21_B4"},
                                                                   {"ed22_A1", "ed22_A3"},
                                                                   {"ed22_A2", "ed22_A4"},
                                                                   {"ed22_B1", "ed22_B3"},
                                                                   {"ed22_B2", "ed22_B4"}}};

QString TwinOf(const QString& field)
{
    for (const auto& [a, b] : kMirrors) {
        if (field == QLatin1String(a)) return QString::fromLatin1(b);
        if (field == QLatin1String(b)) return QString::fromLatin1(a);
    }
    return {};
}

bool IsResultName(const QString& name) { return name.endsWith(QLatin1String("_V")); }

// Every kind of key the monkey presses, as the X server reports it.
std::vector<Stroke> AllStrokes()
{
    std::vector<Stroke> keys;
    for (QChar c : QStringLiteral("0123456789,.-+eEaxz ю б ф я"))  // б and ю sit on the comma and point keys
        keys.push_back(KeyStroke(c));
    for (int d = 0; d <= 9; ++d)
        keys.push_back({Qt::Key(Qt::Key_0 + d), Qt::KeypadModifier, QString::number(d)});
    keys.push_back({Qt::Key_Comma, Qt::KeypadModifier, QStringLiteral(",")});
    keys.push_back({Qt::Key_Period, Qt::KeypadModifier, QStringLiteral(".")});
    keys.push_back({Qt::Key_Minus, Qt::KeypadModifier, QStringLiteral("-")});
    keys.push_back({Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b")});
    keys.push_back({Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b")});
    keys.push_back({Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f")});
    keys.push_back({Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f")});
    keys.push_back({Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")});
    keys.push_back({Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r")});
    keys.push_back({Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")});
    keys.push_back({Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")});
    for (Qt::Key k : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End}) {
        keys.push_back({k, Qt::NoModifier, QString()});
        keys.push_back({k, Qt::ShiftModifier, QString()});  // selects
    }
    // Control keys arrive as control characters.
    for (char16_t c : {u'a', u'c', u'v', u'x', u'z'})
        keys.push_back({Qt::Key(Qt::Key_A + (c - u'a')), Qt::ControlModifier, QString(QChar(c - u'a' + 1))});
    keys.push_back({Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x1a")});  // redo
    return keys;
}

// The characters that typing can put into a field: digits, one minus sign and
// one decimal separator. Anything else came through a paste.
bool Typeable(const QString& text, QChar separator)
{
    int minus = 0, separators = 0;
    for (QChar c : text) {
        if (c == u'-')
            ++minus;
        else if (c == separator)
            ++separators;
        else if (c < u'0' || c > u'9')
            return false;
    }
    return minus <= 1 && separators <= 1;
}

QString Shorten(const QString& text)
{
    QString s = text.size() > 40 ? text.left(40) + QStringLiteral("…(%1)").arg(text.size()) : text;
    s.replace(u'\n', QStringLiteral("\\n"))
        .replace(u'\t', QStringLiteral("\\t"))
        .replace(u'\r', QStringLiteral("\\r"));
    return u'"' + s + u'"';
}

// What a modal window showed before the monkey closed it.
struct SeenModal {
    bool messageBox = false;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

}  // namespace

class Monkey : public QObject {
    Q_OBJECT

public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every modal window is closed from inside its own event loop, the
        // way a user would: its button, Return, Escape or the title bar.
        if (event->type() == QEvent::Show) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && dialog->isWindow() && dialog->isModal())
                QTimer::singleShot(0, dialog, [this, dialog] { CloseModal(dialog); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::mt19937_64 rng;
    std::vector<Stroke> strokes = AllStrokes();
    QChar separator;
    std::unique_ptr<QSignalSpy> presses;

    // The model: what each scheme's result field holds and the status text.
    std::map<Scheme, QString> results;
    QString status;
    // Fields whose text may hold what typing cannot put there (a paste did).
    std::set<QString> pasted;
    // The last step pasted text with a TAB or a line break through Shift+Insert
    // or the context menu: a spreadsheet block, spread over the panel or refused.
    bool blockPasted = false;
    // Fields that have taken a paste at some time: Undo may bring its text back.
    std::set<QString> everPasted;
    // After typing over a whole selection: the field and the text it must show.
    std::optional<std::pair<QString, QString>> typedOver;
    // After a middle click with a block in the primary selection: the field.
    QString middleClickedBlock;

    std::vector<SeenModal> modals;
    QStringList modalFaults;
    std::deque<QString> recent;  // the last steps, for a failure report
    QStringList warnings;
    int aboutShown = 0, boxesShown = 0, successes = 0, problems = 0;
    int tableResults = 0, tableProblems = 0, tableRefused = 0, toPanel = 0;
    bool tableStep = false;  // the step now checked was one in the table window
    std::map<QString, int> stepCounts;

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }
    template <class T>
    const T& PickOf(const std::vector<T>& v)
    {
        return v[std::size_t(Pick(int(v.size())))];
    }

    void CloseModal(QDialog* dialog)
    {
        SeenModal seen;
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            seen.messageBox = true;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
        } else if (dialog->windowTitle() == QStringLiteral("Разделить на ячейки")) {
            // Text without TABs pasted into the table's grid: the walk declines
            // the split, so nothing enters the grid.
            recent.push_back(QStringLiteral("     split preview declined: Escape"));
            QTest::keyClick(dialog, Qt::Key_Escape);
            QTRY_VERIFY(!dialog->isVisible());
            return;
        } else if (dialog != fAbout) {
            modalFaults << "an unexpected modal window " + dialog->objectName();
        }
        modals.push_back(seen);
        // Keys go to the dialog whether or not the platform has activated it yet.
        if (!QTest::qWaitForWindowActive(dialog, 5000))
            recent.push_back(QStringLiteral("   (modal window not active)"));
        QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        QString how;
        switch (Pick(4)) {
        case 0: {
            QPushButton* ok =
                seen.messageBox
                    ? qobject_cast<QPushButton*>(static_cast<QMessageBox*>(dialog)->button(QMessageBox::Ok))
                    : dialog->findChild<QPushButton*>(QStringLiteral("bOK"));
            if (!ok) {
                modalFaults << "no OK button in " + dialog->windowTitle();
                break;
            }
            how = "OK clicked";
            QTest::mouseClick(ok, Qt::LeftButton);
            break;
        }
        case 1:
            how = "Return";
            QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier);
            break;
        case 2:
            how = "Escape";
            QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_Escape, QStringLiteral("\x1b"), Qt::NoModifier);
            break;
        default:
            how = "closed from the title bar";
            dialog->close();
            break;
        }
        if (dialog->isVisible()) {
            modalFaults << QStringLiteral("%1 stayed open after %2").arg(dialog->windowTitle(), how);
            dialog->done(QDialog::Rejected);
        }
        recent.push_back("   modal " + Shorten(dialog->windowTitle()) + " closed: " + how);
    }

    // --- the window, found by names -------------------------------------

    std::vector<Scheme> VisiblePanels() const
    {
        std::vector<Scheme> shown;
        for (Scheme s : tarnela::kAllSchemes)
            if (auto* panel = fMain->findChild<QWidget*>("Inter" + Key(s)); panel && panel->isVisible())
                shown.push_back(s);
        return shown;
    }
    QWidget* Panel(Scheme s) const { return fMain->findChild<QWidget*>("Inter" + Key(s)); }
    Scheme Current() const { return VisiblePanels().front(); }
    QLineEdit* Field(Scheme s, std::string_view operand) const
    {
        QWidget* panel = Panel(s);
        const QString name = guitest::Prefix(s) + FromView(operand);
        return panel ? panel->findChild<QLineEdit*>(name) : nullptr;
    }
    std::vector<QLineEdit*> PanelFields(Scheme s) const
    {
        QWidget* panel = Panel(s);
        if (!panel) return {};
        const QList<QLineEdit*> fields = panel->findChildren<QLineEdit*>();
        return {fields.begin(), fields.end()};
    }
    // Every field of every panel that exists now.
    std::map<QString, QLineEdit*> AllFields() const
    {
        std::map<QString, QLineEdit*> all;
        for (Scheme s : tarnela::kAllSchemes)
            for (QLineEdit* e : PanelFields(s)) all[e->objectName()] = e;
        return all;
    }
    QPushButton* Button() const { return fMain->findChild<QPushButton*>(QStringLiteral("bInterpolate")); }

    // --- steps ------------------------------------------------------------

    // One key to whatever has the keyboard focus, as the X server delivers it.
    QString KeyStep(const Stroke& k, std::set<QString>& mayChange)
    {
        QWidget* target = QApplication::focusWidget();
        if (!target) target = fMain;
        if (auto* e = qobject_cast<QLineEdit*>(target)) {
            mayChange.insert(e->objectName());
            mayChange.insert(TwinOf(e->objectName()));
            const QKeyEvent chord(QEvent::KeyPress, k.key, k.modifiers, k.text);
            if (chord.matches(QKeySequence::Paste)) {
                // Ctrl+V pastes the clipboard, a block spread over the panel.
                MarkPasted(e, QApplication::clipboard()->text(), mayChange);
            } else if ((chord.matches(QKeySequence::Undo) || chord.matches(QKeySequence::Redo)) &&
                       (everPasted.count(e->objectName()) || everPasted.count(TwinOf(e->objectName())))) {
                // Undo may bring back what a paste once put there.
                pasted.insert(e->objectName());
                pasted.insert(TwinOf(e->objectName()));
            }
        }
        QTest::sendKeyEvent(QTest::Click, target, k.key, k.text, k.modifiers);
        return QStringLiteral("key %1 mods %2 text %3 to %4")
            .arg(QKeySequence(k.key).toString())
            .arg(int(k.modifiers), 0, 16)
            .arg(Shorten(k.text), target->objectName());
    }

    QString ClickStep()
    {
        std::vector<QLineEdit*> fields = PanelFields(Current());
        // The mirrored pairs are few among many fields: they get extra visits.
        std::vector<QLineEdit*> mirrored;
        for (QLineEdit* f : fields)
            if (!TwinOf(f->objectName()).isEmpty()) mirrored.push_back(f);
        if (!mirrored.empty() && Chance(0.3)) fields = mirrored;
        QLineEdit* e = PickOf(fields);
        const QPoint at(1 + Pick(std::max(1, e->width() - 2)), 1 + Pick(std::max(1, e->height() - 2)));
        switch (Pick(6)) {
        case 0:
            QTest::mouseDClick(e, Qt::LeftButton, Qt::NoModifier, at);
            return "double click on " + e->objectName();
        case 1:
            QTest::mouseClick(e, Qt::LeftButton, Qt::ShiftModifier, at);
            return "shift+click on " + e->objectName();
        default:
            QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier, at);
            return "click on " + e->objectName();
        }
    }

    QString RandomText()
    {
        static const QStringList numberish{"1E39",
                                           "-1e39",
                                           "1e38",
                                           "3,4e38",
                                           "-3.4E38",
                                           "1e-45",
                                           "1e-50",
                                           "1E4933",
                                           " 12 ",
                                           "+5",
                                           "5,",
                                           ",",
                                           "-",
                                           "--1",
                                           "1,2,3",
                                           "1.5",
                                           "0x10",
                                           "inf",
                                           "nan",
                                           "NaN",
                                           "1 000",
                                           "12-",
                                           "٣",
                                           "１２",
                                           "\u2212"
                                           "5",
                                           "3,40282347e38",
                                           "-0",
                                           "0,0005",
                                           "9999999999999999999999999999999999999999"};
        static const QString alphabet =
            QStringLiteral("0123456789,.-+eE \t\nabcxyzАБВабвёЁжЩ€µ\u00a0\u2212\u200f\u0301\x7f\b") +
            QString::fromUtf8("😀");
        switch (Pick(7)) {
        case 0: return PickOf(std::vector<QString>(numberish.begin(), numberish.end()));
        case 6: {  // a small block as a spreadsheet copies it: TABs, line ends, sometimes empty cells
            QString s;
            const int rows = 1 + Pick(4), columns = 1 + Pick(4);
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < columns; ++c) {
                    if (c > 0) s += u'\t';
                    if (!Chance(0.15)) s += QString::number(Pick(200) - 50);
                }
                s += Chance(0.5) ? QStringLiteral("\r\n") : QStringLiteral("\n");
            }
            return s;
        }
        case 1: return QString();
        case 2: {  // long, sometimes beyond what a field holds
            const int n = Chance(0.2) ? 33000 + Pick(8000) : 200 + Pick(3000);
            QString s;
            s.reserve(n);
            while (s.size() < n) s += alphabet.at(Pick(int(alphabet.size())));
            return s;
        }
        case 3:
            return QString::number(std::uniform_real_distribution<double>(-1e6, 1e6)(rng), 'f', Pick(5))
                .replace(u'.', separator);
        default: {
            QString s;
            for (int i = 1 + Pick(12); i > 0; --i) s += alphabet.at(Pick(int(alphabet.size())));
            return s;
        }
        }
    }

    // A paste spreads as a block: a TAB or a line break, or a plain space
    // between other characters (a row copied from a PDF).
    static bool IsBlock(const QString& text)
    {
        qsizetype first = 0, last = text.size();
        while (first < last && text[first] == u' ') ++first;
        while (last > first && text[last - 1] == u' ') --last;
        return text.contains(u'\t') || text.contains(u'\n') || text.contains(u'\r') ||
               text.mid(first, last - first).contains(u' ');
    }

    // The bookkeeping of a paste of text into e: it and its twin may hold
    // anything now; a block may have spread over the panel.
    void MarkPasted(QLineEdit* e, const QString& text, std::set<QString>& mayChange)
    {
        for (const QString& name : {e->objectName(), TwinOf(e->objectName())}) {
            mayChange.insert(name);
            pasted.insert(name);
            everPasted.insert(name);
        }
        if (e->isReadOnly() || !IsBlock(text)) return;
        blockPasted = true;
        for (QLineEdit* f : PanelFields(Current())) {
            mayChange.insert(f->objectName());
            pasted.insert(f->objectName());
            everPasted.insert(f->objectName());
        }
    }

    // What a number typed into an empty field shows: the filter's separator
    // rule (one, the locale's, with a "0" when it comes first).
    QString TypedShows(const QString& typed) const
    {
        QString text;
        for (QChar c : typed) {
            if (c == u',' || c == u'.') {
                if (text.contains(separator)) continue;
                text += separator;
                if (text.size() == 1) text.prepend(u'0');
            } else if (c != u'-' || !text.contains(u'-')) {
                text += c;
            }
        }
        return text;
    }

    // Selects a field's whole text as a user does (Tab into it, a double
    // click, Ctrl+A, Shift+Home from the end) and types a number over it.
    QString TypeOverStep(std::set<QString>& mayChange)
    {
        std::vector<QLineEdit*> fields;
        for (QLineEdit* f : PanelFields(Current()))
            if (!f->isReadOnly()) fields.push_back(f);
        QLineEdit* e = PickOf(fields);
        QString how;
        switch (Pick(4)) {
        case 0: {
            // Tab from the field before it in the chain: whatever gets the
            // focus has its text selected.
            QTest::mouseClick(e, Qt::LeftButton);
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key_Tab, QStringLiteral("\t"), Qt::NoModifier);
            how = "Tab";
            break;
        }
        case 1:
            QTest::mouseDClick(e, Qt::LeftButton, Qt::NoModifier, QPoint(e->width() / 2, e->height() / 2));
            how = "double click";
            break;
        case 2:
            QTest::mouseClick(e, Qt::LeftButton);
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key_A, QStringLiteral("\x01"), Qt::ControlModifier);
            how = "Ctrl+A";
            break;
        default:
            QTest::mouseClick(e, Qt::LeftButton);
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key_End, QString(), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key_Home, QString(), Qt::ShiftModifier);
            how = "Shift+Home";
            break;
        }
        auto* target = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        static const QStringList numbers{"-7", ",25", ".5", "-,5", "-0,125", "12", "-3.5", "-", "0", "-12,5"};
        const QString typed = Chance(0.7)
                                  ? PickOf(std::vector<QString>(numbers.begin(), numbers.end()))
                                  : QString::number(Pick(2000) - 1000) + u'.' + QString::number(Pick(100));
        if (target && !target->isReadOnly()) {
            mayChange.insert(target->objectName());
            mayChange.insert(TwinOf(target->objectName()));
            // Only a whole selection makes the outcome plain: a double click
            // may take a word of a pasted text.
            if (target->selectedText() == target->text())
                typedOver = {target->objectName(), TypedShows(typed)};
        }
        for (QChar c : typed) {
            const Stroke k = KeyStroke(c);
            QTest::sendKeyEvent(QTest::Click,
                                QApplication::focusWidget() ? QApplication::focusWidget() : fMain, k.key,
                                k.text, k.modifiers);
        }
        return QStringLiteral("%1 into %2, type %3 over %4")
            .arg(how, e->objectName(), typed, target ? target->objectName() : QStringLiteral("nothing"));
    }

    // The middle button pastes the primary selection where the platform has
    // one (X11); on others (the offscreen platform of the suite) it must
    // change nothing.
    QString MiddleClickStep(std::set<QString>& mayChange)
    {
        const QString text = RandomText();
        QClipboard* clipboard = QApplication::clipboard();
        if (clipboard->supportsSelection()) clipboard->setText(text, QClipboard::Selection);
        QLineEdit* e = PickOf(PanelFields(Current()));
        if (clipboard->supportsSelection()) {
            MarkPasted(e, text, mayChange);
            if (!e->isReadOnly() && IsBlock(text))
                middleClickedBlock = e->objectName();
        }
        QTest::mouseClick(e, Qt::MiddleButton, Qt::NoModifier,
                          QPoint(1 + Pick(std::max(1, e->width() - 2)), e->height() / 2));
        return "middle click " + Shorten(text) + " into " + e->objectName();
    }

    // Text in through the field's own paste: the context menu's "Paste",
    // Shift+Insert, or what the menu item calls.
    QString PasteStep(std::set<QString>& mayChange)
    {
        const QString text = RandomText();
        QApplication::clipboard()->setText(text);
        QLineEdit* e = PickOf(PanelFields(Current()));
        mayChange.insert(e->objectName());
        mayChange.insert(TwinOf(e->objectName()));
        pasted.insert(e->objectName());
        pasted.insert(TwinOf(e->objectName()));
        everPasted.insert(e->objectName());
        everPasted.insert(TwinOf(e->objectName()));
        // A block lands on any field of the panel; whether it fits is checked
        // afterwards (all or nothing).
        const bool block = !e->isReadOnly() && IsBlock(text);
        auto spreads = [&] {
            if (!block) return;
            blockPasted = true;
            for (QLineEdit* f : PanelFields(Current())) {
                mayChange.insert(f->objectName());
                pasted.insert(f->objectName());
                everPasted.insert(f->objectName());
            }
        };
        QString how;
        switch (Pick(3)) {
        case 0: {
            how = "context menu";
            QTest::mouseClick(e, Qt::RightButton, Qt::NoModifier, e->rect().center());
            // The menu deletes itself once closed.
            QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) {
                modalFaults << "no context menu on " + e->objectName();
                break;
            }
            // The item is found by its name: its caption is translated.
            QAction* paste = nullptr;
            for (QAction* a : menu->actions())
                if (a->objectName() == QLatin1String("edit-paste")) paste = a;
            if (!paste && !e->isReadOnly()) {
                modalFaults << "no Paste item in the context menu of " + e->objectName();
                menu->close();
                break;
            }
            if (!paste || !paste->isEnabled()) {
                menu->close();  // read-only, or nothing to paste: the item is greyed
                how += " (Paste greyed)";
                break;
            }
            spreads();
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(paste).center());
            if (menu && menu->isVisible()) modalFaults << "the context menu stayed open";
            break;
        }
        case 1:
            how = "Shift+Insert";
            QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier,
                              QPoint(1 + Pick(std::max(1, e->width() - 2)), e->height() / 2));
            spreads();
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key_Insert, QString(), Qt::ShiftModifier);
            break;
        default:
            // What the context menu's item calls; a read-only field greys the
            // item out (QLineEdit::paste() itself would still insert).
            how = "paste()";
            e->setFocus();
            if (!e->isReadOnly()) e->paste();
            break;
        }
        return "paste " + Shorten(text) + " into " + e->objectName() + " by " + how;
    }

    // Types into every operand field of the panel numbers that mostly make a
    // good table, so that presses reach the evaluators too.
    QString FillStep(std::set<QString>& mayChange)
    {
        const Scheme s = Current();
        const tarnela::SchemeDef& def = tarnela::GetScheme(s);
        std::vector<QString> texts(def.operands.size());
        std::uniform_real_distribution<double> unit(0, 1);
        auto number = [&](double v) { return QString::number(v, 'f', Pick(4)); };
        for (const auto& r : def.ranges) {
            const double a = std::round(unit(rng) * 200 - 100);
            double b = a + (Chance(0.5) ? 1 : -1) * (1 + Pick(100));
            if (Chance(0.05)) b = a + 0.0005;  // a zero range
            double q = a + (b - a) * unit(rng);
            if (Chance(0.05)) q = std::max(a, b) + 0.0005 + unit(rng);  // beyond the range
            texts[std::size_t(r.firstNode)] = number(a);
            texts[std::size_t(r.secondNode)] = number(b);
            texts[std::size_t(r.query)] = QString::number(q, 'f', 3);
        }
        for (auto& t : texts) {
            if (!t.isEmpty()) continue;
            if (Chance(0.03))
                t = QStringLiteral("340282356779733661637539395458142568448");  // overflows a single
            else if (Chance(0.03))
                t = QStringLiteral("-3") + QString(38, u'0');
            else
                t = number(unit(rng) * 2000 - 1000);
        }
        if (Chance(0.05)) texts[std::size_t(Pick(int(texts.size())))].clear();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            QLineEdit* e = Field(s, def.operands[i]);
            mayChange.insert(e->objectName());
            mayChange.insert(TwinOf(e->objectName()));
            QTest::mouseClick(e, Qt::LeftButton);
            const Stroke home{Qt::Key_Home, Qt::NoModifier, QString()},
                selectAll{Qt::Key_End, Qt::ShiftModifier, QString()},
                backspace{Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b")};
            for (const Stroke& k : {home, selectAll, backspace})
                QTest::sendKeyEvent(QTest::Click, e, k.key, k.text, k.modifiers);
            for (QChar c : texts[i]) {
                // The user's separator key may be either: both give the locale's.
                if (c == u'.') c = Chance(0.5) ? u',' : u'.';
                const Stroke k = KeyStroke(c);
                QTest::sendKeyEvent(QTest::Click, e, k.key, k.text, k.modifiers);
            }
        }
        return "fill " + Key(s);
    }

    QString SwitchStep()
    {
        const Scheme s = tarnela::kAllSchemes[std::size_t(Pick(5))];
        if (Chance(0.5)) {
            auto* button = fMain->findChild<QToolButton*>("tbInter" + Key(s));
            QTest::mouseClick(button, Qt::LeftButton);
            return "toolbar " + Key(s);
        }
        if (!ChooseFromMenu(QStringLiteral("N1"), "nInter" + Key(s))) return "menu " + Key(s) + " failed";
        return "menu " + Key(s);
    }

    // Opens a menu of the menu bar with the mouse and clicks one of its items.
    bool ChooseFromMenu(const QString& menuName, const QString& itemName)
    {
        auto* bar = fMain->findChild<QMenuBar*>();
        auto* menu = fMain->findChild<QMenu*>(menuName);
        auto* item = fMain->findChild<QAction*>(itemName);
        if (!bar || !menu || !item) {
            modalFaults << "no menu item " + itemName;
            return false;
        }
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                          bar->actionGeometry(menu->menuAction()).center());
        if (!QTest::qWaitForWindowExposed(menu, 5000)) {
            modalFaults << "menu " + menuName + " did not open";
            return false;
        }
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
        return true;
    }

    QString PressStep()
    {
        QPushButton* button = Button();
        if (Chance(0.8) || !button->hasFocus()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return QStringLiteral("click Интерполировать");
        }
        if (Chance(0.5)) {
            QTest::sendKeyEvent(QTest::Click, button, Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier);
            return QStringLiteral("Return on Интерполировать");
        }
        QTest::sendKeyEvent(QTest::Click, button, Qt::Key_Space, QStringLiteral(" "), Qt::NoModifier);
        return QStringLiteral("Space on Интерполировать");
    }

    // --- the table window ---------------------------------------------------

    TfTable* Table() const { return fMain->TableWindow(); }
    bool TableShown() const { return Table() && Table()->isVisible(); }

    QString TableStep(std::set<QString>& mayChange)
    {
        // Any table step may press the table window's button (Enter, Space)
        // and so show an error box: the press step checks its own.
        tableStep = true;
        if (!TableShown()) return OpenTableStep();
        // A user works in the window in front.
        Table()->activateWindow();
        if (!QTest::qWaitForWindowActive(Table(), 2000))
            recent.push_back(QStringLiteral("   (table window not active)"));
        const int roll = Pick(100);
        if (roll < 25) return TablePasteStep();
        if (roll < 50) return TableKeyStep(mayChange);
        if (roll < 75) {
            QString what = TablePressStep();
            // Often straight on into the panel, while the answer stands.
            if (Chance(0.4)) what += " + " + ToPanelStep(mayChange);
            return what;
        }
        if (roll < 85) return ToPanelStep(mayChange);
        if (roll < 93) return CloseTableStep();
        return OpenTableStep();  // again, while open: raised, nothing lost
    }

    QString OpenTableStep()
    {
        switch (Pick(3)) {
        case 0:
            QTest::mouseClick(fMain->findChild<QToolButton*>(QStringLiteral("tbTable")), Qt::LeftButton);
            return QStringLiteral("table: toolbar");
        case 1:
            if (!ChooseFromMenu(QStringLiteral("N1"), QStringLiteral("nTable")))
                return QStringLiteral("table: menu failed");
            return QStringLiteral("table: menu");
        default:
            QTest::sendKeyEvent(QTest::Click, fMain, Qt::Key_T, QString(QChar(0x14)), Qt::ControlModifier);
            return QStringLiteral("table: Ctrl+T");
        }
    }

    QString CloseTableStep()
    {
        if (Chance(0.5)) {
            QWidget* focus = Table()->focusWidget() ? Table()->focusWidget() : Table();
            QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_Escape, QStringLiteral("\x1b"), Qt::NoModifier);
            // Escape first leaves a cell being typed into; a second closes.
            if (Table()->isVisible())
                QTest::sendKeyEvent(QTest::Click, Table()->focusWidget() ? Table()->focusWidget() : Table(),
                                    Qt::Key_Escape, QStringLiteral("\x1b"), Qt::NoModifier);
            // Escape in a query field leaves a table with unsaved changes open.
            const bool kept = Table()->isVisible() && qobject_cast<QLineEdit*>(Table()->focusWidget()) &&
                              Table()->Documents()->Modified(Table()->CurrentScheme());
            if (kept) {
                Table()->close();
                return QStringLiteral("table: Escape kept unsaved work, closed");
            }
            if (Table()->isVisible())
                modalFaults << "Escape did not close the table window, the focus on " +
                                   (Table()->focusWidget() ? Table()->focusWidget()->objectName()
                                                           : QStringLiteral("nothing"));
            return QStringLiteral("table: Escape");
        }
        Table()->close();
        return QStringLiteral("table: closed");
    }

    // A table of the current scheme (sometimes with a spoilt cell), or any
    // text, pasted at a cell of the grid.
    QString TablePasteStep()
    {
        const Scheme s = Current();
        QString text;
        if (Chance(0.6)) {
            guitest::Axes axes = guitest::EvenAxes(s, 2 + Pick(4), Chance(0.5));
            for (auto& nodes : axes) {
                const int scale = 1 + Pick(20), shift = Pick(5);
                for (double& v : nodes) v = v * scale - shift;
            }
            text = guitest::TableText(s, axes, separator);
            if (Chance(0.2)) {  // one cell spoilt
                QStringList cells = text.split(u'\t');
                cells[Pick(int(cells.size()))] = PickOf(std::vector<QString>{"x", "", "1e39", "-", "5"});
                text = cells.join(u'\t');
            }
        } else {
            text = RandomText();
        }
        QApplication::clipboard()->setText(text);
        tarnela::TableGridView* grid = Table()->Grid();
        QString cleared;
        if (Chance(0.5)) {  // the whole sheet emptied first, as a user starts over
            grid->setFocus();
            QTest::sendKeyEvent(QTest::Click, grid, Qt::Key_A, QString(QChar(0x01)), Qt::ControlModifier);
            QTest::sendKeyEvent(QTest::Click, grid, Qt::Key_Delete, QStringLiteral("\x7f"), Qt::NoModifier);
            if (!Table()->Sheet(Table()->CurrentScheme())->IsEmpty())
                modalFaults << QStringLiteral("Ctrl+A, Delete left the grid with text");
            cleared = QStringLiteral(" after Ctrl+A, Delete");
        }
        const bool corner = Chance(0.7);
        const int row = corner ? 0 : Pick(tarnela::TableModel::kRows),
                  column = corner ? 0 : Pick(tarnela::TableModel::kColumns);
        grid->setCurrentIndex(grid->model()->index(row, column));
        QString how;
        switch (Pick(3)) {
        case 0:
            how = "Ctrl+V";
            QTest::sendKeyEvent(QTest::Click, grid, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
            break;
        case 1:
            how = "Shift+Insert";
            QTest::sendKeyEvent(QTest::Click, grid, Qt::Key_Insert, QString(), Qt::ShiftModifier);
            break;
        default: {
            how = "context menu";
            const QRect cell = grid->visualRect(grid->currentIndex());
            if (!cell.isValid() || !grid->viewport()->rect().contains(cell.center())) {
                QTest::sendKeyEvent(QTest::Click, grid, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
                how = "Ctrl+V (cell out of view)";
                break;
            }
            QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(),
                                    grid->viewport()->mapToGlobal(cell.center()));
            QApplication::sendEvent(grid->viewport(), &event);
            QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QAction* paste = menu ? menu->findChild<QAction*>(QStringLiteral("edit-paste")) : nullptr;
            if (!paste) {
                modalFaults << QStringLiteral("no Paste in the grid's context menu");
                if (menu) menu->close();
                break;
            }
            if (paste->isEnabled())
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(paste).center());
            else
                menu->close();
            if (menu && menu->isVisible())
                modalFaults << QStringLiteral("the grid's context menu stayed open");
            break;
        }
        }
        return QStringLiteral("table: paste %1 at %2%3 by %4%5")
            .arg(Shorten(text), tarnela::ColumnName(column))
            .arg(row + 1)
            .arg(how, cleared);
    }

    // A key to what has the focus in the table window, or to a query field or the grid.
    QString TableKeyStep(std::set<QString>& mayChange)
    {
        QWidget* target = Table()->focusWidget();
        if (!target || Chance(0.3)) {
            std::vector<QWidget*> targets{Table()->Grid()};
            for (const char* q : {"AA", "A", "BB", "B", "V"})
                if (QLineEdit* e = Table()->Field(QString::fromLatin1(q)); e->isVisible())
                    targets.push_back(e);
            target = PickOf(targets);
            target->setFocus();
        }
        const Stroke k = PickOf(strokes);
        // Enter or Space on a focused "В панель" presses it.
        auto* toPanel = Table()->findChild<QPushButton*>(QStringLiteral("bToPanel"));
        const bool pressesToPanel =
            target == toPanel && toPanel->isEnabled() &&
            (k.key == Qt::Key_Return || k.key == Qt::Key_Enter || k.key == Qt::Key_Space);
        if (pressesToPanel)
            for (QLineEdit* f : PanelFields(Table()->CurrentScheme())) {
                mayChange.insert(f->objectName());
                pasted.insert(f->objectName());
            }
        QTest::sendKeyEvent(QTest::Click, target, k.key, k.text, k.modifiers);
        if (pressesToPanel) results[Table()->CurrentScheme()].clear();
        return QStringLiteral("table: key %1 text %2 to %3")
            .arg(QKeySequence(k.key | k.modifiers).toString(), Shorten(k.text), target->objectName());
    }

    // Presses "Интерполировать" (or Enter in a query field) and holds what
    // the window shows against the engine on the grid's texts, and the
    // result against the one-cell calculation of the cell's texts.
    QString TablePressStep()
    {
        TfTable* t = Table();
        t->Grid()->CommitEdit();
        const Scheme s = t->CurrentScheme();
        const tarnela::SchemeDef& def = tarnela::GetScheme(s);
        // The query fields in the reading order; half the time with numbers
        // that mostly land inside a table pasted at A1.
        std::vector<QLineEdit*> fields;
        for (std::string_view op : def.operands)
            if (op == "AA" || op == "A" || op == "BB" || op == "B") fields.push_back(t->Field(FromView(op)));
        if (Chance(0.6)) {
            tarnela::TableProblem ignored;
            const auto parsed =
                tarnela::ParseWholeTable(s, t->Sheet(s)->UsedBlock(), separator.toLatin1(), ignored);
            for (std::size_t i = 0; i < fields.size(); ++i) {
                double lo = -5, hi = 60;
                if (parsed && Chance(0.9)) {
                    const int axis = int(i), n = parsed->NodeCount(axis);
                    lo = parsed->NodeValue(axis, 0);
                    hi = parsed->NodeValue(axis, n - 1);
                }
                fields[i]->setText(QString::number(std::uniform_real_distribution<double>(
                                                       std::min(lo, hi), std::max(lo, hi))(rng),
                                                   'f', Pick(3))
                                       .replace(u'.', separator));
            }
        }
        std::vector<std::string> queries;
        for (QLineEdit* e : fields) queries.push_back(e->text().toStdString());
        QLineEdit* firstQuery = fields.empty() ? nullptr : fields.front();
        const std::vector<std::string_view> views(queries.begin(), queries.end());
        const tarnela::Block block = t->Sheet(s)->UsedBlock();
        tarnela::TableProblem problem;
        const char sep = separator.toLatin1();
        const std::optional<tarnela::WholeTable> table = tarnela::ParseWholeTable(s, block, sep, problem);
        std::optional<tarnela::TableAnswer> answer;
        QString fault;
        if (table) {
            try {
                answer = tarnela::CalculateInTable(*table, views, sep);
            } catch (const std::exception& e) {
                fault = QString::fromUtf8(e.what());
            }
        }
        const std::size_t modalsBefore = modals.size();
        QString how;
        if (Chance(0.7) || !firstQuery) {
            how = "click";
            QTest::mouseClick(t->findChild<QPushButton*>(QStringLiteral("bInterpolate")), Qt::LeftButton);
        } else {
            how = "Enter in " + firstQuery->objectName();
            QTest::sendKeyEvent(QTest::Click, firstQuery, Qt::Key_Return, QStringLiteral("\r"),
                                Qt::NoModifier);
        }
        const QString what = "table: press (" + how + ")";
        const QString shown = t->Field(u"V")->text(), status = t->StatusText();
        int boxes = 0;
        for (std::size_t i = modalsBefore; i < modals.size(); ++i) boxes += modals[i].messageBox;
        if (!table) {
            if (shown != QString() || status != QString::fromStdString(problem.message) || boxes)
                modalFaults << QStringLiteral("table refused: V %1, status %2, expected %3")
                                   .arg(Shorten(shown), Shorten(status),
                                        QString::fromStdString(problem.message));
            ++tableRefused;
            return what;
        }
        if (!answer) {
            if (boxes != 1 || modals.back().text != fault || !shown.isEmpty())
                modalFaults << QStringLiteral("a fault (%1) showed %2 boxes, V %3")
                                   .arg(fault)
                                   .arg(boxes)
                                   .arg(Shorten(shown));
            return what;
        }
        if (boxes) {
            modalFaults << QStringLiteral("a message box without a fault");
            return what;
        }
        if (answer->calc.problem != tarnela::InputProblem::None) {
            if (!shown.isEmpty() || status != QString::fromStdString(answer->message))
                modalFaults << QStringLiteral("problem: V %1, status %2, expected %3")
                                   .arg(Shorten(shown), Shorten(status),
                                        QString::fromStdString(answer->message));
            ++tableProblems;
            return what;
        }
        // The same texts typed into the panel give the same result.
        const std::vector<std::string_view> texts(answer->texts.begin(), answer->texts.end());
        const tarnela::CalcOutcome one = tarnela::Calculate(s, texts, sep);
        const QString expected = QString::fromStdString(tarnela::FormatValue(one.value, sep));
        if (one.problem != tarnela::InputProblem::None || shown != expected)
            modalFaults << QStringLiteral("table V %1, the picked cell's texts give %2")
                               .arg(Shorten(shown), Shorten(expected));
        ++tableResults;
        return what;
    }

    QString ToPanelStep(std::set<QString>& mayChange)
    {
        auto* button = Table()->findChild<QPushButton*>(QStringLiteral("bToPanel"));
        if (!button->isEnabled()) return QStringLiteral("table: В панель (greyed)");
        const Scheme s = Table()->CurrentScheme();
        for (QLineEdit* f : PanelFields(s)) {
            mayChange.insert(f->objectName());
            pasted.insert(f->objectName());
        }
        QTest::mouseClick(button, Qt::LeftButton);
        results[s].clear();  // the panel's result waits for its own press
        ++toPanel;
        return QStringLiteral("table: В панель");
    }

    QString AboutStep()
    {
        if (Chance(0.5)) {
            QTest::mouseClick(fMain->findChild<QToolButton*>(QStringLiteral("tbAbout")), Qt::LeftButton);
            return QStringLiteral("toolbar About");
        }
        ChooseFromMenu(QStringLiteral("N2"), QStringLiteral("N4"));
        return QStringLiteral("menu О программе");
    }

    QString RandomStep(std::set<QString>& mayChange)
    {
        const int roll = Pick(1000);
        if (roll < 480) return KeyStep(PickOf(strokes), mayChange);
        if (roll < 520) return TypeOverStep(mayChange);
        if (roll < 540) return MiddleClickStep(mayChange);
        if (roll < 640) return ClickStep();
        if (roll < 700) return PasteStep(mayChange);
        if (roll < 750) return FillStep(mayChange);
        if (roll < 815) return SwitchStep();
        if (roll < 920) return PressStep();
        if (roll < 995) return TableStep(mayChange);
        return AboutStep();
    }

    // --- the checks -------------------------------------------------------

    struct Before {
        std::map<QString, QString> texts;
        qsizetype presses;
    };

    Before Snapshot() const
    {
        Before b;
        for (const auto& [name, e] : AllFields())
            if (!IsResultName(name)) b.texts[name] = e->text();
        b.presses = presses->count();
        return b;
    }

    // What a press on the panel now showing must have done.
    QString CheckPress(std::size_t modalsBefore)
    {
        const Scheme s = Current();
        const tarnela::SchemeDef& def = tarnela::GetScheme(s);
        std::vector<std::string> texts;
        for (std::string_view operand : def.operands)
            texts.push_back(Field(s, operand)->text().toStdString());
        const std::vector<std::string_view> views(texts.begin(), texts.end());
        std::optional<tarnela::CalcOutcome> outcome;
        QString fault;
        try {
            outcome = tarnela::Calculate(s, views, separator.toLatin1());
        } catch (const std::exception& e) {
            fault = QString::fromUtf8(e.what());
        }
        const std::vector<SeenModal> boxes(modals.begin() + qsizetype(modalsBefore), modals.end());
        int boxCount = 0;
        for (const auto& m : boxes) boxCount += m.messageBox;
        if (!outcome) {
            ++boxesShown;
            results[s].clear();  // status: unchanged
            if (boxCount != 1)
                return QStringLiteral("a fault (%1) showed %2 message boxes").arg(fault).arg(boxCount);
            const SeenModal& box =
                *std::find_if(boxes.begin(), boxes.end(), [](auto& m) { return m.messageBox; });
            if (box.text != fault || box.title != QStringLiteral("Тарнела") ||
                box.icon != QMessageBox::Critical)
                return QStringLiteral("fault box %1 / %2, expected %3").arg(box.title, box.text, fault);
            return {};
        }
        if (boxCount != 0) return QStringLiteral("a message box without a fault: %1").arg(boxes.front().text);
        if (outcome->problem == tarnela::InputProblem::None) {
            ++successes;
            results[s] = QString::fromStdString(tarnela::FormatValue(outcome->value, separator.toLatin1()));
            status.clear();
            return {};
        }
        ++problems;
        results[s].clear();
        status = FromView(tarnela::ProblemMessage(outcome->problem));
        QLineEdit* reported = Field(s, def.operands[std::size_t(outcome->operand)]);
        if (fMain->focusWidget() != reported)
            return QStringLiteral("focus on %1, expected %2 (%3)")
                .arg(fMain->focusWidget() ? fMain->focusWidget()->objectName() : QStringLiteral("nothing"),
                     reported->objectName(), status);
        return {};
    }

    QString Check(const Before& before, const std::set<QString>& mayChange, std::size_t modalsBefore)
    {
        if (!modalFaults.isEmpty()) return modalFaults.join(QStringLiteral("; "));
        if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return QStringLiteral("a modal window or menu is still open");
        if (fAbout && fAbout->isVisible()) return QStringLiteral("the About window is still showing");

        const auto shown = VisiblePanels();
        if (shown.size() != 1) return QStringLiteral("%1 panels showing").arg(shown.size());
        if (fMain->CurrentScheme() != shown.front())
            return QStringLiteral("the current scheme is not the panel showing");
        if (TfTable* t = Table()) {
            // The table's name from its title row, if it has one, before it;
            // "*" in front while the table holds unsaved changes.
            const QString name = t->TableName(shown.front());
            const QString title = (name.isEmpty() ? QString() : name + QStringLiteral(" — ")) +
                                  "Таблица — схема " + FromView(tarnela::GetScheme(shown.front()).name);
            if (t->CurrentScheme() != shown.front() || !t->windowTitle().endsWith(title) ||
                t->windowTitle().size() > title.size() + 1)
                return "the table window shows " + t->windowTitle() + " beside scheme " + Key(shown.front());
        }

        const qsizetype pressed = presses->count() - before.presses;
        if (pressed > 1) return QStringLiteral("%1 presses in one step").arg(pressed);
        if (pressed == 1) {
            if (QString problem = CheckPress(modalsBefore); !problem.isEmpty()) return problem;
        } else if (modals.size() > modalsBefore && !tableStep) {
            for (std::size_t i = modalsBefore; i < modals.size(); ++i)
                if (modals[i].messageBox) return "a message box without a press: " + modals[i].text;
        }

        if (const auto over = std::exchange(typedOver, std::nullopt)) {
            const QLineEdit* e = AllFields().at(over->first);
            if (e->text() != over->second)
                return QStringLiteral("typed over the whole of %1, it shows %2, not %3")
                    .arg(over->first, Shorten(e->text()), Shorten(over->second));
        }
        if (const QString name = std::exchange(middleClickedBlock, QString()); !name.isEmpty()) {
            // Spread or refused, the block put no TAB or line break anywhere.
            for (const auto& [other, e] : AllFields()) {
                const auto old = before.texts.find(other);
                const bool changed = old == before.texts.end() || old->second != e->text();
                if (changed &&
                    (e->text().contains(u'\t') || e->text().contains(u'\n') || e->text().contains(u'\r')))
                    return QStringLiteral("a block middle-clicked into %1 left %2 in %3")
                        .arg(name, Shorten(e->text()), other);
            }
        }

        const QString statusNow = fMain->StatusText();
        const bool block = std::exchange(blockPasted, false);
        if (block && statusNow != status) {
            if (statusNow.startsWith(QStringLiteral("Вставка отменена: "))) {
                // A block that does not fit changes nothing.
                for (const auto& [name, e] : AllFields()) {
                    const auto old = before.texts.find(name);
                    if (old != before.texts.end() && e->text() != old->second)
                        return QStringLiteral("a refused block changed %1").arg(name);
                }
                status = statusNow;
            } else if (statusNow.isEmpty() && status.startsWith(QStringLiteral("Вставка отменена: "))) {
                status.clear();  // a block that fits takes its own earlier message away
            }
        }
        static const QStringList allowed = [] {
            QStringList texts;
            for (auto problem :
                 {tarnela::InputProblem::None, tarnela::InputProblem::Empty, tarnela::InputProblem::NotNumber,
                  tarnela::InputProblem::ZeroRange, tarnela::InputProblem::OutOfRange})
                texts << FromView(tarnela::ProblemMessage(problem));
            return texts;
        }();
        if (!allowed.contains(statusNow) && !statusNow.startsWith(QStringLiteral("Вставка отменена: ")))
            return "status text " + Shorten(statusNow);
        if (statusNow != status) return "status text " + Shorten(statusNow) + ", expected " + Shorten(status);

        for (const auto& [a, b] : kMirrors) {
            QLineEdit* x = fMain->findChild<QLineEdit*>(QString::fromLatin1(a));
            QLineEdit* y = fMain->findChild<QLineEdit*>(QString::fromLatin1(b));
            if (x && y && x->text() != y->text())
                return QStringLiteral("%1 %2 but %3 %4").arg(a, Shorten(x->text()), b, Shorten(y->text()));
        }

        const auto all = AllFields();
        for (const auto& [name, e] : all) {
            const QString text = e->text();
            if (IsResultName(name)) {
                Scheme s = tarnela::kAllSchemes.front();
                for (Scheme each : tarnela::kAllSchemes)
                    if (name.startsWith(guitest::Prefix(each))) s = each;
                if (text != results[s])
                    return QStringLiteral("%1 shows %2, the engine gave %3 at the last press")
                        .arg(name, Shorten(text), Shorten(results[s]));
                continue;
            }
            const auto old = before.texts.find(name);
            const QString oldText = old == before.texts.end() ? QString() : old->second;
            if (text != oldText && !mayChange.count(name))
                return QStringLiteral("%1 changed from %2 to %3 in a step that does not touch it")
                    .arg(name, Shorten(oldText), Shorten(text));
            if (Typeable(text, separator))
                pasted.erase(name);
            else if (!pasted.count(name))
                return QStringLiteral("%1 holds %2, which typing cannot give").arg(name, Shorten(text));
        }
        if (!warnings.isEmpty()) return "Qt warned: " + warnings.join(QStringLiteral("; "));
        return {};
    }

private slots:
    void initTestCase()
    {
        static Monkey* self = this;
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            // The offscreen platform cannot pass size hints or grab the keyboard.
            if (message.startsWith(QLatin1String("This plugin does not support"))) return;
            if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
                self->warnings << message;
            fprintf(stderr, "%s\n", qPrintable(message));
            if (type == QtFatalMsg) abort();
        });
        tarnela::StartUp();
        fMain->show();
        fMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fMain));
        qApp->installEventFilter(this);
        separator = QChar::fromLatin1(tarnela::DecimalSeparator());
        presses = std::make_unique<QSignalSpy>(Button(), &QPushButton::clicked);
        for (Scheme s : tarnela::kAllSchemes) results[s] = QString();
    }

    void walk()
    {
        const unsigned long long seed = qEnvironmentVariableIsSet("TARNELA_MONKEY_SEED")
                                            ? qEnvironmentVariable("TARNELA_MONKEY_SEED").toULongLong()
                                            : 1;
        const long long steps = qEnvironmentVariableIsSet("TARNELA_MONKEY_STEPS")
                                    ? qEnvironmentVariable("TARNELA_MONKEY_STEPS").toLongLong()
                                    : 3000;
        const bool verbose = qEnvironmentVariableIsSet("TARNELA_MONKEY_VERBOSE");
        rng.seed(seed);
        QElapsedTimer clock;
        clock.start();
        for (long long step = 1; step <= steps; ++step) {
            const Before before = Snapshot();
            const std::size_t modalsBefore = modals.size();
            std::set<QString> mayChange;
            tableStep = false;
            const QString what = RandomStep(mayChange);
            ++stepCounts[what.section(u' ', 0, 0)];
            recent.push_back(QString::number(step) + ": " + what);
            if (verbose) qInfo("%s", qPrintable(recent.back()));
            while (recent.size() > 25) recent.pop_front();
            if (const QString problem = Check(before, mayChange, modalsBefore); !problem.isEmpty()) {
                QString report =
                    QStringLiteral("TARNELA_MONKEY_SEED=%1 TARNELA_MONKEY_STEPS=%2: %3\nlast steps:\n")
                        .arg(seed)
                        .arg(step)
                        .arg(problem);
                for (const QString& line : recent) report += "  " + line + u'\n';
                QFAIL(qPrintable(report));
            }
            aboutShown += int(std::count_if(modals.begin() + qsizetype(modalsBefore), modals.end(),
                                            [](auto& m) { return !m.messageBox; }));
            // A window manager gives the focus back to the main window when a
            // modal window closes; the offscreen platform may not.
            if (QApplication::activeWindow() != fMain) {
                fMain->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(fMain));
            }
        }
        QString counts;
        for (const auto& [kind, n] : stepCounts) counts += QStringLiteral(" %1 %2").arg(kind).arg(n);
        qInfo(
            "monkey: seed %llu, %lld steps in %lld ms; presses: %d results, %d input problems, %d faults; About "
            "shown %d times; table window: %d results, %d problems, %d tables refused, %d copied to the panel; steps "
            "by kind:%s",
            seed, steps, clock.elapsed(), successes, problems, boxesShown, aboutShown, tableResults,
            tableProblems, tableRefused, toPanel, qPrintable(counts));
        QVERIFY(successes > 0 || steps < 500);  // the walk did reach the evaluators
    }
};

int main(int argc, char* argv[])
{
    // QtTest stops a test function after five minutes; a long walk gets
    // a tenth of a second per step.
    const long long steps = qEnvironmentVariable("TARNELA_MONKEY_STEPS").toLongLong();
    if (steps > 3000 && !qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(std::max(300'000LL, steps * 100)));
    tarnela::TApplication application(argv[0]);
    Monkey monkey;
    return QTest::qExec(&monkey, argc, argv);
}

#include "test_monkey.moc"
