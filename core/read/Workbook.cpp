#include "Workbook.h"

#include "SpreadsheetCell.h"
#include "WorkbookFormats.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tarnela {
namespace {

using read::FormatResult;
using read::Outcome;
using read::ZipArchive;

constexpr std::string_view kWayOut = ": сохраните лист как .xlsx, .ods или CSV";

std::string Quote(std::string_view text)
{
    return "«" + std::string(text) + "»";
}

// An encrypted Office file is a compound document with these streams; the
// directory's names are UTF-16.
bool HoldsEncryptedPackage(std::string_view bytes)
{
    static const std::string name = [] {
        std::string n;
        for (const char c : std::string_view("EncryptedPackage")) {
            n += c;
            n += '\0';
        }
        return n;
    }();
    return bytes.find(name) != bytes.npos;
}

// The same over a file, piece by piece (a compound document's directory may
// stand anywhere in it); as far as the limit.
bool FileHoldsEncryptedPackage(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string buffer(1 << 20, '\0');
    std::string carry;
    std::size_t total = 0;
    bool found = false;
    while (!found && total < kMaxWorkbookBytes) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        total += static_cast<std::size_t>(got);
        carry.append(buffer.data(), static_cast<std::size_t>(got));
        found = HoldsEncryptedPackage(carry);
        carry.erase(0, carry.size() > 64 ? carry.size() - 64 : 0);
    }
    ::close(fd);
    return found;
}

std::string StartOf(const WorkbookSource& source)
{
    if (!source.bytes.empty()) return std::string(source.bytes.substr(0, kWorkbookSignatureBytes));
    std::string start(kWorkbookSignatureBytes, '\0');
    const int fd = ::open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    ssize_t got;
    do got = ::read(fd, start.data(), start.size());
    while (got < 0 && errno == EINTR);
    ::close(fd);
    start.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return start;
}

enum class Kind { Xlsx, Ods, Xlsb, Numbers, OtherZip };

Kind KindOf(const ZipArchive& zip)
{
    if (zip.Has("mimetype") || zip.Has("content.xml")) {
        // The mimetype entry is what an OpenDocument file is; a text document
        // or a drawing is no workbook.
        bool spreadsheet = !zip.Has("mimetype");
        if (!spreadsheet && zip.Size("mimetype") < 200) {
            std::string mimetype;
            const_cast<ZipArchive&>(zip).Read("mimetype", [&](const char* data, std::size_t size, bool) {
                mimetype.append(data, size);
                return true;
            });
            spreadsheet = mimetype.starts_with("application/vnd.oasis.opendocument.spreadsheet");
        }
        return spreadsheet ? Kind::Ods : Kind::OtherZip;
    }
    bool workbookBin = false, workbookXml = false, numbers = false;
    for (const std::string& name : zip.Names()) {
        workbookBin = workbookBin || (name.starts_with("xl/") && name.ends_with(".bin") && name.find("workbook") != name.npos);
        workbookXml = workbookXml || name == "xl/workbook.xml" || name == "[Content_Types].xml";
        numbers = numbers || name.starts_with("Index/") || name == "Index.zip";
    }
    if (workbookBin) return Kind::Xlsb;
    if (workbookXml) return Kind::Xlsx;
    if (numbers) return Kind::Numbers;
    return Kind::OtherZip;
}

std::string SheetList(const std::vector<std::string>& sheets)
{
    std::string list;
    for (const std::string& name : sheets) list += (list.empty() ? "" : ", ") + Quote(name);
    return list;
}

// Opens the workbook, tells its format and reads it: sheet null only lists.
std::string Run(const WorkbookSource& source, const std::string* sheet, char separator, const WorkbookRowFn& row,
                std::vector<std::string>* names)
{
    const std::string start = StartOf(source);
    const std::string tooLarge = "книга больше 64 МиБ (67108864 байт) в распакованном виде";
    if (start.starts_with(kCompoundSignature)) {
        const bool encrypted =
            source.bytes.empty() ? FileHoldsEncryptedPackage(source.path) : HoldsEncryptedPackage(source.bytes);
        if (encrypted) return "книга зашифрована паролем: сохраните её без пароля";
        return "книга в старом формате Excel 97–2003 (.xls)" + std::string(kWayOut);
    }
    if (!LooksLikeWorkbook(start)) return "файл не является книгой .xlsx или .ods";
    ZipArchive zip(source.path, source.bytes, kMaxWorkbookBytes);
    switch (zip.OpenStatus()) {
    case ZipArchive::Status::Ok: break;
    case ZipArchive::Status::Unreadable: return "книга не читается";
    default: return "книга повреждена: архив zip не читается";
    }
    const Kind kind = KindOf(zip);
    switch (kind) {
    case Kind::Xlsb: return "книга в двоичном формате Excel (.xlsb)" + std::string(kWayOut);
    case Kind::Numbers: return "книга в формате Numbers (.numbers)" + std::string(kWayOut);
    case Kind::OtherZip: return "архив zip, но не книга .xlsx или .ods" + std::string(kWayOut);
    case Kind::Xlsx:
    case Kind::Ods: break;
    }
    const bool ods = kind == Kind::Ods;
    const read::SheetRowFn rows = row ? read::SheetRowFn(row) : read::SheetRowFn([](auto) { return true; });
    FormatResult result =
        ods ? read::ReadOds(zip, sheet, separator, rows) : read::ReadXlsx(zip, sheet, separator, rows);
    if (names) *names = result.sheets;
    switch (result.outcome) {
    case Outcome::Ok: return {};
    case Outcome::Encrypted: return "книга зашифрована паролем: сохраните её без пароля";
    case Outcome::TooLarge: return tooLarge;
    case Outcome::Unreadable: return "книга не читается";
    case Outcome::NoSheet: return "в книге нет листа " + Quote(*sheet) + "; листы: " + SheetList(result.sheets);
    case Outcome::Damaged: break;
    }
    return "книга повреждена: " + result.detail;
}

}  // namespace

std::string ReadWorkbookRows(const WorkbookSource& source, const SheetRequest& request, const WorkbookRowFn& row)
{
    return Run(source, &request.sheet, request.decimalSeparator, row, nullptr);
}

std::string ReadWorkbookBlock(const WorkbookSource& source, const SheetRequest& request, Block& block)
{
    block.clear();
    return ReadWorkbookRows(source, request, [&](std::span<const std::string> cells) {
        block.emplace_back(cells.begin(), cells.end());
        return true;
    });
}

std::string_view WorkbookFieldText(const std::string& cell, char decimalSeparator, std::string& scratch)
{
    // Digits, signs, exponent letters and the decimal separator, as stored
    // numbers come: CellToFieldText would give them back unchanged.
    const bool plain =
        decimalSeparator != '+' && decimalSeparator != '-' && decimalSeparator != 'e' &&
        std::all_of(cell.begin(), cell.end(), [&](char c) {
            return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'e' || c == decimalSeparator;
        });
    if (plain) return cell;
    scratch = CellToFieldText(cell, decimalSeparator, CellSource::File);
    return scratch;
}

std::string ReadWorkbookFields(const WorkbookSource& source, const SheetRequest& request, Block& block)
{
    block.clear();
    std::string scratch;
    return ReadWorkbookRows(source, request, [&](std::span<const std::string> cells) {
        std::vector<std::string>& row = block.emplace_back();
        row.reserve(cells.size());
        for (const std::string& cell : cells)
            row.emplace_back(WorkbookFieldText(cell, request.decimalSeparator, scratch));
        return true;
    });
}

std::string ListWorkbookSheets(const WorkbookSource& source, std::vector<std::string>& names)
{
    names.clear();
    return Run(source, nullptr, ',', nullptr, &names);
}

}  // namespace tarnela
