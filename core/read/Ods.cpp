// OpenDocument spreadsheets: every sheet is a table:table in content.xml,
// with runs of equal rows and cells written once and a repeat count.
#include "WorkbookFormats.h"

#include <charconv>

namespace tarnela::read {
namespace {

// Element and attribute names arrive as the namespace URI, a '|', then the local name. These
// prefixes match that form.
constexpr std::string_view kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0|";
constexpr std::string_view kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0|";
constexpr std::string_view kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0|";

bool Is(std::string_view name, std::string_view ns, std::string_view local)
{
    // The exact-length test stops a longer local name with the same ending from matching.
    return name.size() == ns.size() + local.size() && name.starts_with(ns) && name.ends_with(local);
}

// The attributes alternate name and value, and the list ends with a null name.
const char* Attr(const char** attributes, std::string_view ns, std::string_view local)
{
    for (; *attributes; attributes += 2)
        if (Is(attributes[0], ns, local)) return attributes[1];
    return nullptr;
}

// A repeat count; a missing one is 1, a broken one 0 (refused).
std::uint64_t Repeat(const char* text)
{
    if (!text) return 1;
    std::uint64_t value = 0;
    const std::string_view view(text);
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    // Trailing text such as "3x", a minus sign or zero all give 0, which callers refuse.
    if (error != std::errc() || end != view.data() + view.size() || value == 0) return 0;
    return value;
}

// Streams content.xml and feeds the cells of one chosen sheet into SheetRows. The depth of the
// open table, row, cell and paragraph elements is recorded at Start, so End can tell which of them
// closed. Cell is called with its repeat count before EndRow closes the row.
class ContentHandler final : public XmlHandler {
public:
    // The stream is held as a reference to a pointer because the stream is built after the
    // handler. ReadOds sets it before parsing starts.
    ContentHandler(const std::string* sheet, SheetRows& rows, char separator, XmlStream*& stream)
        : sheet_(sheet), rows_(rows), separator_(separator), stream_(stream)
    {
    }

    // Names of the tables in document order. Reading stops after the chosen sheet's table closes,
    // so later names are missing unless no table matched.
    std::vector<std::string> sheets;
    bool found = false;

    void Start(std::string_view name, const char** attributes) override
    {
        ++depth_;
        // This is checked before the table test, so a null date set anywhere before a cell affects
        // how that cell's dates are read.
        if (Is(name, kTable, "null-date")) {
            if (const char* date = Attr(attributes, kTable, "date-value")) nullDate_ = date;
            return;
        }
        if (tableDepth_ == 0) {
            if (Is(name, kTable, "table")) {
                const char* tableName = Attr(attributes, kTable, "name");
                sheets.emplace_back(tableName ? tableName : "");
                tableDepth_ = depth_;
                // An empty sheet name selects the first table, and a null one selects none but
                // still collects names. found keeps a second table with the same name from being
                // read.
                reading_ = sheet_ && !found && (sheet_->empty() || sheets.back() == *sheet_);
                found = found || reading_;
            }
            return;
        }
        if (!reading_) return;
        if (cellDepth_ != 0) {
            // Only paragraphs right in the cell are its text: notes and
            // drawings in it hold paragraphs of their own.
            if (paragraphDepth_ == 0) {
                // Only a paragraph one level below the cell is taken, so nested notes are skipped.
                if (depth_ == cellDepth_ + 1 && Is(name, kText, "p")) {
                    paragraphDepth_ = depth_;
                    // Several paragraphs in one cell are joined by newlines.
                    if (paragraphs_++ > 0) text_ += '\n';
                }
            } else if (Is(name, kText, "s")) {
                const std::uint64_t count = Repeat(Attr(attributes, kText, "c"));
                // A broken count or one of 100000 or more adds a single space.
                text_.append(count > 0 && count < 100000 ? count : 1, ' ');
            } else if (Is(name, kText, "tab")) {
                text_ += '\t';
            } else if (Is(name, kText, "line-break")) {
                text_ += '\n';
            }
            return;
        }
        if (Is(name, kTable, "table-row")) {
            rowRepeat_ = Repeat(Attr(attributes, kTable, "number-rows-repeated"));
            if (rowRepeat_ == 0) return Fail("неверное число повторов строки");
            rowDepth_ = depth_;
        } else if (rowDepth_ != 0 && (Is(name, kTable, "table-cell") || Is(name, kTable, "covered-table-cell"))) {
            cellRepeat_ = Repeat(Attr(attributes, kTable, "number-columns-repeated"));
            if (cellRepeat_ == 0) return Fail("неверное число повторов ячейки");
            cellDepth_ = depth_;
            paragraphs_ = 0;
            text_.clear();
            // value_ is chosen now, while the cell's attributes are at hand. The text is only
            // complete at End.
            value_ = Value(attributes, valueIsText_);
        }
    }

    void End(std::string_view name) override
    {
        // depth is the closing element's own depth, taken before the decrement.
        const int depth = depth_--;
        if (!reading_) {
            // Outside the chosen table only the table depth is reset, so the next table is
            // recognised at Start.
            if (depth == tableDepth_) tableDepth_ = 0;
            return;
        }
        if (depth == paragraphDepth_) {
            paragraphDepth_ = 0;
        } else if (depth == cellDepth_) {
            cellDepth_ = 0;
            // A cell whose stored value was used ignores its paragraph text.
            rows_.Cell(valueIsText_ ? std::string_view(text_) : std::string_view(value_), cellRepeat_);
        } else if (depth == rowDepth_) {
            rowDepth_ = 0;
            rows_.EndRow(rowRepeat_);
        } else if (depth == tableDepth_) {
            // The sheet is read; the rest of the document is not needed.
            tableDepth_ = 0;
            reading_ = false;
            stream_->Stop();
        }
        // Stops the parse once the row consumer or the byte budget has ended reading.
        if (rows_.Stopped()) stream_->Stop();
        (void)name;
    }

    void Text(std::string_view text) override
    {
        if (reading_ && paragraphDepth_ != 0) text_.append(text);
    }

private:
    void Fail(std::string problem) { stream_->Stop("content.xml: " + std::move(problem)); }

    // The stored value of a cell, or (isText) a sign that its paragraphs are.
    std::string Value(const char** attributes, bool& isText) const
    {
        isText = false;
        const char* type = Attr(attributes, kOffice, "value-type");
        const std::string_view kind = type ? type : "";
        // Stored numbers are rewritten through NumberText, so they carry the caller's decimal
        // separator.
        if (kind == "float" || kind == "percentage" || kind == "currency") {
            if (const char* value = Attr(attributes, kOffice, "value")) return NumberText(value, separator_);
        } else if (kind == "date") {
            const char* value = Attr(attributes, kOffice, "date-value");
            double serial = 0;
            // A date becomes a count of days from the null date, plus any time as a fraction.
            if (value && DateSerial(value, nullDate_, serial)) return NumberText(serial, separator_);
        } else if (kind == "time") {
            const char* value = Attr(attributes, kOffice, "time-value");
            double days = 0;
            if (value && DurationDays(value, days)) return NumberText(days, separator_);
        } else if (kind == "boolean") {
            if (const char* value = Attr(attributes, kOffice, "boolean-value"))
                return std::string_view(value) == "true" ? "1" : "0";
        } else if (kind == "string") {
            if (const char* value = Attr(attributes, kOffice, "string-value")) return value;
        }
        // No known type, or no stored attribute for it, means the paragraph text is the cell's
        // content.
        isText = true;
        return {};
    }

    const std::string* sheet_;
    SheetRows& rows_;
    char separator_;
    XmlStream*& stream_;
    // Used when the document declares no table:null-date.
    std::string nullDate_ = "1899-12-30";
    // A depth of zero means that element is not open.
    int depth_ = 0, tableDepth_ = 0, rowDepth_ = 0, cellDepth_ = 0, paragraphDepth_ = 0;
    bool reading_ = false, valueIsText_ = false;
    std::uint64_t rowRepeat_ = 1, cellRepeat_ = 1;
    int paragraphs_ = 0;
    std::string text_, value_;
};

// Whether the manifest says content.xml is encrypted.
class ManifestHandler final : public XmlHandler {
public:
    // Namespaces are ignored here: only local names and the full-path attribute are compared.
    void Start(std::string_view name, const char** attributes) override
    {
        if (LocalName(name) == "file-entry") {
            const char* path = Attribute(attributes, "full-path");
            inContent_ = path && std::string_view(path) == "content.xml";
        } else if (LocalName(name) == "encryption-data" && inContent_) {
            encrypted = true;
        }
    }
    void End(std::string_view name) override
    {
        if (LocalName(name) == "file-entry") inContent_ = false;
    }
    bool encrypted = false;

private:
    bool inContent_ = false;
};

}  // namespace

FormatResult ReadOds(ZipArchive& zip, const std::string* sheet, char decimalSeparator, const SheetRowFn& rowFn)
{
    FormatResult result;
    const std::string manifest = "META-INF/manifest.xml", content = "content.xml";
    if (zip.Has(manifest)) {
        ManifestHandler handler;
        XmlStream stream(handler);
        // A manifest that fails to parse ends the read with that outcome.
        if (FormatResult r = ParseEntry(zip, manifest, stream); r.outcome != Outcome::Ok) return r;
        if (handler.encrypted) {
            result.outcome = Outcome::Encrypted;
            return result;
        }
    }
    if (!zip.Has(content)) {
        result.outcome = Outcome::Damaged;
        result.detail = "нет части content.xml";
        return result;
    }
    if (!zip.Fits({&content})) {
        result.outcome = Outcome::TooLarge;
        return result;
    }
    SheetRows rows(rowFn, kMaxSheetBytes);
    // Stays null until the stream exists. The handler holds a reference to this variable, not a
    // copy of it.
    XmlStream* streamRef = nullptr;
    ContentHandler handler(sheet, rows, decimalSeparator, streamRef);
    XmlStream stream(handler);
    streamRef = &stream;
    result = ParseEntry(zip, content, stream);
    // The sheet names are moved even when parsing failed, so the caller can still list the sheets.
    result.sheets = std::move(handler.sheets);
    if (result.outcome != Outcome::Ok) return result;
    if (rows.TooLarge()) result.outcome = Outcome::TooLarge;
    else if (sheet && !handler.found) result.outcome = result.sheets.empty() ? Outcome::Damaged : Outcome::NoSheet;
    // A parse failure already returned above, so Damaged here only means a book with no sheets.
    if (result.outcome == Outcome::Damaged) result.detail = "в книге нет листов";
    return result;
}

}  // namespace tarnela::read
