#include "uTable.h"

#include "ui_uTable.h"

#include <QAction>
#include <QClipboard>
#include <QDropEvent>
#include <QVBoxLayout>
#include <QGuiApplication>
#include <QHideEvent>
#include <QMenu>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QScreen>
#include <QToolBar>
#include <QShowEvent>
#include <QTimer>

#include <string_view>

#include "Application.h"
#include "Centring.h"
#include "ClipboardTable.h"
#include "Explain.h"
#include "FieldAdapter.h"
#include "FieldInput.h"
#include "FieldMenu.h"
#include "FocusShown.h"
#include "Fonts.h"
#include "FormatSettings.h"
#include "Functions.h"
#include "MainLayout.h"
#include "SysUtils.h"
#include "TableDocument.h"
#include "SplitTextDialog.h"
#include "TableGrid.h"
#include "uMain.h"

using namespace tarnela;
namespace ml = tarnela::mainlayout;

namespace {

// The worked calculation as a tooltip: without its last line end.
QString Tip(QString text)
{
    if (text.endsWith(u'\n')) text.chop(1);
    return text;
}

constexpr std::size_t IndexOf(Scheme scheme) { return static_cast<std::size_t>(scheme); }

QString FromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The query operands in the order of the window's fields.
constexpr std::string_view kQueries[] = {"AA", "A", "BB", "B"};

int QueryIndex(std::string_view operand)
{
    for (std::size_t i = 0; i < std::size(kQueries); ++i)
        if (kQueries[i] == operand) return static_cast<int>(i);
    return -1;
}

// The colour a field of the role has in the panels, values on white.
QRgb RoleColour(Role role) { return ml::FieldColour(role).value_or(0xFFFFFF); }

void SetBase(QLineEdit* edit, QRgb colour)
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, QColor(colour));
    palette.setColor(QPalette::Text, QColor(ml::kTextColour));
    edit->setPalette(palette);
}

// What the hint of an empty grid says for each scheme: where the nodes go,
// with a small picture of the layout (TAB-aligned).
const char* const kLayouts[] = {
    // 1-0
    "Столбец A — узлы A, столбец B — значения:\n"
    "A1\tV1\nA2\tV2\n…\t…",
    // 1-1
    "Строка 1 — пустая ячейка, затем узлы B; в каждой следующей строке — узел A, затем значения:\n"
    "\tB1\tB2\t…\nA1\tV11\tV12\t…\nA2\tV21\tV22\t…\n…",
    // 2-0
    "Строка 1 — узлы BB, каждый над первым столбцом своей группы; строка 2 — узлы B, в каждой группе те же; "
    "строка 3 — значения:\n"
    "BB1\t\t…\tBB2\t\t…\nB1\tB2\t…\tB1\tB2\t…\nV\tV\t…\tV\tV\t…",
    // 2-1
    "Как в схеме 2-0, но со столбцом узлов A слева: строки 1 и 2 начинаются с пустой ячейки, "
    "в каждой следующей строке — узел A, затем значения:\n"
    "\tBB1\t\t…\tBB2\t…\n\tB1\tB2\t…\tB1\t…\nA1\tV\tV\t…\tV\t…\nA2\tV\tV\t…\tV\t…\n…",
    // 2-2
    "Как в схеме 2-1, но с двумя столбцами слева: в столбце A — узлы AA, каждый в первой строке своей группы, "
    "в столбце B — узлы A, в каждой группе те же:\n"
    "\t\tBB1\t\t…\tBB2\t…\n\t\tB1\tB2\t…\tB1\t…\nAA1\tA1\tV\tV\t…\tV\t…\n\tA2\tV\tV\t…\tV\t…\n"
    "AA2\tA1\tV\tV\t…\tV\t…\n…",
};

// The table's name: one line, shortened with "…" to the room the toolbar
// leaves it (the whole name is its tooltip and accessible name).
class ElidedNameLabel final : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    // Never so wide that the toolbar would move it into its overflow menu;
    // its expanding policy gives it the rest of the row.
    QSize sizeHint() const override
    {
        const QSize full = QLabel::sizeHint();
        return {std::min(full.width(), fontMetrics().averageCharWidth() * 16), full.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

}  // namespace

QString TfTable::Hint(Scheme scheme)
{
    return QStringLiteral(
               "Вставьте сюда таблицу схемы %1 из электронной таблицы, начиная с ячейки A1 (Ctrl+V).\n")
               .arg(FromView(GetScheme(scheme).name)) +
           QString::fromUtf8(kLayouts[IndexOf(scheme)]) +
           QStringLiteral("\nУзлы каждого аргумента — по возрастанию или по убыванию, не меньше двух.");
}

TfTable::TfTable(TfMain* owner) : QDialog(nullptr), ui(std::make_unique<Ui::TfTable>()), owner_(owner)
{
    // The main window's font; the colours are the desktop's, so that the
    // grid's headers, the buttons and the background read on a dark desktop
    // too (the coloured fields set their own).
    setFont(FormLookFont());
    ui->setupUi(this);
    setObjectName(QStringLiteral("TfTable"));
    // A window of its own beside the main one, not kept above it (the main
    // window's panel must be reachable while it is open): minimised and
    // closed on its own, never modal.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    // Closing the main window still ends the program with this one open.
    setAttribute(Qt::WA_QuitOnClose, false);

    queryFields_ = {ui->edAA, ui->edA, ui->edBB, ui->edB};
    queryLabels_ = {ui->labAA, ui->labA, ui->labBB, ui->labB};
    fieldInput_ = new NumericFieldInput(
        [](QLineEdit* sender, char16_t& key) {
            LineEditField field(*sender);
            NumericKeyFilter(field, key, true, false, DecimalSeparator());
        },
        this);
    const QFontMetrics metrics(font());
    // Room for a single's digits; the fields keep that width however wide the window.
    const int fieldWidth = metrics.horizontalAdvance(QStringLiteral("-0,000000000")) + 12;
    for (std::size_t i = 0; i < queryFields_.size(); ++i) {
        QLineEdit* edit = queryFields_[i];
        // Scheme 2-2 has all four arguments.
        SetBase(edit,
                RoleColour(FieldRole(GetScheme(Scheme::S22), kQueries[i]).value_or(Role::InnerArgument)));
        edit->setFixedWidth(fieldWidth);
        UseFieldContextMenu(edit);
        fieldInput_->Watch(edit);
        // Installed after the key filter, seen before it: Enter presses,
        // Escape closes.
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, this, [this] { Guard([this] { Forget(); }); });
    }
    SetBase(ui->edV, ml::kResultColour);
    ui->edV->setFixedWidth(fieldWidth);
    // The result's menu: the edit commands and "Копировать расчёт" (the
    // worked calculation, its first line naming the cell picked).
    copyWorked_ = new QAction(QStringLiteral("Копировать расчёт"), this);
    copyWorked_->setObjectName(QStringLiteral("nCopyWorked"));
    // Ctrl+Shift+C anywhere in the window, as in the main window.
    copyWorked_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+C")));
    copyWorked_->setShortcutContext(Qt::WindowShortcut);
    addAction(copyWorked_);
    connect(copyWorked_, &QAction::triggered, this, [this] {
        Guard([this] {
            if (!State().worked.isEmpty()) CopyWorkedCalculation(State().worked);
        });
    });
    ui->edV->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->edV, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        Guard([&] {
            QMenu* menu = CreateFieldContextMenu(ui->edV);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->addSeparator();
            copyWorked_->setEnabled(!ui->edV->text().isEmpty() && !State().worked.isEmpty());
            menu->addAction(copyWorked_);
            // Enabled again for the shortcut, which checks for itself.
            connect(menu, &QMenu::aboutToHide, copyWorked_, [this] { copyWorked_->setEnabled(true); });
            menu->popup(ui->edV->mapToGlobal(pos));
        });
    });
    ui->labStatus->setMinimumHeight(metrics.height() + 6);
    ui->labStatus->setAccessibleName(QString());
    ui->bToPanel->setEnabled(false);

    auto* delegate = new TableCellDelegate(fieldInput_, ui->tvTable);
    ui->tvTable->setItemDelegate(delegate);
    delegate->SetTextCells([this](const QModelIndex& index) {
        const TableHeading& heading = State().heading;
        return index.row() < heading.topRow ||
               (index.row() < heading.topRow + heading.headerRows && index.column() < heading.leadingColumns);
    });
    ui->tvTable->horizontalHeader()->setDefaultSectionSize(
        metrics.horizontalAdvance(QStringLiteral("-0,0000000")) + 10);
    ui->tvTable->verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
    ui->tvTable->SetMessageSink([this](const QString& message) { SetStatusText(message); });
    ui->tvTable->SetSplitter([this](const std::string& text, Block& cells) {
        using Outcome = TableGridView::SplitOutcome;
        if (!SplitTextDialog::WantsSplitting(text, scheme_, DecimalSeparator())) return Outcome::AsItIs;
        SplitTextDialog dialog(text, scheme_, DecimalSeparator(), this);
        if (dialog.exec() != QDialog::Accepted) return Outcome::Cancelled;
        cells = dialog.Cells();
        return Outcome::Split;
    });

    for (Scheme scheme : kAllSchemes) {
        auto* sheet = new TableModel(this);
        states_[IndexOf(scheme)].sheet = sheet;
        connect(sheet, &TableModel::edited, this, [this, scheme] {
            Guard([&] {
                // Before the documents hear of it: the window's title names the table.
                UpdateHeading(scheme);
                if (scheme == scheme_) {
                    Forget();
                } else {
                    states_[IndexOf(scheme)].result.clear();
                    states_[IndexOf(scheme)].picked.clear();
                    states_[IndexOf(scheme)].worked.clear();
                }
            });
        });
    }

    connect(ui->bInterpolate, &QPushButton::clicked, this,
            [this] { Guard([this] { bInterpolateClick(); }); });
    connect(ui->bToPanel, &QPushButton::clicked, this, [this] { Guard([this] { bToPanelClick(); }); });

    // The "Файл" menu and toolbar; the tables of the last run come back
    // (read here, when the window is first made, not at the program's start).
    documents_ = new TableDocuments(*this);
    documents_->AddCommands(*ui->layWindow);
    connect(documents_, &TableDocuments::titleChanged, this,
            [this] { setWindowTitle(documents_->Title(scheme_)); });
    // A file dropped from a file manager opens.
    setAcceptDrops(true);

    // Room for a few columns of a table, within the screen at any scale.
    resize(sizeHint().expandedTo(QSize(metrics.averageCharWidth() * 90, metrics.height() * 30)));
    SetUpSolve();
    // The table's name (its title rows) in the toolbar beside the file
    // commands, where it costs the grid no height, whatever the table came
    // from: a paste, a file, the last run.
    name_ = new ElidedNameLabel(this);
    name_->setObjectName(QStringLiteral("labTableName"));
    name_->setTextFormat(Qt::PlainText);
    name_->setContentsMargins(metrics.averageCharWidth() * 2, 0, 0, 0);
    name_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    {
        QFont bold = name_->font();
        bold.setBold(true);
        name_->setFont(bold);
    }
    if (auto* tools = findChild<QToolBar*>(QStringLiteral("TableToolBar"))) {
        nameAction_ = tools->addWidget(name_);
        nameAction_->setVisible(false);
    }
    scheme_ = owner_ ? owner_->CurrentScheme() : Scheme::S22;
    // Some desktop styles draw a focused button no differently from the
    // others, or in a colour that hardly shows on a dark desktop.
    ShowKeyboardFocus(this);
    documents_->Restore();
    LoadState();
}

TfTable::~TfTable()
{
    // The sheets go before the documents would as children, and each undo
    // history says it is clean as it goes: the documents would then ask the
    // sheets already gone for the title.
    delete documents_;
    documents_ = nullptr;
}

TableGridView* TfTable::Grid() const { return ui->tvTable; }
TableModel* TfTable::Sheet(Scheme scheme) const { return states_[IndexOf(scheme)].sheet; }
QString TfTable::StatusText() const { return ui->labStatus->text(); }

QLineEdit* TfTable::Field(QStringView operand) const
{
    if (operand == u"V") return ui->edV;
    for (std::size_t i = 0; i < std::size(kQueries); ++i)
        if (operand == FromView(kQueries[i])) return queryFields_[i];
    return nullptr;
}

void TfTable::Open()
{
    if (!isVisible()) centre_ = true;
    show();
    raise();
    activateWindow();
}

void TfTable::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (centre_ && !event->spontaneous()) {
        centre_ = false;
        // Never larger than the screen it opens on, at any scale.
        if (const QScreen* s = owner_ && owner_->screen() ? owner_->screen() : screen()) {
            const QSize room = s->availableGeometry().size() * 9 / 10;
            resize(size().boundedTo(room).expandedTo(minimumSizeHint()));
        }
        // A position set by the program earlier would win over the centring
        // when the window goes on the screen (Qt syncs a moved widget's own
        // geometry to its window then).
        setAttribute(Qt::WA_Moved, false);
        CentreOver(this, [this] { return owner_ ? OuterRect(owner_) : QRect(); });
    }
}

void TfTable::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous()) centre_ = true;
}

bool TfTable::MayQuit() { return documents_->MayQuit(); }

void TfTable::dragEnterEvent(QDragEnterEvent* event)
{
    if (!TableDocuments::DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TfTable::dragMoveEvent(QDragMoveEvent* event)
{
    if (!TableDocuments::DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TfTable::dropEvent(QDropEvent* event)
{
    const QString path = TableDocuments::DroppedFile(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    // Opened once the drag has ended: the question about unsaved changes
    // must not hold the file manager's drag.
    QTimer::singleShot(0, this, [this, path] {
        Guard([&] {
            activateWindow();
            documents_->OpenDropped(path);
        });
    });
}

void TfTable::SaveState()
{
    SchemeState& state = State();
    ui->tvTable->CommitEdit();
    for (std::size_t i = 0; i < queryFields_.size(); ++i) state.queries[i] = queryFields_[i]->text();
    state.result = ui->edV->text();
    state.status = StatusText();
    state.target = target_->text();
}

void TfTable::LoadState()
{
    const SchemeState& state = State();
    const SchemeDef& def = GetScheme(scheme_);
    setWindowTitle(documents_->Title(scheme_));
    ui->tvTable->setModel(state.sheet);
    ui->tvTable->SetHint(Hint(scheme_));
    for (std::size_t i = 0; i < queryFields_.size(); ++i) {
        const bool used = OperandIndex(def, kQueries[i]) >= 0;
        queryFields_[i]->setVisible(used);
        queryLabels_[i]->setVisible(used);
        PutText(queryFields_[i], state.queries[i]);
    }
    PutText(ui->edV, state.result);
    ui->edV->setToolTip(Tip(state.worked));
    SetStatusText(state.status);
    ui->bToPanel->setEnabled(!state.picked.empty());
    ShowHeading();
    LoadSolveState();
    if (state.answerPending) {
        // The answer to the queries restored with the table, the note of the
        // restore kept in front of it.
        State().answerPending = false;
        const QString note = state.status;
        Guard([this] { bInterpolateClick(); });
        if (!note.isEmpty()) SetStatusText(note + u' ' + StatusText());
    }
}

void TfTable::UpdateHeading(Scheme scheme)
{
    SchemeState& state = states_[IndexOf(scheme)];
    state.heading = ReadTableHeading(scheme, state.sheet->UsedBlock(), DecimalSeparator());
    state.sheet->SetHeading(state.heading.titleCells, state.heading.cornerCells);
    if (scheme == scheme_) ShowHeading();
}

void TfTable::ShowHeading()
{
    const TableHeading& heading = State().heading;
    const QString title = QString::fromStdString(heading.title);
    // Its first line shown, the whole in the tooltip; read out as one line.
    name_->setText(title.section(u'\n', 0, 0));
    name_->setToolTip(title);
    name_->setAccessibleName(QString(title).replace(u'\n', QStringLiteral("; ")));
    if (nameAction_) nameAction_->setVisible(!title.isEmpty());
    // An argument the corner's label names is shown so at its query field:
    // "A (t, °C) =".
    const SchemeDef& def = GetScheme(scheme_);
    std::size_t axis = 0;
    for (std::string_view operand : def.operands) {
        const int i = QueryIndex(operand);
        if (i < 0) continue;
        const QString label = axis < heading.argumentLabels.size()
                                  ? QString::fromStdString(heading.argumentLabels[axis])
                                  : QString();
        ++axis;
        const QString name = FromView(operand);
        queryLabels_[static_cast<std::size_t>(i)]->setText(
            label.isEmpty() ? name + QStringLiteral(" =") : QStringLiteral("%1 (%2) =").arg(name, label));
        queryFields_[static_cast<std::size_t>(i)]->setAccessibleDescription(label);
    }
}

QString TfTable::TableName(Scheme scheme) const
{
    QString name =
        QString::fromStdString(states_[IndexOf(scheme)].heading.title).section(u'\n', 0, 0).trimmed();
    // Room left in a window title for the file and the scheme.
    constexpr qsizetype kRoom = 48;
    if (name.size() > kRoom) name = name.left(kRoom - 1).trimmed() + u'…';
    return name;
}

void TfTable::ShowScheme(Scheme scheme)
{
    if (scheme == scheme_) return;
    SaveState();
    // A query field that the next scheme hides hands the focus to the grid
    // first: left to Qt, it would go to the next field with its text selected.
    const SchemeDef& next = GetScheme(scheme);
    for (std::size_t i = 0; i < queryFields_.size(); ++i)
        if (queryFields_[i]->hasFocus() && OperandIndex(next, kQueries[i]) < 0)
            ui->tvTable->setFocus(Qt::OtherFocusReason);
    scheme_ = scheme;
    LoadState();
}

void TfTable::SetStatusText(const QString& text)
{
    ui->labStatus->setText(text);
    // A screen reader reads the message itself.
    ui->labStatus->setAccessibleName(text);
}

void TfTable::Forget()
{
    SchemeState& state = State();
    state.picked.clear();
    state.worked.clear();
    state.sheet->ClearMarks();
    ui->edV->setText(QString());
    ui->edV->setToolTip(QString());
    ui->bToPanel->setEnabled(false);
    ClearPlot();
}

bool TfTable::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && qobject_cast<QLineEdit*>(watched)) {
            Guard([this] { bInterpolateClick(); });
            return true;
        }
        // The key filter would eat Escape as a character: it closes the
        // window, as from anywhere else in it, unless the table holds unsaved
        // work (a slip of the finger must not put it out of sight).
        if (key == Qt::Key_Escape && qobject_cast<QLineEdit*>(watched)) {
            if (documents_->Modified(scheme_))
                SetStatusText(QStringLiteral("В таблице есть несохранённые изменения (Ctrl+S — сохранить); "
                                             "окно закрывается кнопкой заголовка."));
            else
                reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfTable::ReportInField(QLineEdit* field, const QString& message)
{
    SetStatusText(message);
    FocusField(field);
    Abort();
}

void TfTable::ReportInCell(CellRef cell, const QString& message)
{
    SetStatusText(message);
    ui->tvTable->SelectCell(cell);
    ui->tvTable->setFocus(Qt::OtherFocusReason);
    Abort();
}

void TfTable::bInterpolateClick()
{
    if (Sought() >= 0) return Solve();
    ui->tvTable->CommitEdit();
    Forget();
    const SchemeDef& def = GetScheme(scheme_);
    const char separator = DecimalSeparator();

    TableProblem problem;
    const std::optional<WholeTable> table =
        ParseWholeTable(scheme_, State().sheet->UsedBlock(), separator, problem);
    if (!table) ReportInCell(problem.cell, QString::fromStdString(problem.message));

    // The queries in the reading order.
    std::vector<std::string> texts;
    for (std::string_view operand : def.operands)
        if (const int i = QueryIndex(operand); i >= 0)
            texts.push_back(queryFields_[static_cast<std::size_t>(i)]->text().toStdString());
    const std::vector<std::string_view> queries(texts.begin(), texts.end());
    const TableAnswer answer = CalculateInTable(*table, queries, separator);

    // The cell picked, marked in the colours of the panel's fields.
    // A repeated node is marked where it stands in the picked groups; only
    // where those copies are left empty, at its first copy.
    std::vector<TableModel::Mark> marks;
    std::vector<bool> markedCopy(answer.cells.size());
    for (const auto& [operand, cell] : answer.nodeCopies)
        if (!State().sheet->Text(cell.row, cell.column).isEmpty()) {
            marks.push_back({cell, RoleColour(def.roles[static_cast<std::size_t>(operand)])});
            markedCopy[static_cast<std::size_t>(operand)] = true;
        }
    for (std::size_t i = 0; i < answer.cells.size() && i < def.operands.size(); ++i)
        if (answer.cells[i].row >= 0 && !markedCopy[i])
            marks.push_back({answer.cells[i], RoleColour(def.roles[i])});
    State().sheet->SetMarks(std::move(marks));
    // A selection (the block just pasted) would hide the marks.
    ui->tvTable->selectionModel()->clearSelection();
    State().picked = answer.texts;
    ui->bToPanel->setEnabled(!answer.texts.empty());

    if (answer.calc.problem != InputProblem::None) {
        const auto operand = static_cast<std::size_t>(answer.calc.operand);
        const QString message = QString::fromStdString(answer.message);
        if (operand < def.operands.size()) {
            if (const int i = QueryIndex(def.operands[operand]); i >= 0)
                ReportInField(queryFields_[static_cast<std::size_t>(i)], message);
            if (operand < answer.cells.size()) ReportInCell(answer.cells[operand], message);
        }
        SetStatusText(message);
        Abort();
    }
    PutText(ui->edV, QString::fromStdString(FormatValue(answer.calc.value, separator)));
    State().worked = QString::fromStdString(ExplainTableAnswer(scheme_, answer, separator));
    ui->edV->setToolTip(Tip(State().worked));
    SetStatusText(QStringLiteral("Ячейка: %1").arg(QString::fromStdString(answer.pickedCell)));
    ShowPlot(*table, State().plotAxis, texts);
}

void TfTable::bToPanelClick()
{
    const std::vector<std::string> picked = State().picked;
    if (picked.empty() || !owner_) return;
    const SchemeDef& def = GetScheme(scheme_);
    for (std::size_t i = 0; i < def.operands.size() && i < picked.size(); ++i)
        if (QLineEdit* field = owner_->Field(scheme_, FromView(def.operands[i])))
            PutText(field, QString::fromStdString(picked[i]));
    // The panel's result waits for its own press.
    if (QLineEdit* result = owner_->Field(scheme_, FromView(kResultName))) result->setText(QString());
    SetStatusText(QStringLiteral("Ячейка и запросы перенесены в панель схемы %1.").arg(FromView(def.name)));
    // The main window comes to the front to show them; Ctrl+T there brings
    // this window back.
    owner_->raise();
    owner_->activateWindow();
}
