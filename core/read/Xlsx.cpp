// Office Open XML spreadsheets: the package's relationships lead to the
// workbook, its sheets and the shared strings; a sheet's cells carry their own
// addresses and types.
#include "WorkbookFormats.h"

#include <map>

namespace tarnela::read {

// Turns the status of ZipArchive::Read into an Outcome for one entry. Feeding stops in one of two
// ways. Either the XML is refused, and the stream then holds a problem, or a handler calls Stop
// with no problem because it has all it wants. Only the first becomes Damaged, with the entry's
// name put before the problem. NotZip and Damaged from the zip both land in default.
FormatResult ParseEntry(ZipArchive& zip, const std::string& name, XmlStream& stream)
{
    FormatResult result;
    // The result of Feed goes back to Read, so a false from the stream ends inflating and Read
    // reports Stopped.
    const ZipArchive::Status status = zip.Read(name, [&](const char* data, std::size_t size, bool last) {
        return stream.Feed(data, size, last);
    });
    switch (status) {
    case ZipArchive::Status::Ok: break;
    case ZipArchive::Status::Stopped:
        if (stream.Problem().empty()) break;
        result.outcome = Outcome::Damaged;
        result.detail = name + ": " + stream.Problem();
        break;
    case ZipArchive::Status::Encrypted: result.outcome = Outcome::Encrypted; break;
    case ZipArchive::Status::TooLarge: result.outcome = Outcome::TooLarge; break;
    case ZipArchive::Status::Unreadable: result.outcome = Outcome::Unreadable; break;
    default:
        result.outcome = Outcome::Damaged;
        result.detail = name + ": сжатые данные повреждены";
        break;
    }
    return result;
}

namespace {

constexpr std::string_view kRelationshipsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The folder of a part, with its trailing '/'.
std::string FolderOf(const std::string& part)
{
    // For "xl/workbook.xml" this gives "xl/"; a part at the package root, with no slash, gives an
    // empty folder.
    const std::size_t slash = part.rfind('/');
    return slash == part.npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship's target made a part name: absolute from the package root,
// or relative to the folder of the part that holds the relationship.
std::string Resolve(const std::string& folder, std::string_view target)
{
    // For example, folder "xl/worksheets/" and target "../media/a.png" join to
    // "xl/worksheets/../media/a.png", and the pieces xl, worksheets, .., media, a.png fold to
    // "xl/media/a.png". A leading '/' drops the folder instead.
    std::string path = target.starts_with('/') ? std::string(target.substr(1)) : folder + std::string(target);
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The "<=" lets the piece after the last slash, or an empty path, be handled once more; empty
    // and "." pieces, as from "a//b" or "./b", are skipped.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == path.npos) slash = path.size();
        const std::string piece = path.substr(start, slash - start);
        if (piece == "..") {
            // A ".." above the root is dropped, so the result never climbs out of the package.
            if (!parts.empty()) parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        start = slash + 1;
    }
    std::string out;
    // Rejoins the pieces with single slashes and no leading or trailing one.
    for (const std::string& piece : parts) out += (out.empty() ? "" : "/") + piece;
    return out;
}

// The .rels part for a part.
std::string RelsOf(const std::string& part)
{
    const std::string folder = FolderOf(part);
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; a root part "a.xml" gives
    // "_rels/a.xml.rels".
    return folder + "_rels/" + part.substr(folder.size()) + ".rels";
}

struct Relationship {
    std::string type, target;
};

// Collects the relationships of a .rels part by Id, each target already resolved. The folder given
// must be that of the part the .rels describes, not the folder of the .rels file itself.
class RelsHandler final : public XmlHandler {
public:
    explicit RelsHandler(std::string folder) : folder_(std::move(folder)) {}
    void Start(std::string_view name, const char** attributes) override
    {
        if (LocalName(name) != "Relationship") return;
        const char* id = Attribute(attributes, "Id");
        const char* type = Attribute(attributes, "Type");
        const char* target = Attribute(attributes, "Target");
        const char* mode = Attribute(attributes, "TargetMode");
        // Relationships missing Id, Type or Target, and those with an External target mode, are
        // left out; a repeated Id keeps the last one.
        if (!id || !type || !target || (mode && std::string_view(mode) == "External")) return;
        byId[id] = Relationship{type, Resolve(folder_, target)};
    }
    void End(std::string_view) override {}

    // Types are matched by their ending only. The map is ordered by Id as strings, so with several
    // matches the first in that order wins: "rId10" comes before "rId2". Returns empty when
    // nothing matches.
    std::string OfType(std::string_view suffix) const
    {
        for (const auto& [id, relationship] : byId)
            if (std::string_view(relationship.type).ends_with(suffix)) return relationship.target;
        return {};
    }

    std::map<std::string, Relationship> byId;

private:
    std::string folder_;
};

// Gathers the sheet elements of the workbook part in document order, each with its name and the
// relationship id that leads to its part.
class WorkbookHandler final : public XmlHandler {
public:
    void Start(std::string_view name, const char** attributes) override
    {
        if (LocalName(name) != "sheet") return;
        const char* sheetName = Attribute(attributes, "name");
        const char* id = nullptr;
        // The id is taken by local name "id" in a namespace containing "relationships", which
        // tells the relationship id apart from any other id attribute.
        for (const char** a = attributes; *a; a += 2)
            if (LocalName(a[0]) == "id" && NamespaceOf(a[0]).find("relationships") != std::string_view::npos) id = a[1];
        // A sheet lacking either attribute is left out of the list.
        if (sheetName && id) sheets.push_back({sheetName, id});
    }
    void End(std::string_view) override {}

    struct Sheet {
        std::string name, id;
    };
    std::vector<Sheet> sheets;
};

// The text of a string item: its t elements, phonetic runs (rPh) left out.
class TextCollector {
public:
    // skip_ counts open rPh elements, so text of a t inside any rPh, however nested, is not
    // collected.
    void Start(std::string_view local)
    {
        if (local == "rPh") ++skip_;
        if (local == "t" && skip_ == 0) inText_ = true;
    }
    void End(std::string_view local)
    {
        if (local == "rPh") --skip_;
        if (local == "t") inText_ = false;
    }
    void Text(std::string_view text)
    {
        // Text may arrive in several pieces for one element, hence append.
        if (inText_) this->text.append(text);
    }
    std::string text;

private:
    int skip_ = 0;
    bool inText_ = false;
};

// Reads the shared strings part into a list whose index is what an "s" cell's value refers to;
// each si item, plain or rich, becomes one string.
class SharedStringsHandler final : public XmlHandler {
public:
    void Start(std::string_view name, const char**) override
    {
        const std::string_view local = LocalName(name);
        if (local == "si") {
            inItem_ = true;
            // Each item starts from a fresh collector, so no state carries over from the item
            // before.
            collector_ = TextCollector();
        } else if (inItem_) {
            collector_.Start(local);
        }
    }
    void End(std::string_view name) override
    {
        const std::string_view local = LocalName(name);
        if (local == "si") {
            inItem_ = false;
            // Pushing at the end of every si keeps indices aligned with the items' order, even for
            // an item with no text, which adds an empty string.
            strings.push_back(std::move(collector_.text));
        } else if (inItem_) {
            collector_.End(local);
        }
    }
    void Text(std::string_view text) override
    {
        if (inItem_) collector_.Text(text);
    }
    std::vector<std::string> strings;

private:
    bool inItem_ = false;
    TextCollector collector_;
};

// "BC12" -> column 54 (0-based) and row 11; false if no address.
bool ParseAddress(std::string_view address, std::uint64_t& column, std::uint64_t& row)
{
    // Letters count in base 26 with A as 1: "BC" is 2×26+3 = 55, made 0-based 54 below. Only up to
    // four uppercase letters and up to eight row digits are read; anything more leaves i short of
    // the end, and the address fails.
    std::size_t i = 0;
    column = 0;
    while (i < address.size() && address[i] >= 'A' && address[i] <= 'Z' && i < 4)
        column = column * 26 + static_cast<std::uint64_t>(address[i++] - 'A' + 1);
    if (i == 0 || column == 0) return false;
    --column;
    row = 0;
    const std::size_t digits = i;
    while (i < address.size() && address[i] >= '0' && address[i] <= '9' && i - digits < 8)
        row = row * 10 + static_cast<std::uint64_t>(address[i++] - '0');
    // No digits or a row of 0 fails; "12" becomes row 11.
    if (i != address.size() || i == digits || row == 0) return false;
    --row;
    return true;
}

// Reads one worksheet part and hands each cell's text to SheetRows, ending each row as it closes.
// It calls MoveToRow or MoveToColumn only when the element has an r attribute. It holds the stream
// through a reference to a pointer because ReadXlsx builds the stream after the handler.
class SheetHandler final : public XmlHandler {
public:
    SheetHandler(SheetRows& rows, const std::vector<std::string>& strings, char separator, XmlStream*& stream)
        : rows_(rows), strings_(strings), separator_(separator), stream_(stream)
    {
    }

    void Start(std::string_view name, const char** attributes) override
    {
        const std::string_view local = LocalName(name);
        // Elements before sheetData are ignored.
        if (local == "sheetData") {
            inData_ = true;
        } else if (!inData_) {
            return;
        } else if (local == "row") {
            inRow_ = true;
            if (const char* r = Attribute(attributes, "r")) {
                std::uint64_t row = 0;
                const std::string_view text(r);
                // Digits build the number while it stays below 100000000. A non-digit or a longer
                // number sets all bits, and this sticks because the cap test then always fails:
                // "12" gives 12, "1x" gives all ones.
                for (const char c : text) row = c >= '0' && c <= '9' && row < 100000000 ? row * 10 + (c - '0') : ~0ull;
                // The address is 1-based and SheetRows is 0-based. A refusal from MoveToRow stops
                // the parse with a problem, which ParseEntry reports as Damaged.
                if (text.empty() || row == 0 || row == ~0ull || !rows_.MoveToRow(row - 1))
                    return Fail("строка с неверным номером " + std::string(text));
            }
        } else if (local == "c" && inRow_) {
            inCell_ = true;
            value_.clear();
            // Each cell resets its value and inline text; a cell without t is read as a number.
            inline_ = TextCollector();
            const char* t = Attribute(attributes, "t");
            type_ = t ? t : "n";
            if (const char* r = Attribute(attributes, "r")) {
                std::uint64_t column = 0, row = 0;
                // The row part of the address is only checked for validity; only the column moves
                // SheetRows.
                if (!ParseAddress(r, column, row) || !rows_.MoveToColumn(column))
                    return Fail("ячейка с неверным адресом " + std::string(r));
            }
        } else if (inCell_) {
            if (local == "v") inValue_ = true;
            else if (local == "is") inInline_ = true;
            else if (inInline_) inline_.Start(local);
        }
    }

    void End(std::string_view name) override
    {
        const std::string_view local = LocalName(name);
        if (local == "sheetData") {
            inData_ = false;
            // Stopping with no problem at the end of sheetData skips the rest of the part, and
            // ParseEntry still reports Ok.
            stream_->Stop();
        } else if (local == "row" && inRow_) {
            inRow_ = false;
            rows_.EndRow();
        } else if (local == "c" && inCell_) {
            inCell_ = false;
            // The text is handed over when the cell closes, once its v or inline string is
            // complete.
            rows_.Cell(CellText());
        } else if (local == "v") {
            inValue_ = false;
        } else if (local == "is") {
            inInline_ = false;
        } else if (inInline_) {
            inline_.End(local);
        }
        // Once SheetRows wants no more, the parse also stops with no problem.
        if (rows_.Stopped()) stream_->Stop();
    }

    void Text(std::string_view text) override
    {
        if (inValue_) value_.append(text);
        else if (inInline_) inline_.Text(text);
    }

private:
    void Fail(std::string problem) { stream_->Stop(std::move(problem)); }

    // Chooses by the cell's t. "s" indexes the shared strings, and "inlineStr" takes the collected
    // text. "str" and "e" give their raw value. "d" becomes a serial number when DateSerial
    // accepts it, and anything else goes through NumberText with the chosen separator. The moves
    // empty held strings that the next cell resets anyway.
    std::string CellText()
    {
        if (type_ == "s") {
            std::size_t index = 0;
            for (const char c : value_) {
                // Breaking once index passes the list's size keeps index from growing without
                // bound. With five strings, "3" picks strings_[3], while "123" reaches 12, breaks
                // on '3' and fails.
                if (c < '0' || c > '9' || index > strings_.size()) {
                    index = strings_.size();
                    break;
                }
                index = index * 10 + static_cast<std::size_t>(c - '0');
            }
            if (value_.empty() || index >= strings_.size()) {
                // The parse stops here; the empty text is still passed to rows_.Cell, but no later
                // event reaches the handler.
                Fail("ссылка на общую строку " + value_ + " вне списка");
                return {};
            }
            return strings_[index];
        }
        if (type_ == "inlineStr") return std::move(inline_.text);
        if (type_ == "str" || type_ == "e") return std::move(value_);
        if (type_ == "d") {
            double serial = 0;
            if (DateSerial(value_, "1899-12-30", serial)) return NumberText(serial, separator_);
            return std::move(value_);
        }
        // Numbers, and booleans as 0 and 1.
        return NumberText(value_, separator_);
    }

    SheetRows& rows_;
    const std::vector<std::string>& strings_;
    char separator_;
    XmlStream*& stream_;
    bool inData_ = false, inRow_ = false, inCell_ = false, inValue_ = false, inInline_ = false;
    std::string type_, value_;
    TextCollector inline_;
};

FormatResult Damaged(std::string detail)
{
    FormatResult result;
    result.outcome = Outcome::Damaged;
    result.detail = std::move(detail);
    return result;
}

}  // namespace

// Reads in a fixed order: package relationships, then the workbook's relationships, then the
// workbook part. Each entry read takes its size from the zip's budget, so the later Fits check
// measures what those reads left.
FormatResult ReadXlsx(ZipArchive& zip, const std::string* sheet, char decimalSeparator, const SheetRowFn& rowFn)
{
    // The package's relationships name the workbook part.
    std::string workbook = "xl/workbook.xml";
    // Without package relationships, or without an officeDocument one among them, the default path
    // stays.
    if (zip.Has("_rels/.rels")) {
        RelsHandler rels("");
        XmlStream stream(rels);
        if (FormatResult r = ParseEntry(zip, "_rels/.rels", stream); r.outcome != Outcome::Ok) return r;
        if (std::string target = rels.OfType("/officeDocument"); !target.empty()) workbook = target;
    }
    if (!zip.Has(workbook)) return Damaged("нет части " + workbook);
    // With no .rels for the workbook, byId stays empty, so any chosen sheet fails below as
    // Damaged.
    RelsHandler rels(FolderOf(workbook));
    if (zip.Has(RelsOf(workbook))) {
        XmlStream stream(rels);
        if (FormatResult r = ParseEntry(zip, RelsOf(workbook), stream); r.outcome != Outcome::Ok) return r;
    }
    WorkbookHandler book;
    {
        XmlStream stream(book);
        if (FormatResult r = ParseEntry(zip, workbook, stream); r.outcome != Outcome::Ok) return r;
    }
    FormatResult result;
    for (const auto& s : book.sheets) result.sheets.push_back(s.name);
    // With no sheet asked for, only the names are returned, with Ok.
    if (!sheet) return result;
    if (book.sheets.empty()) return Damaged(workbook + ": в книге нет листов");
    const WorkbookHandler::Sheet* chosen = &book.sheets.front();
    // For a named sheet, a duplicate name picks the last sheet of that name; a name not present
    // gives NoSheet with the list still filled.
    if (!sheet->empty()) {
        chosen = nullptr;
        for (const auto& s : book.sheets)
            if (s.name == *sheet) chosen = &s;
        if (!chosen) {
            result.outcome = Outcome::NoSheet;
            return result;
        }
    }
    const auto relationship = rels.byId.find(chosen->id);
    if (relationship == rels.byId.end() || !zip.Has(relationship->second.target))
        return Damaged("нет части листа «" + chosen->name + "»");
    const std::string& part = relationship->second.target;
    // A sharedStrings relationship whose part is missing is treated as none; "s" cells then fail
    // as out of the list.
    std::string strings = rels.OfType("/sharedStrings");
    if (!strings.empty() && !zip.Has(strings)) strings.clear();
    // Both parts are settled against the limit before either is inflated.
    if (!zip.Fits({&part, &strings})) {
        result.outcome = Outcome::TooLarge;
        return result;
    }
    SharedStringsHandler shared;
    if (!strings.empty()) {
        XmlStream stream(shared);
        if (FormatResult r = ParseEntry(zip, strings, stream); r.outcome != Outcome::Ok) return r;
    }
    SheetRows rows(rowFn, kMaxSheetBytes);
    // The handler needs the stream to stop it, and the stream needs the handler. So the handler
    // gets a pointer reference that is filled right after the stream is built and before any
    // parse.
    XmlStream* streamRef = nullptr;
    SheetHandler handler(rows, shared.strings, decimalSeparator, streamRef);
    XmlStream stream(handler);
    streamRef = &stream;
    FormatResult r = ParseEntry(zip, part, stream);
    if (r.outcome != Outcome::Ok) return r;
    // A TooLarge from SheetRows is reported even though the parse itself was Ok; the sheet names
    // are carried into the returned result.
    if (rows.TooLarge()) r.outcome = Outcome::TooLarge;
    r.sheets = std::move(result.sheets);
    return r;
}

}  // namespace tarnela::read
