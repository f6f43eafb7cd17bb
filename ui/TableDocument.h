// The table window's tables as documents: each scheme's table may come from a
// file and go back to one, shows whether it holds unsaved changes, and is
// kept between runs of the program (its file, or the unsaved text) in the
// user's settings. The "Файл" menu and toolbar, the recent files and the
// files dropped onto the window.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

#include "Schemes.h"
#include "TableFiles.h"

class QAction;
class QBoxLayout;
class QMenu;
class QMimeData;
class QSettings;
class TfTable;

namespace tarnela {

class TableDocuments final : public QObject {
    Q_OBJECT
public:
    explicit TableDocuments(TfTable& window);

    // The menu bar and toolbar, put at the top of the window's layout.
    void AddCommands(QBoxLayout& layout);

    // "steam-1.tsv — Таблица — схема 2-2" (the table's name from its title row
    // before "Таблица" when it has one), with '*' after the name (before
    // the title without one) while the table holds unsaved changes.
    QString Title(Scheme scheme) const;
    bool Modified(Scheme scheme) const;
    QString FilePath(Scheme scheme) const { return docs_[Index(scheme)].path; }

    // Reads the file into the shown scheme's table; false (the reason in the
    // status line) when it could not, the table left as it was. A workbook
    // of several sheets asks which (ChooseSheet) unless sheet is given ("":
    // the first).
    bool Open(const QString& path, const std::optional<QString>& sheet = std::nullopt);
    // The sheet of the shown scheme's workbook ("" for none, or its first).
    QString Sheet(Scheme scheme) const { return docs_[Index(scheme)].sheet; }
    // Writes the shown table to its file, or to a new one.
    bool Save();
    bool SaveAs();
    bool SaveTo(const QString& path);
    // The dialogs; each returns when it is closed.
    void OpenWithDialog();

    // Asks "Сохранить изменения в таблице …?" for each scheme's table with
    // unsaved changes; false when the user cancels (or a save failed).
    bool MayQuit();
    // Before the shown table is replaced: the same question for it alone.
    bool MayReplace();

    // The tables of the last run, read back (when the window is first made),
    // and everything written for the next one.
    void Restore();
    void WriteSettings();

    // A drop of local files (text/uri-list): the first one, "" for none.
    static QString DroppedFile(const QMimeData* mime);
    // Opens it after asking about unsaved changes.
    bool OpenDropped(const QString& path);

    // "схема|путь" lines, newest first, at most kRecent; a workbook's sheet
    // chosen of several as "схема|sheet=лист|путь" (the sheet's name
    // percent-encoded: a path is absolute, so never starts so).
    QStringList RecentFiles() const { return recent_; }
    static constexpr int kRecent = 8;

    // The user's settings of the program.
    static QSettings* NewSettings(QObject* parent);

signals:
    void titleChanged();

private:
    struct Document {
        QString path;     // the file the table came from or went to ("" for none)
        FileStamp stamp;  // that file as last read or written
        bool unsaved = false;  // restored with changes never saved
        QString sheet;         // the workbook's sheet chosen ("" for the first)
        bool workbook = false;  // path is a workbook: saved only under another name
    };
    // The sheet to read of a workbook: the only one, or the one the user
    // picks; false when cancelled or the workbook cannot be read.
    bool ChooseSheet(const QString& path, QString& sheet);
    static std::size_t Index(Scheme scheme) { return static_cast<std::size_t>(scheme); }
    Scheme Shown() const;
    QString NameOf(Scheme scheme) const;
    // Asks about one table: true to go on (saved, or not wanted).
    bool AskToSave(Scheme scheme);
    void Remember(Scheme scheme, const QString& path, const QString& sheet);
    void FillRecentMenu();
    void Say(const QString& text);
    QString DialogDirectory() const;

    TfTable& window_;
    std::array<Document, kAllSchemes.size()> docs_;
    QStringList recent_;
    QMenu* recentMenu_ = nullptr;
};

}  // namespace tarnela
