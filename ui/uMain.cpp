#include "uMain.h"

#include "ui_uMain.h"

#include <QAccessible>
#include <QFont>
#include <QFontDatabase>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <string>
#include <string_view>
#include <tuple>

#include "Application.h"
#include "Centring.h"
#include "FieldAdapter.h"
#include "FieldInput.h"
#include "FieldMenu.h"
#include "FormatSettings.h"
#include "Functions.h"
#include "Images.h"
#include "MainLayout.h"
#include "SysUtils.h"
#include "uAbout.h"

using namespace tarnela;
namespace ml = tarnela::mainlayout;

TfMain* fMain = nullptr;

namespace {

std::size_t IndexOf(Scheme scheme) { return static_cast<std::size_t>(scheme); }

QString FromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Copies a field's text to its twin. Setting the text a field already holds
// would raise its change signal again; skipping it ends the echo.
void CopyText(const QLineEdit* from, QLineEdit* to) {
    if (to->text() != from->text()) PutText(to, from->text());
}

void SetBase(QLineEdit* edit, QRgb colour) {
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, QColor(colour));
    palette.setColor(QPalette::Text, QColor(ml::kTextColour));
    edit->setPalette(palette);
}

bool IsOuterArgument(QStringView operand) { return operand.startsWith(u"AA") || operand.startsWith(u"BB"); }
bool IsTableValue(QStringView operand) { return operand.startsWith(u'V') && operand.size() > 1; }
bool IsResult(QStringView operand) { return operand == u"V"; }

}  // namespace

TfMain::TfMain(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TfMain>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    // The status text lives in a label of our own: QStatusBar's temporary
    // message is wiped whenever the pointer passes a menu item or a button.
    labStatus = new QLabel(ui->StatusBar1);
    labStatus->setObjectName(QStringLiteral("labStatus"));
    labStatus->setTextFormat(Qt::PlainText);
    labStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui->StatusBar1->addPermanentWidget(labStatus, 1);
    ui->StatusBar1->setAccessibleName(QStringLiteral("Строка состояния"));

    // The toolbar: fixed buttons with the images compiled in, no hints (no
    // hint texts are defined).
    ui->ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    const std::pair<QAction*, QAction*> schemeActions[] = {
        {ui->nInter10, ui->tbInter10}, {ui->nInter11, ui->tbInter11}, {ui->nInter20, ui->tbInter20},
        {ui->nInter21, ui->tbInter21}, {ui->nInter22, ui->tbInter22}, {ui->N4, ui->tbAbout}};
    for (const auto& [menuItem, toolAction] : schemeActions) {
        // tbInter10 shows :/toolbar/inter10.png, tbAbout :/toolbar/about.png.
        const QString image = toolAction->objectName().mid(2).toLower();
        toolAction->setIcon(PngIcon({QStringLiteral(":/toolbar/%1.png").arg(image)}));
        if (QWidget* button = ui->ToolBar1->widgetForAction(toolAction)) {
            button->setObjectName(toolAction->objectName());
            button->setFixedSize(ml::kToolButtonWidth, ml::kToolButtonHeight);
            button->setAccessibleName(menuItem->text());
            button->installEventFilter(this);
        }
    }
    // The gap before the About button has a width of its own, not the style's.
    for (QAction* action : ui->ToolBar1->actions())
        if (action->isSeparator())
            if (QWidget* gap = ui->ToolBar1->widgetForAction(action)) gap->setFixedWidth(ml::kToolSeparatorWidth);

    // Handlers. Each runs under Guard: nothing it throws reaches Qt.
    auto bind = [this](QAction* action, void (TfMain::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { Guard([&] { (this->*handler)(); }); });
    };
    // A menu item and its toolbar button share one handler.
    const std::tuple<QAction*, QAction*, void (TfMain::*)()> commands[] = {
        {ui->nInter10, ui->tbInter10, &TfMain::nInter10Click},
        {ui->nInter11, ui->tbInter11, &TfMain::nInter11Click},
        {ui->nInter20, ui->tbInter20, &TfMain::nInter20Click},
        {ui->nInter21, ui->tbInter21, &TfMain::nInter21Click},
        {ui->nInter22, ui->tbInter22, &TfMain::nInter22Click},
        {ui->N4, ui->tbAbout, &TfMain::tbAboutClick}};
    for (const auto& [menuItem, toolAction, handler] : commands) {
        bind(menuItem, handler);
        bind(toolAction, handler);
    }
    bind(ui->nQuit, &TfMain::nQuitClick);
    connect(ui->bInterpolate, &QPushButton::clicked, this,
            [this] { Guard([this] { bInterpolateClick(); }); });

    // textChanged, not textEdited: a twin follows programmatic changes too.
    auto mirror = [this](QLineEdit* edit, void (TfMain::*handler)()) {
        connect(edit, &QLineEdit::textChanged, this, [this, handler] { Guard([&] { (this->*handler)(); }); });
    };
    mirror(ui->ed20_B1, &TfMain::ed20_B1Change);
    mirror(ui->ed20_B2, &TfMain::ed20_B2Change);
    mirror(ui->ed20_B3, &TfMain::ed20_B3Change);
    mirror(ui->ed20_B4, &TfMain::ed20_B4Change);
    mirror(ui->ed21_B1, &TfMain::ed21_B1Change);
    mirror(ui->ed21_B2, &TfMain::ed21_B2Change);
    mirror(ui->ed21_B3, &TfMain::ed21_B3Change);
    mirror(ui->ed21_B4, &TfMain::ed21_B4Change);
    mirror(ui->ed22_A1, &TfMain::ed22_A1Change);
    mirror(ui->ed22_A2, &TfMain::ed22_A2Change);
    mirror(ui->ed22_A3, &TfMain::ed22_A3Change);
    mirror(ui->ed22_A4, &TfMain::ed22_A4Change);
    mirror(ui->ed22_B1, &TfMain::ed22_B1Change);
    mirror(ui->ed22_B2, &TfMain::ed22_B2Change);
    mirror(ui->ed22_B3, &TfMain::ed22_B3Change);
    mirror(ui->ed22_B4, &TfMain::ed22_B4Change);

    // The fields of each scheme, found by prefix and operand name.
    for (Scheme scheme : kAllSchemes) {
        const SchemeDef& def = GetScheme(scheme);
        auto& fields = operandFields_[IndexOf(scheme)];
        for (std::string_view operand : def.operands)
            fields.push_back(findChild<QLineEdit*>(FromView(def.fieldPrefix) + FromView(operand)));
    }
    // Every field but the results passes the key filter.
    auto* fieldInput = new NumericFieldInput(
        [this](QLineEdit* sender, char16_t& key) { ed10_A1_1KeyPress(sender, key); }, this);
    for (QLineEdit* edit : ui->ClientArea->findChildren<QLineEdit*>()) {
        UseFieldContextMenu(edit);
        const QString name = edit->objectName();
        const QStringView operand = QStringView(name).mid(name.indexOf(u'_') + 1);
        if (IsResult(operand)) continue;
        fieldInput->Watch(edit);
        filteredFields_.push_back(edit);
    }

    ApplyLook();
    ShowScheme(ml::kStartScheme);
    // The first control of the tab order has the focus at start.
    ui->bInterpolate->setFocus();
}

TfMain::~TfMain() = default;

void TfMain::ApplyLook() {
    QFont font;
    if (QFontDatabase::hasFamily(QString::fromLatin1(ml::kFontFamily))) {
        font = QFont(QString::fromLatin1(ml::kFontFamily));
    } else {
        // The usual desktop faces run wider than Tahoma: their condensed width
        // keeps a result such as "0,00123" inside its 50-pixel field.
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setStretch(ml::kSubstituteFontStretch);
    }
    font.setPixelSize(ml::kFontPixelSize);
    setFont(font);
    // Drop-down menus are windows of their own and do not inherit the font.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>()) menu->setFont(font);

    QPalette window = palette();
    window.setColor(QPalette::Window, QColor(ml::kWindowColour));
    window.setColor(QPalette::Button, QColor(ml::kWindowColour));
    window.setColor(QPalette::WindowText, QColor(ml::kTextColour));
    window.setColor(QPalette::ButtonText, QColor(ml::kTextColour));
    setPalette(window);
    ui->ClientArea->setAutoFillBackground(true);

    // Edges above and below the toolbar and above the status bar: plain
    // one-pixel frames (a style sheet would cost start-up time for three lines).
    QPalette edge = palette();
    edge.setColor(QPalette::WindowText, QColor(ml::kEdgeColour));
    for (QFrame** line : {&toolBarTopEdge_, &toolBarBottomEdge_, &statusBarEdge_}) {
        *line = new QFrame(ui->ClientArea);
        (*line)->setFrameShape(QFrame::HLine);
        (*line)->setFrameShadow(QFrame::Plain);
        (*line)->setPalette(edge);
    }

    for (QLineEdit* edit : ui->ClientArea->findChildren<QLineEdit*>()) {
        const QString name = edit->objectName();
        const QStringView operand = QStringView(name).mid(name.indexOf(u'_') + 1);
        if (IsResult(operand))
            SetBase(edit, ml::kResultColour);
        else if (IsOuterArgument(operand))
            SetBase(edit, ml::kOuterArgumentColour);
        else if (!IsTableValue(operand))
            SetBase(edit, ml::kInnerArgumentColour);
    }
}

void TfMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!centred_) {
        centred_ = true;
        // Centred on the desktop by the outer size, the window manager's frame included.
        CentreOver(this, [this] { return screen() ? screen()->availableGeometry() : QRect(); });
    }
}

Scheme TfMain::CurrentScheme() const {
    if (!ui->Inter10->isHidden()) return Scheme::S10;
    if (!ui->Inter11->isHidden()) return Scheme::S11;
    if (!ui->Inter20->isHidden()) return Scheme::S20;
    if (!ui->Inter21->isHidden()) return Scheme::S21;
    return Scheme::S22;
}

QString TfMain::StatusText() const { return labStatus->text(); }

void TfMain::SetStatusText(const QString& text) {
    labStatus->setText(text);
    // A screen reader reads the message itself.
    labStatus->setAccessibleName(text);
}

void TfMain::SetClientSize(int width, int height) {
    ui->ClientArea->setFixedSize(width, height);
    ui->ToolBar1->setGeometry(0, 0, width, ml::kToolBarHeight);
    ui->StatusBar1->setGeometry(0, height - ml::kStatusBarHeight, width, ml::kStatusBarHeight);
    toolBarTopEdge_->setGeometry(0, 0, width, 1);
    toolBarBottomEdge_->setGeometry(0, ml::kToolBarHeight - 1, width, 1);
    statusBarEdge_->setGeometry(0, height - ml::kStatusBarHeight, width, 1);
    for (QFrame* line : {toolBarTopEdge_, toolBarBottomEdge_, statusBarEdge_}) line->raise();
    int menuHeight = menuBar()->heightForWidth(width);
    if (menuHeight < 0) menuHeight = menuBar()->sizeHint().height();
    setFixedSize(width, height + menuHeight);
}

void TfMain::ShowScheme(Scheme scheme) {
    QWidget* const panels[] = {ui->Inter10, ui->Inter11, ui->Inter20, ui->Inter21, ui->Inter22};
    for (Scheme other : kAllSchemes)
        if (other != scheme) ParkFocusOutside(panels[IndexOf(other)]);
    ui->Inter10->setVisible(scheme == Scheme::S10);
    ui->Inter11->setVisible(scheme == Scheme::S11);
    ui->Inter20->setVisible(scheme == Scheme::S20);
    ui->Inter21->setVisible(scheme == Scheme::S21);
    ui->Inter22->setVisible(scheme == Scheme::S22);
    const auto& geometry = ml::GeometryOf(scheme);
    SetClientSize(geometry.clientWidth(), geometry.clientHeight());
    ui->bInterpolate->move(geometry.buttonLeft, geometry.buttonTop);
}

void TfMain::nInter10Click() { ShowScheme(Scheme::S10); }
void TfMain::nInter11Click() { ShowScheme(Scheme::S11); }
void TfMain::nInter20Click() { ShowScheme(Scheme::S20); }
void TfMain::nInter21Click() { ShowScheme(Scheme::S21); }
void TfMain::nInter22Click() { ShowScheme(Scheme::S22); }

void TfMain::nQuitClick() { Application->Terminate(); }

void TfMain::tbAboutClick() {
    if (fAbout) fAbout->ShowModal();
}

void TfMain::ed20_B1Change() { CopyText(ui->ed20_B1, ui->ed20_B3); }
void TfMain::ed20_B2Change() { CopyText(ui->ed20_B2, ui->ed20_B4); }
void TfMain::ed20_B3Change() { CopyText(ui->ed20_B3, ui->ed20_B1); }
void TfMain::ed20_B4Change() { CopyText(ui->ed20_B4, ui->ed20_B2); }
void TfMain::ed21_B1Change() { CopyText(ui->ed21_B1, ui->ed21_B3); }
void TfMain::ed21_B2Change() { CopyText(ui->ed21_B2, ui->ed21_B4); }
void TfMain::ed21_B3Change() { CopyText(ui->ed21_B3, ui->ed21_B1); }
void TfMain::ed21_B4Change() { CopyText(ui->ed21_B4, ui->ed21_B2); }
void TfMain::ed22_A1Change() { CopyText(ui->ed22_A1, ui->ed22_A3); }
void TfMain::ed22_A2Change() { CopyText(ui->ed22_A2, ui->ed22_A4); }
void TfMain::ed22_A3Change() { CopyText(ui->ed22_A3, ui->ed22_A1); }
void TfMain::ed22_A4Change() { CopyText(ui->ed22_A4, ui->ed22_A2); }
void TfMain::ed22_B1Change() { CopyText(ui->ed22_B1, ui->ed22_B3); }
void TfMain::ed22_B2Change() { CopyText(ui->ed22_B2, ui->ed22_B4); }
void TfMain::ed22_B3Change() { CopyText(ui->ed22_B3, ui->ed22_B1); }
void TfMain::ed22_B4Change() { CopyText(ui->ed22_B4, ui->ed22_B2); }

void TfMain::ed10_A1_1KeyPress(QLineEdit* sender, char16_t& key) {
    LineEditField field(*sender);
    NumericKeyFilter(field, key, true, false, DecimalSeparator());
}

bool TfMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && qobject_cast<QToolButton*>(watched))
        return true;  // the toolbar has no hint texts
    return QMainWindow::eventFilter(watched, event);
}

QLineEdit* TfMain::ResultField(Scheme scheme) const {
    switch (scheme) {
    case Scheme::S10: return ui->ed10_V;
    case Scheme::S11: return ui->ed11_V;
    case Scheme::S20: return ui->ed20_V;
    case Scheme::S21: return ui->ed21_V;
    case Scheme::S22: break;
    }
    return ui->ed22_V;
}

void TfMain::bInterpolateClick() {
    const Scheme scheme = CurrentScheme();
    ResultField(scheme)->setText(QString());
    switch (scheme) {
    case Scheme::S10: Calc10(); break;
    case Scheme::S11: Calc11(); break;
    case Scheme::S20: Calc20(); break;
    case Scheme::S21: Calc21(); break;
    case Scheme::S22: Calc22(); break;
    }
    SetStatusText(QString());
}

void TfMain::Calc10() { CalcScheme(Scheme::S10); }
void TfMain::Calc11() { CalcScheme(Scheme::S11); }
void TfMain::Calc20() { CalcScheme(Scheme::S20); }
void TfMain::Calc21() { CalcScheme(Scheme::S21); }
void TfMain::Calc22() { CalcScheme(Scheme::S22); }

// Reads the panel's fields in the reading order, lets the engine validate and
// evaluate them, and shows what it returns.
void TfMain::CalcScheme(Scheme scheme) {
    const auto& fields = operandFields_[IndexOf(scheme)];
    std::vector<std::string> texts;
    texts.reserve(fields.size());
    for (const QLineEdit* field : fields) texts.push_back(field->text().toStdString());
    const std::vector<std::string_view> views(texts.begin(), texts.end());

    const char separator = DecimalSeparator();
    const CalcOutcome outcome = Calculate(scheme, views, separator);
    if (outcome.problem != InputProblem::None)
        ReportProblem(fields.at(static_cast<std::size_t>(outcome.operand)), outcome.problem);
    PutText(ResultField(scheme), QString::fromStdString(FormatValue(outcome.value, separator)));
}

void TfMain::ReportProblem(QLineEdit* field, InputProblem problem) {
    SetStatusText(FromView(ProblemMessage(problem)));
    FocusField(field);
    Abort();
}
