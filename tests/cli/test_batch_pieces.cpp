// The batch in memory, its input handed over in pieces of every size: short
// reads split records, quotes, CRLF and BOM anywhere, and the output must not
// change. A pipe cannot be made to split input at chosen bytes; this can.
#include "Batch.h"
#include "ByteIo.h"
#include "Records.h"
#include "Schemes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace {

using namespace tarnela;
using namespace tarnela::cli;

std::string RunInMemory(const BatchOptions& options, const std::string& input, size_t piece)
{
    MemorySource source(input, piece);
    StringSink output, messages;
    const BatchResult result = RunBatch(options, source, output, messages);
    EXPECT_EQ(result.end, BatchEnd::Done) << messages.text;
    EXPECT_EQ(messages.text, "");
    return output.text;
}

struct Case {
    const char* name;
    bool csv;
    std::string input;
    size_t rows;
};

TEST(BatchPieces, OutputDoesNotDependOnHowTheInputArrives)
{
    const std::string row = "1;2;10;20;1,5";
    const Case cases[] = {
        {"tsv", false,
         "\xEF\xBB\xBF"
         "A1_1\tA1_2\tV1\tV2\tA\r\n1\t2\t10\t20\t1,5\r\n\n1\t2\t1E39\t20\t1\n"
         "1\t2\t10\t20\t1,5\t\t\t\n1\t2\t10\t20\t1,5\tx\n1\t2\t10\t20\t1,5",
         6},
        {"csv", true,
         "\xEF\xBB\xBF\"A1_1\";A1_2;V1;V2;A\r\n" + row +
             "\r\n\"1\";\"2\";\"1\"\"0\";20;\"1\n,5\"\n"
             "1;2;10;20;\"a;b\r\n\"\n\"\";\"\";;;\n1;ab\"c;10;20;1,5\n1;2;10;\"20\"x;1\r\n"
             "1;2;10;20;1,5;;;\n" +
             row + "\n1;2;10;20;\"1,5",
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchOptions options;
        options.scheme = Scheme::S10;
        options.decimalSeparator = ',';
        options.csv = c.csv;
        options.delimiter = ';';
        options.workers = 2;
        const std::string whole = RunInMemory(options, c.input, c.input.size());
        size_t lines = 0;
        for (char ch : whole) lines += ch == '\n';
        ASSERT_EQ(lines, c.rows + 1 + (c.csv ? 2 : 0)) << whole;  // CSV echoes two cells with line ends
        for (size_t piece : {1, 2, 3, 5, 7, 16, 17, 64}) {
            SCOPED_TRACE(piece);
            EXPECT_EQ(RunInMemory(options, c.input, piece), whole);
        }
    }
}

// Records longer than a chunk, and around the 1 MiB limit, read in pieces.
TEST(BatchPieces, LongRecordsInPieces)
{
    const std::string padded = std::string(300'000, ' ') + "1,5";
    std::string input = "A\tA1_1\tA1_2\tV1\tV2\n";
    input += padded + "\t1\t2\t10\t20\n";
    input += std::string((1 << 20) - 1, 'x') + "\n";  // exactly at the limit: read
    input += std::string(1 << 20, 'x') + "\n";        // one byte more: skipped
    input += "1,5\t1\t2\t10\t20\n";
    BatchOptions options;
    options.decimalSeparator = ',';
    for (size_t piece : {4096, 65536, 1 << 20}) {
        SCOPED_TRACE(piece);
        const std::string out = RunInMemory(options, input, piece);
        const std::string header = "A\tA1_1\tA1_2\tV1\tV2\tV\tСообщение\tОперанд\n";
        const std::string expected =
            header + padded + "\t1\t2\t10\t20\t15\t\t\n" + std::string((1 << 20) - 1, 'x') + "\t\t\t\t\t\t" +
            std::string(ProblemMessage(InputProblem::Empty)) + "\tA1_1\n" + "\t\t\t\t\t\t" +
            OverlongRecordText() + " пропущена.\t\n" + "1,5\t1\t2\t10\t20\t15\t\t\n";
        EXPECT_TRUE(out == expected) << out.substr(out.size() - 300);
    }
}

// A source that fails once its bytes are handed out, as a disk or a socket
// does after some data has arrived.
class FailingSource final : public ByteSource {
public:
    FailingSource(std::string_view data, size_t piece) : data_(data, piece) {}
    std::ptrdiff_t Read(char* data, size_t size) override
    {
        const std::ptrdiff_t n = data_.Read(data, size);
        return n > 0 ? n : -EIO;
    }

private:
    MemorySource data_;
};

// A read error ends the batch with a message; the rows read whole before it
// are answered, and a line it cut off is not: "1,5" cut to "1," would be a
// believable wrong row.
TEST(BatchPieces, ReadErrorAnswersOnlyWholeLines)
{
    const std::string tsvHeader = "A1_1\tA1_2\tV1\tV2\tA\n";
    const std::string tsvRows = "1\t2\t10\t20\t1,5\n1\t2\t10\t20\t1,25\n";
    const std::string csvHeader = "A1_1;A1_2;V1;V2;A\n";
    const std::string csvRows = "1;2;10;20;\"1,5\"\n1;2;10;20;1,25\n";
    struct ErrorCase {
        const char* name;
        bool csv;
        std::string whole;  // the input up to its last line end before the error
        std::string cut;    // what arrives after it
        size_t rows;        // rows answered
    };
    const ErrorCase cases[] = {
        {"tsv, a number cut", false, tsvHeader + tsvRows, "1\t2\t10\t20\t1,", 2},
        {"tsv, a row cut before its last cell", false, tsvHeader + tsvRows, "1\t2\t10\t20", 2},
        {"tsv, at a line end", false, tsvHeader + tsvRows, "", 2},
        {"csv, a quoted number cut", true, csvHeader + csvRows, "1;2;10;20;\"1,", 2},
        {"csv, a quoted cell cut after its line end", true, csvHeader + csvRows, "1;2;10;20;\"1\n,", 2},
        {"header cut", false, "", "A1_1\tA1_2\tV1", 0},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        BatchOptions options;
        options.csv = c.csv;
        options.delimiter = ';';
        options.workers = 2;
        const std::string input = c.whole + c.cut;
        std::string expected;
        if (!c.whole.empty()) {
            expected = RunInMemory(options, c.whole, c.whole.size());
            ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), c.rows + 1) << expected;
        }
        for (size_t piece : {size_t{1}, size_t{5}, input.size()}) {
            SCOPED_TRACE(piece);
            FailingSource source(input, piece);
            StringSink output, messages;
            const BatchResult result = RunBatch(options, source, output, messages);
            EXPECT_EQ(result.end, BatchEnd::Unusable);
            EXPECT_EQ(messages.text, "tarnela-calc: не удаётся прочитать «stdin»: ошибка ввода-вывода\n");
            EXPECT_EQ(output.text, expected);
        }
    }
}

}  // namespace
