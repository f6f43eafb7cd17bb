/*
 * Keeps one Document record per scheme (its file, that file's stamp, whether it was restored with
 * unsaved text, the workbook sheet and whether the file is a workbook) beside the window's
 * TableModel for the same scheme. Every change of a sheet's undo clean state, and every edit, is
 * passed on as titleChanged, so the title follows tables that are not shown too. Open, Save,
 * SaveAs and SaveTo act on the shown scheme only: they commit any typing in the grid, read or
 * write the file, mark the history clean, replace the Document, push the path onto the recent list
 * and write the settings at once. MayReplace and MayQuit ask before modified tables are lost.
 * WriteSettings and Restore carry each scheme's file, stamp, unsaved text and queries between
 * runs, with the recent list kept as lines that ParseRecent and JoinRecent read and build.
 */
#include "TableDocument.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "Application.h"
#include "FormatSettings.h"
#include "TableGrid.h"
#include "TableText.h"
#include "uMain.h"
#include "uTable.h"

namespace tarnela {

namespace {

// The scheme's name as Latin-1 text; it names the settings groups, the recent lines and the titles
// alike.
QString SchemeName(Scheme scheme)
{
    const std::string_view name = GetScheme(scheme).name;
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// Wraps a name in «» for the status line, the questions and the recent menu.
QString Quoted(const QString& text) { return u'«' + text + u'»'; }

// A line of the recent files: "схема|путь", or "схема|sheet=лист|путь" for a
// workbook's sheet chosen of several.
struct RecentLine {
    // sheet stays empty for a line with no sheet mark.
    QString scheme, path, sheet;
};
const QString kSheetMark = QStringLiteral("sheet=");

// The scheme is the text before the first bar; everything after it is the rest, so a bar inside a
// path stays in the path. Example: "2-2|sheet=Data%7C1|/d/a.xlsx" gives scheme "2-2" and rest
// "sheet=Data%7C1|/d/a.xlsx"; the mark then yields sheet "Data|1" and path "/d/a.xlsx". A line
// with no bar gives an empty path.
RecentLine ParseRecent(const QString& line)
{
    RecentLine recent{line.section(u'|', 0, 0), line.section(u'|', 1), QString()};
    if (recent.path.startsWith(kSheetMark)) {
        recent.sheet =
            QUrl::fromPercentEncoding(recent.path.section(u'|', 0, 0).mid(kSheetMark.size()).toUtf8());
        recent.path = recent.path.section(u'|', 1);
    }
    return recent;
}

// The inverse of ParseRecent: percent-encoding turns any bar in the sheet's name into %7C, so the
// next bar after the mark is the one before the path.
QString JoinRecent(const QString& scheme, const QString& path, const QString& sheet)
{
    if (sheet.isEmpty()) return scheme + u'|' + path;
    return scheme + u'|' + kSheetMark + QString::fromLatin1(QUrl::toPercentEncoding(sheet)) + u'|' + path;
}

// The unsaved text kept in the settings: the grid's cells as a TSV file holds them.
QString TextOfSheet(const TableModel& sheet)
{
    // Written in the default TableTextFormat, the same one Restore passes to ReadTableText, so the
    // text reads back as the same cells.
    return QString::fromStdString(WriteTableText(sheet.UsedBlock(), TableTextFormat{}));
}

// A path asked for in Qt's file dialog, its file name field holding the focus
// so that a path can be typed at once and Enter pressed; "" when cancelled.
QString AskPath(QWidget* parent, bool save, const QString& directory, const QString& suggested)
{
    // Only the file name field of Qt's own widget dialog is looked for below; when no such field
    // is found, the focus is left where the dialog put it.
    QFileDialog dialog(parent, save ? QStringLiteral("Сохранить таблицу") : QStringLiteral("Открыть таблицу"),
                       directory);
    dialog.setObjectName(QStringLiteral("TableFileDialog"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) {
        dialog.setNameFilters({QStringLiteral("Таблицы TSV (*.tsv *.txt)"), QStringLiteral("Таблицы CSV (*.csv)"),
                               QStringLiteral("Все файлы (*)")});
        // A name typed without a suffix gets ".tsv".
        dialog.setDefaultSuffix(QStringLiteral("tsv"));
        if (!suggested.isEmpty()) dialog.selectFile(suggested);
    } else {
        dialog.setNameFilters({QStringLiteral("Таблицы (*.tsv *.txt *.csv *.xlsx *.ods)"),
                               QStringLiteral("Все файлы (*)")});
    }
    // Deferred to the first pass of the event loop that exec starts, after the dialog has been
    // shown and has set its own focus; the dialog as context drops the call if it is gone first.
    QTimer::singleShot(0, &dialog, [&dialog] {
        if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setFocus(Qt::OtherFocusReason);
    });
    if (dialog.exec() != QDialog::Accepted) return QString();
    // value(0) gives "" if the list is empty.
    return dialog.selectedFiles().value(0);
}

}  // namespace

// With a null parent the caller owns the object, as WriteSettings and Restore do through
// unique_ptr.
QSettings* TableDocuments::NewSettings(QObject* parent)
{
    // $XDG_CONFIG_HOME/tarnela/tarnela.ini
    return new QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tarnela"),
                         QStringLiteral("tarnela"), parent);
}

// Every scheme's sheet is connected, not only the shown one, so a title asked for any scheme
// reflects its latest state.
TableDocuments::TableDocuments(TfTable& window) : QObject(&window), window_(window)
{
    for (Scheme scheme : kAllSchemes) {
        TableModel* sheet = window_.Sheet(scheme);
        connect(&sheet->History(), &QUndoStack::cleanChanged, this, [this] { emit titleChanged(); });
        connect(sheet, &TableModel::edited, this, [this] { emit titleChanged(); });
    }
}

Scheme TableDocuments::Shown() const { return window_.CurrentScheme(); }

void TableDocuments::Say(const QString& text) { window_.SetStatusText(text); }

// The two bars go into the layout passed in: the menu bar as its menu bar, the toolbar at index 0,
// above everything already in it.
void TableDocuments::AddCommands(QBoxLayout& layout)
{
    auto* bar = new QMenuBar(&window_);
    bar->setObjectName(QStringLiteral("TableMenuBar"));
    QMenu* file = bar->addMenu(QStringLiteral("&Файл"));
    file->setObjectName(QStringLiteral("TableFileMenu"));
    // Shortcuts work anywhere in the table window (WindowShortcut); the icon comes from the
    // desktop theme, falling back to the style's standard one; each handler runs through Guard.
    auto add = [&](const char* name, const QString& text, const QKeySequence& key, QStyle::StandardPixmap icon,
                   const char* themeIcon, auto handler) {
        QAction* action = file->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setIcon(QIcon::fromTheme(QLatin1String(themeIcon), window_.style()->standardIcon(icon)));
        connect(action, &QAction::triggered, this, [handler] { Guard(handler); });
        return action;
    };
    QAction* open = add("nTableOpen", QStringLiteral("&Открыть…"), QKeySequence(QStringLiteral("Ctrl+O")),
                        QStyle::SP_DialogOpenButton, "document-open", [this] { OpenWithDialog(); });
    QAction* save = add("nTableSave", QStringLiteral("&Сохранить"), QKeySequence(QStringLiteral("Ctrl+S")),
                        QStyle::SP_DialogSaveButton, "document-save", [this] { Save(); });
    add("nTableSaveAs", QStringLiteral("Сохранить &как…"), QKeySequence(QStringLiteral("Ctrl+Shift+S")),
        QStyle::SP_DialogSaveButton, "document-save-as", [this] { SaveAs(); });
    file->addSeparator();
    recentMenu_ = file->addMenu(QStringLiteral("&Недавние файлы"));
    recentMenu_->setObjectName(QStringLiteral("TableRecentMenu"));
    // Refilled each time before it opens, because Open and SaveTo change recent_ after the menu
    // was built; the first fill below sets whether it starts enabled.
    connect(recentMenu_, &QMenu::aboutToShow, this, [this] { Guard([this] { FillRecentMenu(); }); });
    FillRecentMenu();
    layout.setMenuBar(bar);

    auto* tools = new QToolBar(&window_);
    tools->setObjectName(QStringLiteral("TableToolBar"));
    tools->setAccessibleName(QStringLiteral("Панель инструментов таблицы"));
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The same actions as the menu's, so the toolbar buttons share their shortcuts and handlers.
    tools->addAction(open);
    tools->addAction(save);
    layout.insertWidget(0, tools);
}

void TableDocuments::FillRecentMenu()
{
    // clear removes the actions of the previous fill, which belong to the menu.
    recentMenu_->clear();
    for (qsizetype i = 0; i < recent_.size(); ++i) {
        const RecentLine line = ParseRecent(recent_[i]);
        const QString scheme = line.scheme, path = line.path, sheet = line.sheet;
        const QString name =
            sheet.isEmpty() ? QFileInfo(path).fileName()
                            : QStringLiteral("%1, лист %2").arg(QFileInfo(path).fileName(), Quoted(sheet));
        // "&1 …" to "&8 …": the number is the item's mnemonic key.
        QAction* action =
            recentMenu_->addAction(QStringLiteral("&%1 %2 (схема %3)").arg(i + 1).arg(name, scheme));
        action->setObjectName(QStringLiteral("nRecent%1").arg(i + 1));
        action->setToolTip(path);
        action->setStatusTip(path);
        // scheme, path and sheet are copied into the handler, so a later change of recent_ does
        // not alter what this item opens.
        connect(action, &QAction::triggered, this, [this, scheme, path, sheet] {
            Guard([&] {
                const std::optional<Scheme> target = SchemeFromName(scheme.toStdString());
                // The scheme is switched first because MayReplace and Open act on Shown(); an
                // unknown scheme name leaves the shown one as it is.
                if (target && *target != Shown()) {
                    // The main window switches, and this window with it.
                    if (TfMain* owner = window_.owner_) owner->ShowScheme(*target);
                    else window_.ShowScheme(*target);
                }
                // The same sheet again, not asked.
                if (MayReplace()) Open(path, sheet);
            });
        });
    }
    recentMenu_->setEnabled(!recent_.isEmpty());
}

// For the save question: the file's name quoted, or "схемы X" for a table of no file.
QString TableDocuments::NameOf(Scheme scheme) const
{
    const QString& path = docs_[Index(scheme)].path;
    return path.isEmpty() ? QStringLiteral("схемы %1").arg(SchemeName(scheme)) : Quoted(QFileInfo(path).fileName());
}

// unsaved stays true for a table restored from kept text, so it counts as modified even with a
// clean history.
bool TableDocuments::Modified(Scheme scheme) const
{
    const Document& doc = docs_[Index(scheme)];
    TableModel* sheet = window_.Sheet(scheme);
    const bool changed = doc.unsaved || !sheet->History().isClean();
    // A table of no file that was emptied again holds nothing to keep.
    return changed && (!doc.path.isEmpty() || !sheet->IsEmpty());
}

// Example: "/d/steam-1.tsv" modified gives "steam-1.tsv* — Таблица — схема 2-2"; with no file it
// gives "*Таблица — схема 2-2".
QString TableDocuments::Title(Scheme scheme) const
{
    QString base = QStringLiteral("Таблица — схема %1").arg(SchemeName(scheme));
    // The table's own name (its title row), where it has one.
    if (const QString name = window_.TableName(scheme); !name.isEmpty())
        base = name + QStringLiteral(" — ") + base;
    const QString mark = Modified(scheme) ? QStringLiteral("*") : QString();
    const QString& path = docs_[Index(scheme)].path;
    if (path.isEmpty()) return mark + base;
    return QFileInfo(path).fileName() + mark + QStringLiteral(" — ") + base;
}

// The shown table's folder, else the folder of the newest recent file, else the home folder.
QString TableDocuments::DialogDirectory() const
{
    const QString& path = docs_[Index(Shown())].path;
    if (!path.isEmpty()) return QFileInfo(path).absolutePath();
    if (!recent_.isEmpty()) return QFileInfo(ParseRecent(recent_.front()).path).absolutePath();
    return QDir::homePath();
}

// The unsaved question comes before the file dialog, so cancelling it shows no dialog.
void TableDocuments::OpenWithDialog()
{
    if (!MayReplace()) return;
    const QString path = AskPath(&window_, false, DialogDirectory(), QString());
    if (!path.isEmpty()) Open(path);
}

// Open calls this for any file when no sheet is given; with one sheet name or none, sheet is left
// empty (the first) and no dialog appears.
bool TableDocuments::ChooseSheet(const QString& path, QString& sheet)
{
    QStringList names;
    if (const QString error = ReadWorkbookSheets(path, names); !error.isEmpty()) {
        Say(error);
        return false;
    }
    sheet.clear();
    if (names.size() <= 1) return true;
    QInputDialog dialog(&window_);
    dialog.setObjectName(QStringLiteral("SheetChooser"));
    dialog.setWindowTitle(QStringLiteral("Выбор листа"));
    dialog.setAccessibleName(QStringLiteral("Выбор листа книги"));
    dialog.setLabelText(QStringLiteral("В книге %1 несколько листов. Какой открыть?")
                            .arg(Quoted(QFileInfo(path).fileName())));
    dialog.setComboBoxItems(names);
    dialog.setComboBoxEditable(false);
    // The first sheet is preselected, so Enter opens it.
    dialog.setTextValue(names.front());
    dialog.setOkButtonText(QStringLiteral("Открыть"));
    dialog.setCancelButtonText(QStringLiteral("Отмена"));
    // The combo box is found and named so that it has an accessible name of its own.
    if (auto* list = dialog.findChild<QComboBox*>()) {
        list->setObjectName(QStringLiteral("SheetList"));
        list->setAccessibleName(QStringLiteral("Лист"));
    }
    if (dialog.exec() != QDialog::Accepted) return false;
    sheet = dialog.textValue();
    return true;
}

// Any text still being typed is committed first, so it enters the model and its history before the
// table is replaced.
bool TableDocuments::Open(const QString& path, const std::optional<QString>& sheet)
{
    const Scheme scheme = Shown();
    window_.Grid()->CommitEdit();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QString chosen = sheet.value_or(QString());
    // A sheet given, even "", skips the question; none given asks, and cancelling it or a failed
    // read returns false with the table as it was.
    if (!sheet && !ChooseSheet(absolute, chosen)) return false;
    const TableFileContents contents = ReadTableFile(absolute, DecimalSeparator(), chosen);
    if (!contents.cells) {
        Say(contents.error);
        return false;
    }
    TableModel* sheetModel = window_.Sheet(scheme);
    // Replace returns false before pushing anything, so a table too large leaves the grid
    // unchanged.
    if (!sheetModel->Replace(*contents.cells, QStringLiteral("открытие файла"))) {
        Say(QStringLiteral("Таблица %1 не помещается в сетку: в ней больше %2 строк или столбцов")
                .arg(Quoted(absolute))
                .arg(TableModel::kRows));
        return false;
    }
    // The reading is itself an undo step; marking the history clean here makes undoing it count as
    // a change.
    sheetModel->History().setClean();
    // Fields in order: path, stamp, unsaved (false), sheet and the workbook flag.
    docs_[Index(scheme)] = {absolute, contents.stamp, false, chosen, contents.workbook};
    Remember(scheme, absolute, chosen);
    // Written at once, so the recent list and this file survive even if the program ends without
    // MayQuit.
    WriteSettings();
    Say(chosen.isEmpty() ? QStringLiteral("Открыт файл %1.").arg(Quoted(absolute))
                         : QStringLiteral("Открыт лист %1 книги %2.").arg(Quoted(chosen), Quoted(absolute)));
    emit titleChanged();
    return true;
}

bool TableDocuments::Save()
{
    // A workbook is never written over with text: its table goes to a new file.
    const Document& doc = docs_[Index(Shown())];
    // A table of no file, or of a workbook, goes through SaveAs, which asks for a text file's
    // name.
    return doc.path.isEmpty() || doc.workbook ? SaveAs() : SaveTo(doc.path);
}

bool TableDocuments::SaveAs()
{
    const Scheme scheme = Shown();
    const Document& doc = docs_[Index(scheme)];
    const QString& path = doc.path;
    // The name offered: "таблица-<scheme>.tsv" for no file; a workbook's base name with ".tsv"
    // ("data.xlsx" becomes "data.tsv"); else the file's own name.
    const QString suggested = path.isEmpty() ? QStringLiteral("таблица-%1.tsv").arg(SchemeName(scheme))
                              : doc.workbook ? QFileInfo(path).completeBaseName() + QStringLiteral(".tsv")
                                             : QFileInfo(path).fileName();
    const QString chosen = AskPath(&window_, true, DialogDirectory(), suggested);
    // A cancelled dialog returns "" and so false.
    return !chosen.isEmpty() && SaveTo(chosen);
}

bool TableDocuments::SaveTo(const QString& path)
{
    const Scheme scheme = Shown();
    window_.Grid()->CommitEdit();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    TableModel* sheet = window_.Sheet(scheme);
    // A workbook's extension is refused here too, since SaveAs lets any name be typed.
    if (IsWorkbookFile(absolute)) {
        Say(QStringLiteral(
                "Таблица не сохранена в %1: это книга электронной таблицы, а таблица пишется как TSV "
                "или CSV")
                .arg(Quoted(absolute)));
        return false;
    }
    // Only UsedBlock is written: the rectangle up to the last row and widest column that hold
    // text.
    const QString error = WriteTableFile(absolute, sheet->UsedBlock(), DecimalSeparator());
    if (!error.isEmpty()) {
        Say(error);
        return false;
    }
    sheet->History().setClean();
    // The stamp is read back from the written file, so Restore can tell when it is changed outside
    // the program; the sheet and workbook flag are cleared, since the file is now text.
    docs_[Index(scheme)] = {absolute, StampOf(absolute), false, QString(), false};
    Remember(scheme, absolute, QString());
    WriteSettings();
    Say(QStringLiteral("Таблица сохранена в %1.").arg(Quoted(absolute)));
    emit titleChanged();
    return true;
}

// true for Discard or a finished save; false for Cancel, Escape (the escape button) or a save that
// failed or was cancelled.
bool TableDocuments::AskToSave(Scheme scheme)
{
    // Titled as the main window is.
    const QString title = window_.owner_ ? window_.owner_->windowTitle() : QApplication::applicationDisplayName();
    QMessageBox box(QMessageBox::Question, title,
                    QStringLiteral("Сохранить изменения в таблице %1?").arg(NameOf(scheme)), QMessageBox::NoButton,
                    &window_);
    box.setObjectName(QStringLiteral("SaveQuestion"));
    QPushButton* save = box.addButton(QStringLiteral("Сохранить"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("Не сохранять"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    save->setObjectName(QStringLiteral("bSave"));
    discard->setObjectName(QStringLiteral("bDiscard"));
    cancel->setObjectName(QStringLiteral("bCancel"));
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == discard) return true;
    if (box.clickedButton() != save) return false;
    // The table asked about is shown while it is saved.
    if (scheme != Shown()) window_.ShowScheme(scheme);
    return Save();
}

bool TableDocuments::MayReplace()
{
    window_.Grid()->CommitEdit();
    return !Modified(Shown()) || AskToSave(Shown());
}

// Asks scheme by scheme in kAllSchemes order and stops at the first refusal; the settings are
// written only when every table was let go.
bool TableDocuments::MayQuit()
{
    window_.Grid()->CommitEdit();
    for (Scheme scheme : kAllSchemes)
        if (Modified(scheme) && !AskToSave(scheme)) return false;
    WriteSettings();
    return true;
}

// Every earlier line of the same path and sheet goes, whatever its scheme; walking backwards keeps
// removeAt from shifting lines not yet seen. The new line goes first, then the list is cut to
// kRecent: with eight lines and a new path, the oldest is dropped.
void TableDocuments::Remember(Scheme scheme, const QString& path, const QString& sheet)
{
    for (qsizetype i = recent_.size() - 1; i >= 0; --i) {
        const RecentLine line = ParseRecent(recent_[i]);
        if (line.path == path && line.sheet == sheet) recent_.removeAt(i);
    }
    recent_.prepend(JoinRecent(SchemeName(scheme), path, sheet));
    while (recent_.size() > kRecent) recent_.removeLast();
}

void TableDocuments::WriteSettings()
{
    // The window's SaveState runs before its states_ are read below.
    window_.SaveState();
    std::unique_ptr<QSettings> settings(NewSettings(nullptr));
    for (Scheme scheme : kAllSchemes) {
        const Document& doc = docs_[Index(scheme)];
        const TfTable::SchemeState& state = window_.states_[Index(scheme)];
        const QString group = QStringLiteral("table-") + SchemeName(scheme);
        // The whole group is removed first, so keys of an earlier run that no longer apply, such
        // as "text" or "sheet", do not linger.
        settings->remove(group);
        settings->beginGroup(group);
        if (!doc.path.isEmpty()) {
            settings->setValue(QStringLiteral("file"), doc.path);
            settings->setValue(QStringLiteral("size"), doc.stamp.size);
            settings->setValue(QStringLiteral("modified"), doc.stamp.modified);
            if (!doc.sheet.isEmpty()) settings->setValue(QStringLiteral("sheet"), doc.sheet);
        }
        // A file's table is read from the file; only changes not in it are kept here.
        if (doc.path.isEmpty() ? !state.sheet->IsEmpty() : Modified(scheme))
            settings->setValue(QStringLiteral("text"), TextOfSheet(*state.sheet));
        QStringList queries(state.queries.begin(), state.queries.end());
        // join gives "" only when every query is empty, and then no key is written.
        if (!queries.join(QString()).isEmpty()) settings->setValue(QStringLiteral("queries"), queries);
        settings->endGroup();
    }
    settings->setValue(QStringLiteral("recent-tables"), recent_);
    // sync writes the file now rather than when the object goes.
    settings->sync();
}

void TableDocuments::Restore()
{
    std::unique_ptr<QSettings> settings(NewSettings(nullptr));
    // Cut to kRecent as in Remember, in case the file holds more.
    recent_ = settings->value(QStringLiteral("recent-tables")).toStringList();
    while (recent_.size() > kRecent) recent_.removeLast();
    const char separator = DecimalSeparator();
    for (Scheme scheme : kAllSchemes) {
        settings->beginGroup(QStringLiteral("table-") + SchemeName(scheme));
        const QString path = settings->value(QStringLiteral("file")).toString();
        const QString sheetName = settings->value(QStringLiteral("sheet")).toString();
        const QVariant text = settings->value(QStringLiteral("text"));
        // -1 stands for a missing key, and such a stamp differs from any file's real one.
        const FileStamp stamp{settings->value(QStringLiteral("size"), -1).toLongLong(),
                              settings->value(QStringLiteral("modified"), -1).toLongLong()};
        const QStringList queries = settings->value(QStringLiteral("queries")).toStringList();
        settings->endGroup();

        Document& doc = docs_[Index(scheme)];
        TfTable::SchemeState& state = window_.states_[Index(scheme)];
        TableModel* sheet = state.sheet;
        QString note;
        std::optional<Block> cells;
        // The kept text wins over the file: the file is only checked for a note and is not read
        // again.
        if (text.isValid()) {
            // Changes never saved: the text kept of them, the file named still.
            std::string problem;
            cells = ReadTableText(text.toString().toStdString(), TableTextFormat{}, separator, problem);
            if (!path.isEmpty()) {
                const FileStamp now = StampOf(path);
                if (!now.Exists())
                    note = QStringLiteral("Файл %1 больше не найден; таблица восстановлена с несохранёнными "
                                          "изменениями.")
                               .arg(Quoted(path));
                else if (now != stamp)
                    note = QStringLiteral("Файл %1 изменился с прошлого раза; таблица восстановлена с "
                                          "несохранёнными изменениями, файл не перечитан.")
                               .arg(Quoted(path));
            }
        } else if (!path.isEmpty()) {
            // A table of a file with no kept text is read from the file again, with the sheet
            // chosen last time.
            TableFileContents contents = ReadTableFile(path, separator, sheetName);
            if (contents.cells) {
                cells = std::move(contents.cells);
                // A stamp that differs from the stored one notes that the table was read from a
                // changed file.
                if (contents.stamp != stamp)
                    note = QStringLiteral("Файл %1 изменился с прошлого раза: таблица прочитана из него заново.")
                               .arg(Quoted(path));
            } else {
                note = StampOf(path).Exists()
                           ? contents.error
                           : QStringLiteral("Файл %1 больше не найден: таблица не восстановлена.").arg(Quoted(path));
            }
            // The stamp as just read; when the read fails the Document is reset below anyway.
            doc.stamp = contents.stamp;
        }
        if (cells && sheet->Replace(*cells, QStringLiteral("восстановление"))) {
            // Not a step to undo: the table as the last run left it.
            sheet->History().clear();
            doc.path = path;
            doc.unsaved = text.isValid();
            doc.sheet = sheetName;
            doc.workbook = !path.isEmpty() && IsWorkbookFile(path);
            // With no stamp read from the file (kept text), the one stored last run is kept, so
            // later runs still compare with it.
            if (!doc.stamp.Exists()) doc.stamp = stamp;
        } else {
            // Nothing could be restored: the table is treated as one of no file.
            doc = {};
        }
        // Queries missing from the settings become "".
        for (std::size_t i = 0; i < state.queries.size(); ++i) state.queries[i] = queries.value(qsizetype(i));
        state.status = note;
        // An answer is due only for a table holding cells with at least one query.
        state.answerPending = !sheet->IsEmpty() && !queries.join(QString()).isEmpty();
    }
    emit titleChanged();
}

QString TableDocuments::DroppedFile(const QMimeData* mime)
{
    // Null data or data without URLs gives "".
    if (!mime || !mime->hasUrls()) return QString();
    // Non-local URLs are skipped; the first local file wins.
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return QString();
}

// The file is opened only after the unsaved question for the shown table.
bool TableDocuments::OpenDropped(const QString& path) { return MayReplace() && Open(path); }

}  // namespace tarnela
