// The workbook reader: files as LibreOffice and Gnumeric write them, and
// zips made here to be hostile or broken in one way each.
#include "SheetRows.h"
#include "Workbook.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <minizip/zip.h>
#include <zlib.h>

namespace tarnela {
namespace {

// The fixtures directory comes from the TARNELA_FIXTURES macro, which the build must define, so
// paths do not depend on the working directory.
const std::string kFixtures = TARNELA_FIXTURES;

std::string Fixture(std::string_view name)
{
    return kFixtures + "/" + std::string(name);
}

// Reads one sheet with the given decimal separator; an empty sheet name is passed on as it is.
// With no message pointer, any problem fails the current test at once; with one, the problem is
// handed back unchecked so the caller can expect a failure. The block is returned in both cases,
// even after a problem.
Block Read(const WorkbookSource& source, std::string sheet = {}, char separator = ',', std::string* message = nullptr)
{
    Block block;
    const std::string problem = ReadWorkbookBlock(source, SheetRequest{std::move(sheet), separator}, block);
    if (message) *message = problem;
    else EXPECT_EQ(problem, "");
    return block;
}

// A source holding only a path, with the in-memory bytes left empty, so the reader opens the file
// itself.
Block ReadFile(const std::string& path, std::string sheet = {}, char separator = ',')
{
    return Read(WorkbookSource{path, {}}, std::move(sheet), separator);
}

// The message for the workbook at path (empty if it reads).
std::string Problem(const std::string& path, std::string sheet = {})
{
    // The block read here is thrown away; only the message matters to callers.
    std::string message;
    Read(WorkbookSource{path, {}}, std::move(sheet), ',', &message);
    return message;
}

// The first sheet of sheets.xlsx and sheets.ods read with ',' as separator. Rows keep their own
// lengths and are not padded. Empty rows between filled ones stay as empty vectors, and the merged
// cell leaves "" before "после".
const Block kSheets = {
    {"Имя", "Значение", "Примечание"},
    {"доля", "0,1", "две\nстроки"},
    {"треть", "0,333333333333333"},
    {"большое", "1234567,891"},
    {"малое", "-2,5e-07"},
    {"процент", "0,125"},
    {"дата", "45306"},
    {"время", "0,5"},
    {"формула", "0,3"},
    {"логика", "1"},
    {},
    {},
    {"повтор", "7"},
    {"повтор", "7"},
    {"повтор", "7"},
    {"слитая", "", "после"},
    {"x", "x", "x"},
};

TEST(WorkbookFiles, SheetsReadAsStoredInBothFormats)
{
    for (const char* name : {"sheets.xlsx", "sheets.ods"}) {
        // Both formats must give the same block, the same sheet list in stored order and the same
        // message for a missing sheet.
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFile(Fixture(name)), kSheets);
        // The decimal separator asked for, whatever the file's locale.
        const Block dot = ReadFile(Fixture(name), {}, '.');
        // The assertion stops the loop body before dot[3] could be indexed past the end of a short
        // block.
        ASSERT_GE(dot.size(), 4u);
        EXPECT_EQ(dot[1][1], "0.1");
        EXPECT_EQ(dot[3][1], "1234567.891");
        std::vector<std::string> names;
        EXPECT_EQ(ListWorkbookSheets(WorkbookSource{Fixture(name), {}}, names), "");
        EXPECT_EQ(names, (std::vector<std::string>{"Числа", "Второй"}));
        EXPECT_EQ(ReadFile(Fixture(name), "Второй"), (Block{{"a", "1,5"}}));
        // The message for a missing sheet names the request and lists every sheet in order.
        EXPECT_EQ(Problem(Fixture(name), "Третий"), "в книге нет листа «Третий»; листы: «Числа», «Второй»");
    }
}

TEST(WorkbookFiles, OneTableFromEveryLocaleAndProgramReadsTheSame)
{
    // Row 0 has an empty corner cell, so the other rows begin with their row headers. Six files
    // from two locales and three writers must all give this block.
    const Block table = {
        {"", "10", "20", "30"}, {"1", "1,5", "2,25", "3"}, {"2", "4", "5,125", "6"}, {"3", "7", "8", "-9,0001"}};
    for (const char* name : {"table_ru.xlsx", "table_ru.ods", "table_en.xlsx", "table_en.ods", "table_gnumeric.xlsx",
                             "table_gnumeric.ods"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFile(Fixture(name)), table);
        // The same bytes in memory.
        std::ifstream in(Fixture(name), std::ios::binary);
        // The whole file is read into a string and passed as the source's bytes with no path,
        // which exercises the in-memory route.
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(Read(WorkbookSource{{}, bytes}), table);
    }
}

TEST(WorkbookFiles, OldExcelIsNamedWithTheWayOut)
{
    // An old binary workbook is refused, and the message names the formats to save it in.
    EXPECT_EQ(Problem(Fixture("table_ru.xls")),
              "книга в старом формате Excel 97–2003 (.xls): сохраните лист как .xlsx, .ods или CSV");
}

TEST(WorkbookNumbers, StoredTextsComeBackAsTheNumbersTyped)
{
    const struct {
        const char* stored;
        const char* text;
    } cases[] = {
        {"0.1", "0,1"},
        {"0.10000000000000001", "0,1"},  // 17 digits of the same double
        {"0.30000000000000004", "0,30000000000000004"},
        {"1234567.8899999999", "1234567,89"},
        {"-2.5E-07", "-2,5e-07"},
        {"1E+300", "1e+300"},
        {"100", "100"},
        {"-0", "-0"},
        {" 42 ", "42"},
        {"1e999", "1e999"},  // beyond a double: left for the field to refuse
        {"abc", "abc"},
        {"", ""},
    };
    // Each stored text is rewritten with ',' as separator. Seventeen-digit texts come back as the
    // shortest digits of the same double: "0.10000000000000001" gives "0,1". Blank padding is
    // trimmed, and text that is not a number passes through unchanged.
    for (const auto& c : cases) EXPECT_EQ(read::NumberText(c.stored, ','), c.text) << c.stored;
}

// Serials count days from the null date. For 1900-03-01 from 1899-12-30: Dec 31 is 1, Jan 31 is
// 32, Feb 28 is 60, so Mar 1 is 61. 18:00 adds 0.75, and a date one day before the null date gives
// -1.
TEST(WorkbookNumbers, DatesAndTimesAsSerialDays)
{
    const struct {
        const char* date;
        const char* nullDate;
        double serial;
    } dates[] = {
        {"1899-12-30", "1899-12-30", 0},       {"1900-03-01", "1899-12-30", 61},
        {"2024-01-15", "1899-12-30", 45306},   {"2024-01-15T18:00:00", "1899-12-30", 45306.75},
        {"2024-01-15T00:00:00.5", "1899-12-30", 45306 + 0.5 / 86400},
        {"1904-01-01", "1904-01-01", 0},       {"1899-12-29", "1899-12-30", -1},
    };
    for (const auto& d : dates) {
        // Starting from -1e9 makes the test fail if the call returns true without writing a
        // serial.
        double serial = -1e9;
        EXPECT_TRUE(read::DateSerial(d.date, d.nullDate, serial)) << d.date;
        EXPECT_DOUBLE_EQ(serial, d.serial) << d.date;
    }
    // Each of these must be refused: an empty string, day-first order, month 13, and an hour cut
    // to one digit.
    for (const char* bad : {"", "15.01.2024", "2024-13-01", "2024-01-15T1"}) {
        double serial = 0;
        EXPECT_FALSE(read::DateSerial(bad, "1899-12-30", serial)) << bad;
    }
    const struct {
        const char* duration;
        double days;
    } times[] = {{"PT12H00M00S", 0.5}, {"PT36H", 1.5}, {"-PT06H", -0.25}, {"P1DT6H", 1.25}, {"PT00H00M43.2S", 0.0005}};
    for (const auto& t : times) {
        double days = 0;
        EXPECT_TRUE(read::DurationDays(t.duration, days)) << t.duration;
        EXPECT_DOUBLE_EQ(days, t.days) << t.duration;
    }
    double days = 0;
    // Clock notation is not a duration and must be refused.
    EXPECT_FALSE(read::DurationDays("12:00", days));
}

// ---- Zips made here -------------------------------------------------------

struct Entry {
    // One zip member; encrypt asks Zip to protect it with a fixed password.
    std::string name, data;
    bool encrypt = false;
};

class MadeZips : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's files.
        dir_ = std::filesystem::temp_directory_path() / ("tarnela-read-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    // Everything written during a test is deleted afterwards, whether the test passed or failed.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Written by minizip's own writer; an encrypted entry gets the
    // traditional PKWARE encryption (flag bit 0), as old zip tools write it.
    std::string Zip(const std::string& file, const std::vector<Entry>& entries)
    {
        const std::string path = (dir_ / file).string();
        zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
        EXPECT_NE(z, nullptr);
        for (const Entry& e : entries) {
            const zip_fileinfo info{};
            // The CRC is computed before writing because minizip takes it as the crcForCrypting
            // argument, which it uses for the encryption header of a password-protected entry.
            const uLong crc =
                crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
            // A negative window size gives raw deflate with no zlib header, as zip members store
            // it.
            EXPECT_EQ(zipOpenNewFileInZip3_64(z, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                              Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                              Z_DEFAULT_STRATEGY, e.encrypt ? "пароль" : nullptr, crc, 0),
                      ZIP_OK);
            EXPECT_EQ(zipWriteInFileInZip(z, e.data.data(), static_cast<unsigned>(e.data.size())), ZIP_OK);
            EXPECT_EQ(zipCloseFileInZip(z), ZIP_OK);
        }
        EXPECT_EQ(zipClose(z, nullptr), ZIP_OK);
        return path;
    }

    // Writes bytes as they are, without a zip, for inputs that are not archives or are broken
    // ones.
    std::string File(const std::string& file, const std::string& bytes)
    {
        const std::string path = (dir_ / file).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Builds the smallest package with one sheet, "Лист1". The workbook relationships always list
    // sharedStrings, with an absolute target while the worksheet target is relative, but the part
    // itself is added only when strings are given.
    std::string Xlsx(const std::string& file, const std::string& sheetData, const std::string& sharedStrings = {})
    {
        const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
        const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
        std::vector<Entry> entries = {
            {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
            {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/>"
                            "</Relationships>"},
            {"xl/workbook.xml", "<workbook " + ns + "><sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/>"
                                "</sheets></workbook>"},
            {"xl/_rels/workbook.xml.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
             "<Relationship Id=\"rId2\" Type=\"" + rel + "sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>"
             "</Relationships>"},
            {"xl/worksheets/sheet1.xml", "<worksheet " + ns + "><sheetData>" + sheetData + "</sheetData></worksheet>"},
        };
        if (!sharedStrings.empty()) entries.push_back({"xl/sharedStrings.xml", "<sst " + ns + ">" + sharedStrings + "</sst>"});
        return Zip(file, entries);
    }

    std::string Ods(const std::string& file, const std::string& tables, std::vector<Entry> more = {})
    {
        // mimetype goes in as the first member and content.xml as the last, after any extra
        // members.
        more.insert(more.begin(), {"mimetype", "application/vnd.oasis.opendocument.spreadsheet"});
        more.push_back({"content.xml",
                        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
                        "<office:spreadsheet>" + tables + "</office:spreadsheet></office:body></office:document-content>"});
        return Zip(file, more);
    }

    std::filesystem::path dir_;
};

TEST_F(MadeZips, XlsxCellsByAddressTypeAndString)
{
    // Row 1 is absent; B2 points at shared string 1. Runs are joined and the rPh phonetic text is
    // dropped. The unaddressed cells in row 3 follow A3 in order. The empty H3 and the empty cell
    // in the last row add nothing.
    const std::string path = Xlsx("cells.xlsx",
        "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>1</v></c><c r=\"D2\" t=\"inlineStr\"><is><r><t>жир</t></r><r><t>ный</t></r>"
        "</is></c></row>"
        "<row r=\"3\"><c r=\"A3\"><v>1.0000000000000001E-2</v></c><c t=\"str\"><f>A3</f><v>текст формулы</v></c>"
        "<c t=\"b\"><v>1</v></c><c t=\"e\"><v>#DIV/0!</v></c><c r=\"H3\"/></row>"
        "<row r=\"1048576\"><c r=\"XFD1048576\"/></row>",
        "<si><t>первая</t></si><si><r><t>вто</t></r><r><t>рая</t></r><rPh><t>ふりがな</t></rPh></si>");
    // Only three rows remain: empty trailing rows and cells are not kept, and the formula cell
    // yields its cached text.
    EXPECT_EQ(ReadFile(path), (Block{{}, {"", "вторая", "", "жирный"}, {"0,01", "текст формулы", "1", "#DIV/0!"}}));
}

TEST_F(MadeZips, OdsRepeatsAndATrailingMillionEmptyCellsCostNothing)
{
    // The first row repeats twice with two empty cells before 2.5. The millions of empty cells,
    // and the last cell that holds only a note, are not in the result.
    const std::string path = Ods("repeats.ods",
        "<table:table table:name=\"Л\">"
        "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell table:number-columns-repeated=\"2\"/>"
        "<table:table-cell office:value-type=\"float\" office:value=\"2.5\"/></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"1048575\">"
        "<table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>"
        "<table:table-row><table:table-cell table:number-columns-repeated=\"16384\"/>"
        "<table:table-cell><office:annotation><text:p>заметка</text:p></office:annotation></table:table-cell>"
        "</table:table-row></table:table>");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadFile(path), (Block{{"", "", "2,5"}, {"", "", "2,5"}}));
    // Not a timing test: a reader that expanded the empty cells would take
    // minutes and gigabytes, not seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(MadeZips, HostileAndBrokenWorkbooksGetTheirMessages)
{
    // 65 << 20 is 68157440 bytes of spaces, one MiB over the 67108864-byte limit named in the
    // message.
    const std::string bigText(65u << 20, ' ');
    // 5000 opening tags that are never closed, far past the 256-level limit.
    const std::string deep = [] {
        std::string x;
        for (int i = 0; i < 5000; ++i) x += "<a>";
        return x;
    }();
    // Nested entities that multiply when expanded; the reader must refuse the DOCTYPE itself
    // before any expansion.
    const std::string laughs =
        "<!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>";
    // A valid workbook whose first half becomes the cut zip below.
    const std::string real = [] {
        std::ifstream in(Fixture("table_ru.xlsx"), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }();
    const std::string compound = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(500, '\0');
    std::string encryptedPackage = compound;
    // The entry name is appended as UTF-16LE, each character followed by a zero byte, after the
    // header bytes of compound.
    for (const char c : std::string_view("EncryptedPackage")) encryptedPackage += {c, '\0'};

    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {Zip("bomb.ods", {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", bigText}}), "книга больше 64 МиБ (67108864 байт) в распакованном виде"},
        {Ods("deep.ods", deep), "книга повреждена: content.xml: XML вложен глубже 256 уровней"},
        {Zip("laughs.ods", {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                            {"content.xml", laughs + "<x>&lol3;</x>"}}),
         "книга повреждена: content.xml: в XML объявлен тип документа (DOCTYPE)"},
        {Ods("manifest.ods", "",
             {{"META-INF/manifest.xml",
               "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
               "<manifest:file-entry manifest:full-path=\"content.xml\"><manifest:encryption-data/>"
               "</manifest:file-entry></manifest:manifest>"}}),
         "книга зашифрована паролем: сохраните её без пароля"},
        {Zip("encrypted.xlsx", {{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.xml", "<workbook/>", true}}),
         "книга зашифрована паролем: сохраните её без пароля"},
        {File("office-encrypted.xlsx", encryptedPackage), "книга зашифрована паролем: сохраните её без пароля"},
        {File("old.xlsx", compound), "книга в старом формате Excel 97–2003 (.xls): сохраните лист как .xlsx, .ods или CSV"},
        {Zip("binary.xlsx", {{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.bin", "\x83\x01"}}),
         "книга в двоичном формате Excel (.xlsb): сохраните лист как .xlsx, .ods или CSV"},
        {Zip("numbers.xlsx", {{"Index/Document.iwa", "..."}, {"Metadata/Properties.plist", "..."}}),
         "книга в формате Numbers (.numbers): сохраните лист как .xlsx, .ods или CSV"},
        {Zip("text.ods", {{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", "<x/>"}}),
         "архив zip, но не книга .xlsx или .ods: сохраните лист как .xlsx, .ods или CSV"},
        {File("cut.xlsx", real.substr(0, real.size() / 2)), "книга повреждена: архив zip не читается"},
        {File("text.xlsx", "a\tb\n"), "файл не является книгой .xlsx или .ods"},
        {Ods("broken.ods", "<table:table><table:table-row>"), "книга повреждена: content.xml: XML не читается"},
        {Ods("huge-rows.ods", "<table:table><table:table-row table:number-rows-repeated=\"2000000000\">"
                              "<table:table-cell table:number-columns-repeated=\"1000\" office:value-type=\"float\" "
                              "office:value=\"1\"/></table:table-row></table:table>"),
         "книга больше 64 МиБ (67108864 байт) в распакованном виде"},
        {Ods("empty.ods", ""), "книга повреждена: в книге нет листов"},
        {Xlsx("backwards.xlsx", "<row><c r=\"C1\"><v>1</v></c><c r=\"A1\"><v>2</v></c></row>"),
         "книга повреждена: xl/worksheets/sheet1.xml: ячейка с неверным адресом A1"},
        {Xlsx("bad-string.xlsx", "<row><c t=\"s\"><v>7</v></c></row>", "<si><t>одна</t></si>"),
         "книга повреждена: xl/worksheets/sheet1.xml: ссылка на общую строку 7 вне списка"},
    };
    // Only the prefix is compared, so a message may carry more detail after the expected text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string message = Problem(c.path);
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
    }
}

// A directory that promises less than the entry inflates to: reading stops
// at the promise instead of trusting the data.
TEST_F(MadeZips, ALyingDirectoryStopsTheInflating)
{
    // The 100000 trailing spaces make content.xml inflate far past the size written into the
    // headers below.
    const std::string honest = Ods("liar.ods", "<table:table table:name=\"Л\"><table:table-row><table:table-cell "
                                               "office:value-type=\"float\" office:value=\"1\"/></table:table-row>"
                                               "</table:table>" + std::string(100000, ' '));
    std::ifstream in(honest, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // Every record naming content.xml gets a small uncompressed size.
    const std::string name = "content.xml";
    // Each occurrence of the name is checked, since it appears in both the local header and the
    // central directory.
    for (std::size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1)) {
        // In the zip format the name follows the fixed header directly: 46 bytes for a central
        // directory record and 30 for a local one. A match of the signature at that distance
        // identifies the record.
        const bool central = at >= 46 && bytes.compare(at - 46, 4, "PK\x01\x02") == 0;
        const bool local = at >= 30 && bytes.compare(at - 30, 4, "PK\x03\x04") == 0;
        // The uncompressed size sits at offset 24 in a central record and at offset 22 in a local
        // one. Any other occurrence of the name is skipped.
        const std::size_t field = central ? at - 46 + 24 : local ? at - 30 + 22 : std::string::npos;
        // The four little-endian bytes give 256, far less than the real size of content.xml.
        if (field != std::string::npos) bytes.replace(field, 4, std::string("\x00\x01\x00\x00", 4));
    }
    std::string message;
    // The patched bytes are read from memory, since the file on disk was never changed.
    Read(WorkbookSource{{}, bytes}, {}, ',', &message);
    // Only the start of the message is checked, so the detail after the entry name may vary.
    EXPECT_TRUE(message.starts_with("книга повреждена: content.xml")) << message;
}

}  // namespace
}  // namespace tarnela
