#include "TableFiles.h"

#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include "TableText.h"
#include "TextDecoder.h"
#include "Workbook.h"

namespace tarnela {

namespace {

QString Quoted(const QString& path) { return u'«' + path + u'»'; }

// The errno of the failed call, in words; Qt's own text when we have none.
QString Reason(int error, const QFileDevice& file)
{
    const QString words = ErrnoWords(error);
    return words.isEmpty() ? file.errorString() : words;
}

std::string_view View(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

QString ErrnoWords(int error)
{
    // Our own words: the C library's texts would mix languages in one line.
    switch (error) {
    case ENOENT: return QStringLiteral("файл не найден");
    case EACCES: return QStringLiteral("нет доступа");
    case EPERM: return QStringLiteral("операция не разрешена");
    case EISDIR: return QStringLiteral("это каталог");
    case ENOTDIR: return QStringLiteral("в пути есть не каталог");
    case ENAMETOOLONG: return QStringLiteral("слишком длинное имя файла");
    case ENOSPC: return QStringLiteral("на диске нет места");
    case EDQUOT: return QStringLiteral("исчерпана дисковая квота");
    case EFBIG: return QStringLiteral("файл превысил допустимый размер");
    case EROFS: return QStringLiteral("файловая система только для чтения");
    case EIO: return QStringLiteral("ошибка ввода-вывода");
    case ENOMEM: return QStringLiteral("не хватает памяти");
    default: return QString();
    }
}

FileStamp StampOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) return {};
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

namespace {

bool StartsAsWorkbook(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray start = file.read(static_cast<qint64>(kWorkbookSignatureBytes));
    return LooksLikeWorkbook(View(start));
}

}  // namespace

bool IsWorkbookFile(const QString& path)
{
    static const QStringList kSuffixes = {QStringLiteral("xlsx"), QStringLiteral("xlsm"),
                                          QStringLiteral("ods"),  QStringLiteral("xls"),
                                          QStringLiteral("xlsb"), QStringLiteral("numbers")};
    return kSuffixes.contains(QFileInfo(path).suffix().toLower()) || StartsAsWorkbook(path);
}

QString ReadWorkbookSheets(const QString& path, QStringList& names)
{
    names.clear();
    if (!StartsAsWorkbook(path)) return QString();
    std::vector<std::string> sheets;
    const std::string problem = ListWorkbookSheets(WorkbookSource{path.toStdString(), {}}, sheets);
    if (!problem.empty())
        return QStringLiteral("Таблица %1: %2").arg(Quoted(path), QString::fromStdString(problem));
    for (const std::string& sheet : sheets) names.append(QString::fromStdString(sheet));
    return QString();
}

TableFileContents ReadTableFile(const QString& path, char decimalSeparator, const QString& sheet)
{
    TableFileContents contents;
    QFile file(path);
    errno = 0;
    if (QFileInfo(path).isDir()) {
        contents.error = QStringLiteral("Не удаётся открыть %1: это каталог").arg(Quoted(path));
        return contents;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        contents.error = QStringLiteral("Не удаётся открыть %1: %2").arg(Quoted(path), Reason(errno, file));
        return contents;
    }
    contents.stamp = StampOf(path);
    if (file.size() > kMaxTableFileBytes) {
        contents.error = QStringLiteral("Таблица %1 больше 64 МиБ").arg(Quoted(path));
        return contents;
    }
    errno = 0;
    const QByteArray bytes = file.read(kMaxTableFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        contents.error = QStringLiteral("Не удаётся прочитать %1: %2").arg(Quoted(path), Reason(errno, file));
        return contents;
    }
    if (bytes.size() > kMaxTableFileBytes) {
        contents.error = QStringLiteral("Таблица %1 больше 64 МиБ").arg(Quoted(path));
        return contents;
    }
    // A workbook as tarnela-calc reads one, from the bytes just read.
    if (LooksLikeWorkbook(View(bytes))) {
        contents.workbook = true;
        Block block;
        const std::string problem =
            ReadWorkbookFields(WorkbookSource{path.toStdString(), View(bytes)},
                               SheetRequest{sheet.toStdString(), decimalSeparator}, block);
        if (problem.empty())
            contents.cells = std::move(block);
        else
            contents.error =
                QStringLiteral("Таблица %1: %2").arg(Quoted(path), QString::fromStdString(problem));
        return contents;
    }
    // Text as the files of tarnela-calc: made UTF-8 whatever it was written in.
    std::string text;
    TextDecoder decoder;
    decoder.Decode(View(bytes), true, text);
    const TableTextFormat format = TableFormatOfName(path.toStdString(), decimalSeparator);
    std::string problem;
    contents.cells = ReadTableText(text, format, decimalSeparator, problem);
    if (!contents.cells)
        contents.error = QStringLiteral("Таблица %1: %2").arg(Quoted(path), QString::fromStdString(problem));
    return contents;
}

QString WriteTableFile(const QString& path, const Block& block, char decimalSeparator)
{
    const std::string text = WriteTableText(block, TableFormatOfName(path.toStdString(), decimalSeparator));
    QSaveFile file(path);
    auto failed = [&](int error) {
        return QStringLiteral("Таблица не сохранена в %1: %2").arg(Quoted(path), Reason(error, file));
    };
    errno = 0;
    // Unbuffered: a write that fails says so here. QSaveFile commits a file
    // whose buffered bytes failed to reach the disk (a full disk) as if they
    // had, leaving the old file replaced by an empty one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return failed(errno);
    errno = 0;
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.flush() || file.error() != QFileDevice::NoError) {
        const int error = errno;
        file.cancelWriting();
        return failed(error);
    }
    // commit() syncs to the disk and renames over the old file; on a
    // failure it removes the temporary file and leaves the old one.
    errno = 0;
    if (!file.commit()) return failed(errno);
    return QString();
}

}  // namespace tarnela
