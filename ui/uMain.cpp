#include "uMain.h"

#include "ui_Inter10.h"
#include "ui_Inter11.h"
#include "ui_Inter20.h"
#include "ui_Inter21.h"
#include "ui_Inter22.h"
#include "ui_uMain.h"

#include <QAccessible>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Application.h"
#include "BlockPaste.h"
#include "Images.h"
#include "ClipboardTable.h"
#include "Centring.h"
#include "EdgeLine.h"
#include "Explain.h"
#include "FieldAdapter.h"
#include "FieldInput.h"
#include "FieldMenu.h"
#include "Fonts.h"
#include "FormatSettings.h"
#include "Functions.h"
#include "MainLayout.h"
#include "SpreadsheetBlock.h"
#include "SysUtils.h"
#include "uAbout.h"
#include "uTable.h"

using namespace tarnela;
namespace ml = tarnela::mainlayout;

TfMain* fMain = nullptr;

namespace {

constexpr std::size_t IndexOf(Scheme scheme) { return static_cast<std::size_t>(scheme); }

// The scheme's key in the names of its controls: "22" for 2-2.
QString SchemeKey(Scheme scheme)
{
    QString key = QString::fromLatin1(GetScheme(scheme).name);
    key.remove(u'-');
    return key;
}

// The prefix of a scheme's field names: "ed22_".
QString FieldPrefix(Scheme scheme) { return QStringLiteral("ed") + SchemeKey(scheme) + u'_'; }

QString FromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Copies a field's text to its twin. Setting the text a field already holds
// would raise its change signal again; skipping it ends the echo.
void CopyText(const QLineEdit* from, QLineEdit* to)
{
    if (to->text() != from->text()) PutText(to, from->text());
}

// The palettes of a panel's coloured fields, one per background: every field
// of the form starts from the panel's palette, so one copy serves all the
// fields of a colour.
class FieldPalettes {
public:
    void Apply(QLineEdit* edit, QRgb colour)
    {
        for (const auto& [known, palette] : palettes_)
            if (known == colour) return edit->setPalette(palette);
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, QColor(colour));
        palette.setColor(QPalette::Text, QColor(ml::kTextColour));
        edit->setPalette(palette);
        palettes_.emplace_back(colour, palette);
    }

private:
    std::vector<std::pair<QRgb, QPalette>> palettes_;
};

}  // namespace

// Creates a scheme's panel from its own form, as a child of parent.
template <class Form>
QWidget* CreatePanel(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    Form().setupUi(panel);
    return panel;
}

// The window's side of each scheme, in the order of the menu: the panel's
// form and place, the window's outer size (frame included) and the place of
// bInterpolate. The rest follows from the engine's row: the scheme's key "22" (its name
// without the dash) names the menu item nInter22 and the button tbInter22
// ("Тарнела 2-2" both), the button's image toolbar/inter22.png and the prefix
// ed22_ of the panel's fields (the rest of a field's name is the operand's);
// the item and the button show the scheme (ShowScheme, as nInter22Click
// does); what the fields stand for, their repeats and the calculation come
// from the engine too.
struct TfMain::SchemeEntry {
    Scheme scheme;
    QWidget* (*createPanel)(QWidget* parent);
    int panelLeft, panelTop;
    int outerWidth, outerHeight;
    int buttonLeft, buttonTop;
};

const TfMain::SchemeEntry& TfMain::Entry(Scheme scheme)
{
    static constexpr SchemeEntry kEntries[] = {
        {Scheme::S10, &CreatePanel<Ui::Inter10>, 65, 34, 264, 243, 67, 138},
        {Scheme::S11, &CreatePanel<Ui::Inter11>, 8, 34, 264, 264, 67, 160},
        {Scheme::S20, &CreatePanel<Ui::Inter20>, 8, 34, 317, 232, 94, 128},
        {Scheme::S21, &CreatePanel<Ui::Inter21>, 8, 34, 372, 288, 122, 184},
        {Scheme::S22, &CreatePanel<Ui::Inter22>, 8, 34, 426, 336, 149, 232},
    };
    static_assert(std::size(kEntries) == kAllSchemes.size());
    static_assert(
        [] {
            for (std::size_t i = 0; i < kAllSchemes.size(); ++i)
                if (kEntries[i].scheme != kAllSchemes[i]) return false;
            return true;
        }(),
        "one row per scheme, in the order of kAllSchemes");
    return kEntries[IndexOf(scheme)];
}

TfMain::TfMain(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TfMain>())
{
    // Font and colours before the controls: made after, they take them as
    // they are, which spares a pass of change events over every child.
    ApplyFormLook(*this);
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    // The status text lives in a label of our own: QStatusBar's temporary
    // message is wiped whenever the pointer passes a menu item or a button.
    statusLabel_ = new QLabel(ui->StatusBar1);
    statusLabel_->setObjectName(QStringLiteral("labStatus"));
    statusLabel_->setTextFormat(Qt::PlainText);
    statusLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui->StatusBar1->addPermanentWidget(statusLabel_, 1);
    ui->StatusBar1->setAccessibleName(QStringLiteral("Строка состояния"));

    // Handlers. Each runs under Guard: nothing it throws reaches Qt.
    // handler: a member function, or a callable taking the window.
    auto bind = [this](QAction* action, auto handler) {
        connect(action, &QAction::triggered, this,
                [this, handler] { Guard([&] { std::invoke(handler, this); }); });
    };
    // The toolbar: fixed buttons with the images of the resource file, no hints (no
    // hint texts are defined). A menu item and its toolbar button share one
    // handler; the button is named after its action and read out by the
    // menu item's caption.
    ui->ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    auto command = [&](QAction* menuItem, QAction* toolAction, auto handler) {
        // tbInter10 shows resources/toolbar/inter10.png, tbAbout about.png,
        // read by the plain PNG reader: Qt's image reader would load every
        // image format plugin first (see Images.h).
        toolAction->setIcon(PngIcon({QStringLiteral(":/toolbar/%1.png").arg(toolAction->objectName().mid(2).toLower())}));
        if (QWidget* button = ui->ToolBar1->widgetForAction(toolAction)) {
            button->setObjectName(toolAction->objectName());
            button->setFixedSize(ml::kToolButtonWidth, ml::kToolButtonHeight);
            button->setAccessibleName(menuItem->text());
            button->installEventFilter(this);
        }
        bind(menuItem, handler);
        bind(toolAction, handler);
    };
    // The schemes' menu items and buttons, from their rows, in the order of
    // kAllSchemes: first in the menu, before tbTable on the toolbar.
    QAction* const firstItem = ui->N1->actions().value(0);
    QWidget* const tableButton = ui->ToolBar1->widgetForAction(ui->tbTable);
    for (Scheme scheme : kAllSchemes) {
        const QString key = SchemeKey(scheme);
        const QString text = QStringLiteral("Тарнела ") + QLatin1String(GetScheme(scheme).name);
        auto* menuItem = new QAction(text, this);
        menuItem->setObjectName(QStringLiteral("nInter") + key);
        ui->N1->insertAction(firstItem, menuItem);
        auto* toolAction = new QAction(text, this);
        toolAction->setObjectName(QStringLiteral("tbInter") + key);
        ui->ToolBar1->insertAction(ui->tbTable, toolAction);
        // The buttons' order among the toolbar's children is the order of
        // the row, as the screen reader walks them.
        if (QWidget* button = ui->ToolBar1->widgetForAction(toolAction); button && tableButton)
            button->stackUnder(tableButton);
        command(menuItem, toolAction, [scheme](TfMain* window) { window->ShowScheme(scheme); });
    }
    command(ui->nTable, ui->tbTable, &TfMain::nTableClick);
    command(ui->N4, ui->tbAbout, &TfMain::tbAboutClick);
    // The gap before the About button has a width of its own, not the style's.
    for (QAction* action : ui->ToolBar1->actions())
        if (action->isSeparator())
            if (QWidget* gap = ui->ToolBar1->widgetForAction(action))
                gap->setFixedWidth(ml::kToolSeparatorWidth);
    bind(ui->nQuit, &TfMain::nQuitClick);
    connect(ui->bInterpolate, &QPushButton::clicked, this,
            [this] { Guard([this] { bInterpolateClick(); }); });

    // Every field but the results passes the key filter, and a spreadsheet
    // block pasted into one spreads over its panel; Panel() puts each new
    // panel's fields under both.
    fieldInput_ = new NumericFieldInput(
        [this](QLineEdit* sender, char16_t& key) { ed10_A1_1KeyPress(sender, key); }, this);
    blockPaste_ = new BlockPasteFilter(
        [this](const QLineEdit* field) -> const PastePanel& { return PanelFields(field); },
        [this](QLineEdit*, const std::string& problem) { BlockPasted(problem); }, this);

    // F10 opens the menu bar at its first menu, as on other desktops.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this,
            [this] { Guard([this] { menuBar()->setActiveAction(ui->N1->menuAction()); }); });

    // "Копировать расчёт" in "Сервис" (before "Выход") and in the result
    // fields' menus: one action, enabled while the result field shows a result.
    copyWorked_ = new QAction(QStringLiteral("Копировать расчёт"), this);
    copyWorked_->setObjectName(QStringLiteral("nCopyWorked"));
    copyWorked_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+C")));
    copyWorked_->setEnabled(false);
    {
        const QList<QAction*> items = ui->N1->actions();
        const qsizetype quit = items.indexOf(ui->nQuit);
        ui->N1->insertAction(quit > 0 ? items[quit - 1] : ui->nQuit, copyWorked_);
    }
    bind(copyWorked_, &TfMain::nCopyWorkedClick);

    ApplyLook();
    ShowScheme(ml::kStartScheme);
    // The first control of the tab order has the focus at start.
    ui->bInterpolate->setFocus();
}

QWidget* TfMain::Panel(Scheme scheme)
{
    PanelState& state = panels_[IndexOf(scheme)];
    if (state.panel) return state.panel;

    // Only the panel on show is built at start-up; each of the others when it
    // is first shown or asked for. Its texts start empty either way.
    const SchemeEntry& entry = Entry(scheme);
    QWidget* panel = entry.createPanel(ui->ClientArea);
    panel->hide();
    panel->move(entry.panelLeft, entry.panelTop);
    state.panel = panel;

    // Each field once: its name, what it stands for, what it repeats.
    const SchemeDef& def = GetScheme(scheme);
    const QString prefix = FieldPrefix(scheme);
    FieldPalettes palettes;
    for (QLineEdit* edit : panel->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
        const QString objectName = edit->objectName();
        if (!objectName.startsWith(prefix)) continue;
        const std::string name = QStringView(objectName).mid(prefix.size()).toString().toStdString();
        state.fields.push_back({edit, name, -1});
        const std::optional<Role> role = FieldRole(def, name);
        if (role) {
            if (const std::optional<QRgb> colour = ml::FieldColour(*role)) palettes.Apply(edit, *colour);
        }
        if (role == Role::Result) {
            state.result = edit;
            // The edit menu and "Копировать расчёт"; a result that goes (a new
            // press, a problem) takes its worked calculation with it.
            edit->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(edit, &QWidget::customContextMenuRequested, this, [this, edit](const QPoint& pos) {
                Guard([&] {
                    QMenu* menu = CreateFieldContextMenu(edit);
                    menu->setAttribute(Qt::WA_DeleteOnClose);
                    menu->addSeparator();
                    menu->addAction(copyWorked_);
                    menu->popup(edit->mapToGlobal(pos));
                });
            });
            connect(edit, &QLineEdit::textChanged, this, [this, scheme](const QString& text) {
                Guard([&] {
                    if (text.isEmpty()) SetWorked(scheme, {});
                    UpdateCopyWorked();
                });
            });
            // A result wider than the field is drawn smaller rather than cut.
            connect(edit, &QLineEdit::textChanged, this, [edit] { Guard([edit] { FitTextToField(edit); }); });
            // Enter in any field presses "Интерполировать" (the window's
            // filter comes last, so it sees the key first).
            edit->installEventFilter(this);
            continue;
        }
        UseFieldContextMenu(edit);
        // Every field but the result passes the key filter and takes blocks.
        fieldInput_->Watch(edit);
        blockPaste_->Watch(edit);
        edit->installEventFilter(this);
    }

    // The operand fields in the engine's reading order.
    for (std::string_view operand : def.operands) state.operands.push_back(Field(scheme, FromView(operand)));

    // Each repeated node and its source copy their changes to each other;
    // textChanged, not textEdited: a twin follows programmatic changes too.
    auto indexOf = [&state](std::string_view name) {
        for (std::size_t i = 0; i < state.fields.size(); ++i)
            if (state.fields[i].name == name) return i;
        throw std::logic_error("a scheme's form lacks a repeated node");
    };
    for (const MirrorPair& pair : def.mirrors) {
        const std::size_t mirrorAt = indexOf(pair.mirror), sourceAt = indexOf(pair.source);
        state.fields[mirrorAt].mirrorOf = static_cast<int>(sourceAt);
        QLineEdit* mirror = state.fields[mirrorAt].edit;
        QLineEdit* source = state.fields[sourceAt].edit;
        connect(source, &QLineEdit::textChanged, this,
                [source, mirror] { Guard([&] { CopyText(source, mirror); }); });
        connect(mirror, &QLineEdit::textChanged, this,
                [source, mirror] { Guard([&] { CopyText(mirror, source); }); });
    }
    return panel;
}

QLineEdit* TfMain::Field(Scheme scheme, QStringView operand)
{
    Panel(scheme);
    const std::string name = operand.toString().toStdString();
    for (const PasteField& field : panels_[IndexOf(scheme)].fields)
        if (field.name == name) return field.edit;
    return nullptr;
}

QLineEdit* TfMain::FieldNamed(QStringView objectName)
{
    for (Scheme scheme : kAllSchemes) {
        const QString prefix = FieldPrefix(scheme);
        if (objectName.startsWith(prefix)) return Field(scheme, objectName.mid(prefix.size()));
    }
    return nullptr;
}

const PastePanel& TfMain::PanelFields(const QLineEdit* field) const
{
    for (const PanelState& state : panels_)
        if (state.panel && state.panel == field->parentWidget()) return state.fields;
    static const PastePanel kNone;
    return kNone;
}

TfMain::~TfMain() = default;

QFont FormLookFont() { return FormFont(QString::fromLatin1(ml::kFontFamily), ml::kFontPixelSize); }

void ApplyFormLook(QWidget& form)
{
    form.setFont(FormLookFont());
    QPalette window = form.palette();
    window.setColor(QPalette::Window, QColor(ml::kWindowColour));
    window.setColor(QPalette::Button, QColor(ml::kWindowColour));
    window.setColor(QPalette::WindowText, QColor(ml::kTextColour));
    window.setColor(QPalette::ButtonText, QColor(ml::kTextColour));
    form.setPalette(window);
}

void TfMain::ApplyLook()
{
    // Drop-down menus are windows of their own and do not inherit the font.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>()) menu->setFont(font());
    ui->ClientArea->setAutoFillBackground(true);

    // Edges above and below the toolbar and above the status bar: one-pixel
    // lines in the edge colour (a style sheet would cost start-up time for
    // three lines, a styled frame a pass through the style each).
    for (QWidget** line : {&toolBarTopEdge_, &toolBarBottomEdge_, &statusBarEdge_})
        *line = new EdgeLine(ui->ClientArea);
}

bool TfMain::event(QEvent* event)
{
    // The About window is modal: while it is up, the main window coming to
    // the front brings it back should it have been minimised.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowStateChange)
        if (fAbout && !(windowState() & Qt::WindowMinimized)) Guard([] { fAbout->RestoreOverMainWindow(); });
    return QMainWindow::event(event);
}

void TfMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!centred_) {
        centred_ = true;
        // Centred on the desktop by the outer size, the window manager's frame included.
        CentreOver(this, [this] { return screen() ? screen()->availableGeometry() : QRect(); });
    }
}

Scheme TfMain::CurrentScheme() const
{
    for (Scheme scheme : kAllSchemes)
        if (const QWidget* panel = panels_[IndexOf(scheme)].panel; panel && !panel->isHidden()) return scheme;
    return ml::kStartScheme;
}

QString TfMain::StatusText() const { return statusLabel_->text(); }

void TfMain::SetStatusText(const QString& text)
{
    statusLabel_->setText(text);
    // A screen reader reads the message itself.
    statusLabel_->setAccessibleName(text);
}

void TfMain::SetClientSize(int width, int height)
{
    ui->ClientArea->setFixedSize(width, height);
    ui->ToolBar1->setGeometry(0, 0, width, ml::kToolBarHeight);
    ui->StatusBar1->setGeometry(0, height - ml::kStatusBarHeight, width, ml::kStatusBarHeight);
    toolBarTopEdge_->setGeometry(0, 0, width, 1);
    toolBarBottomEdge_->setGeometry(0, ml::kToolBarHeight - 1, width, 1);
    statusBarEdge_->setGeometry(0, height - ml::kStatusBarHeight, width, 1);
    for (QWidget* line : {toolBarTopEdge_, toolBarBottomEdge_, statusBarEdge_}) line->raise();
    int menuHeight = menuBar()->heightForWidth(width);
    if (menuHeight < 0) menuHeight = menuBar()->sizeHint().height();
    setFixedSize(width, height + menuHeight);
}

void TfMain::ShowScheme(Scheme scheme)
{
    // The focus leaves a panel before it hides, so that Qt does not hand it
    // (with its text selected) to the next field of the chain.
    for (Scheme each : kAllSchemes)
        if (each != scheme)
            if (QWidget* panel = panels_[IndexOf(each)].panel) ParkFocusOutside(panel);
    for (Scheme each : kAllSchemes) {
        if (each == scheme)
            Panel(each)->setVisible(true);
        else if (QWidget* panel = panels_[IndexOf(each)].panel)
            panel->setVisible(false);
    }
    const SchemeEntry& entry = Entry(scheme);
    SetClientSize(entry.outerWidth - ml::kFrameWidth, entry.outerHeight - ml::kFrameHeight);
    ui->bInterpolate->move(entry.buttonLeft, entry.buttonTop);
    // The table window follows: it shows the table of the scheme shown here.
    if (table_) table_->ShowScheme(scheme);
    if (copyWorked_) UpdateCopyWorked();
}

void TfMain::nQuitClick()
{
    // Unsaved tables are asked about, and the tables kept for the next run.
    if (table_ && !table_->MayQuit()) return;
    // The program's application object; a window shown without it (as the
    // tests show one) ends its event loop the same way.
    if (Application)
        Application->Terminate();
    else
        QCoreApplication::quit();
}

void TfMain::closeEvent(QCloseEvent* event)
{
    bool quit = true;
    Guard([&] { quit = !table_ || table_->MayQuit(); });
    if (quit)
        QMainWindow::closeEvent(event);
    else
        event->ignore();
}

void TfMain::nTableClick()
{
    if (!table_) table_ = std::make_unique<TfTable>(this);
    table_->ShowScheme(CurrentScheme());
    table_->Open();
}

void TfMain::tbAboutClick()
{
    if (fAbout) fAbout->ShowModal();
}

void TfMain::ed10_A1_1KeyPress(QLineEdit* sender, char16_t& key)
{
    LineEditField field(*sender);
    NumericKeyFilter(field, key, true, false, DecimalSeparator());
}

bool TfMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip && qobject_cast<QToolButton*>(watched))
        return true;  // the toolbar has no hint texts
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            ui->bInterpolate->click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

QLineEdit* TfMain::ResultField(Scheme scheme)
{
    Panel(scheme);
    return panels_[IndexOf(scheme)].result;
}

void TfMain::BlockPasted(const std::string& problem)
{
    if (!problem.empty()) {
        pasteMessage_ = FromView(problem);
        SetStatusText(pasteMessage_);
    } else if (!pasteMessage_.isEmpty() && StatusText() == pasteMessage_) {
        SetStatusText(QString());  // the block that did not fit is history
    }
}

void TfMain::bInterpolateClick()
{
    const Scheme scheme = CurrentScheme();
    ResultField(scheme)->setText(QString());
    CalcScheme(scheme);
    SetStatusText(QString());
}

// Reads the panel's fields in the reading order, lets the engine validate and
// evaluate them, and shows what it returns.
void TfMain::CalcScheme(Scheme scheme)
{
    Panel(scheme);
    const auto& fields = panels_[IndexOf(scheme)].operands;
    std::vector<std::string> texts;
    texts.reserve(fields.size());
    for (const QLineEdit* field : fields) texts.push_back(field->text().toStdString());
    const std::vector<std::string_view> views(texts.begin(), texts.end());

    const char separator = DecimalSeparator();
    const Explained answer = CalculateExplained(scheme, views, separator);
    const CalcOutcome& outcome = answer.outcome;
    if (outcome.problem != InputProblem::None)
        ReportProblem(fields.at(static_cast<std::size_t>(outcome.operand)), outcome.problem);
    PutText(ResultField(scheme), QString::fromStdString(FormatValue(outcome.value, separator)));
    SetWorked(scheme, answer.text);
}

void TfMain::SetWorked(Scheme scheme, const std::string& text)
{
    QString& worked = worked_[IndexOf(scheme)];
    worked = QString::fromStdString(text);
    QString tip = worked;
    if (tip.endsWith(u'\n')) tip.chop(1);
    ResultField(scheme)->setToolTip(tip);
    UpdateCopyWorked();
}

void TfMain::UpdateCopyWorked()
{
    const Scheme scheme = CurrentScheme();
    copyWorked_->setEnabled(!ResultField(scheme)->text().isEmpty() && !worked_[IndexOf(scheme)].isEmpty());
}

void TfMain::nCopyWorkedClick()
{
    const QString& worked = worked_[IndexOf(CurrentScheme())];
    if (!worked.isEmpty()) CopyWorkedCalculation(worked);  // text, and a table of the steps as HTML
}

void TfMain::ReportProblem(QLineEdit* field, InputProblem problem)
{
    SetStatusText(FromView(ProblemMessage(problem)));
    FocusField(field);
    Abort();
}
