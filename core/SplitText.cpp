/*
 * Turns pasted text that has no TABs into rows of cells, either by splitting each line on runs of
 * spaces or by laying out one cell per line by rows or by columns, and reads such text as a whole
 * table. Lines breaks the text, SplitOnSpaces and Trimmed take each line apart, SplitSpaced or
 * SplitLines build the block, and SplitText chooses between them by mode. ProposeSplit tries
 * layouts until ParseWholeTable accepts the field texts of one. ReadSpacedTable refuses words
 * among the rows, then splits on spaces, runs CheckSpacedHeader, and parses. Every function here
 * is free of shared state.
 */
#include "SplitText.h"

#include <algorithm>

#include "Convert.h"
#include "SpreadsheetCell.h"
#include "WholeTable.h"

namespace tarnela {
namespace {

// The most columns ProposeSplit tries for one cell per line; the loop's bound is also capped by
// the count of numbers plus one.
constexpr int kMaxSplitColumns = 64;

// The length of a space at p (ASCII space, TAB, a form feed or vertical tab,
// U+00A0, U+202F in UTF-8), 0 for none. Text extractors end each page with a
// form feed, on a line of its own or before the next page's first line.
std::size_t SpaceAt(std::string_view s, std::size_t p)
{
    if (s[p] == ' ' || s[p] == '\t' || s[p] == '\f' || s[p] == '\v') return 1;
    // substr is shortened at the end of the line, so a sequence cut off by the line's end compares
    // unequal and is taken for no space.
    if (s.substr(p, 2) == "\xC2\xA0") return 2;
    if (s.substr(p, 3) == "\xE2\x80\xAF") return 3;
    return 0;
}

std::vector<std::string_view> Lines(std::string_view text)
{
    // The UTF-8 byte order mark is removed so that it does not stick to the first field of the
    // first line.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // The loop goes one past the last character so that a last line with no line end is still
    // pushed: "a\nb" gives "a" and "b", "a\n" gives "a" and "", and empty text gives one empty
    // line.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            // A CR LF pair ends one line, not two; a lone CR or a lone LF ends a line by itself.
            if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    return lines;
}

std::string Trimmed(std::string_view line)
{
    // Earlier positions hold only spaces and a field holds none, so find lands on the first field
    // and rfind on the last; spacing inside the line stays as it was, and a line of spaces alone
    // gives "".
    std::vector<std::string> fields = SplitOnSpaces(line);
    if (fields.empty()) return {};
    // The line as it stood between its first and last field.
    const std::size_t from = line.find(fields.front());
    const std::size_t to = line.rfind(fields.back()) + fields.back().size();
    return std::string(line.substr(from, to - from));
}

SplitResult SplitSpaced(std::string_view text, char separator)
{
    SplitResult result;
    // 1-based line numbers, counted the way Lines splits, so that the short-row message can name
    // each line.
    std::vector<int> lineOf;  // the line each row came from, 1-based
    // The last line dropped above the rows: its number, fields and place in dropped.
    int droppedLine = 0;
    std::size_t droppedAt = 0;
    std::vector<std::string> droppedFields;
    int number = 0;
    for (std::string_view line : Lines(text)) {
        ++number;
        std::vector<std::string> fields = SplitOnSpaces(line);
        if (fields.empty()) continue;
        // A line is a row only when each of its fields is a number; "Page 1" is dropped whole.
        const bool numbers = std::all_of(fields.begin(), fields.end(),
                                         [&](const std::string& f) { return IsNumberCell(f, separator); });
        if (!numbers) {
            result.dropped.push_back(Trimmed(line));
            // Only lines above the first row are remembered, so droppedLine ends up as the last
            // dropped line above the table.
            if (result.block.empty()) {
                droppedLine = number;
                droppedAt = result.dropped.size() - 1;
                droppedFields = std::move(fields);
            }
            continue;
        }
        result.block.push_back(std::move(fields));
        lineOf.push_back(number);
    }
    if (result.block.empty()) return result;
    // The widest row is the table's width: a row short of it has lost a cell
    // or had two glued, and only the header row's corner is known to be lost.
    std::size_t width = 0;
    for (const auto& row : result.block) width = std::max(width, row.size());
    // A first row one field short of the widest gets an empty corner: a header "0 5 10" over rows
    // "20 1 2 3" becomes "", "0", "5", "10".
    if (result.block.size() > 1 && result.block[0].size() + 1 == width) {
        result.block[0].insert(result.block[0].begin(), std::string());
    } else if (droppedLine == lineOf[0] - 1 && result.block[0].size() == width) {
        // The line just above the rows may be the header row with a label in
        // its corner ("t, °C   0,1   5 …", as a spreadsheet's PDF lays it out):
        // words, then exactly the numbers a header row lacks.
        std::size_t label = droppedFields.size();
        while (label > 0 && IsNumberCell(droppedFields[label - 1], separator)) --label;
        // A label needs at least one word and at least one number. For "t °C 0 5" over rows of
        // width 3, label is 2 and 4 − 2 + 1 = 3, so the header becomes "t °C", "0", "5".
        if (label > 0 && label < droppedFields.size() && droppedFields.size() - label + 1 == width) {
            std::string corner;
            for (std::size_t i = 0; i < label; ++i) corner += (i ? " " : "") + droppedFields[i];
            std::vector<std::string> header{std::move(corner)};
            header.insert(header.end(), droppedFields.begin() + std::ptrdiff_t(label), droppedFields.end());
            result.block.insert(result.block.begin(), std::move(header));
            // lineOf stays parallel to block. droppedAt still points at that line, because later
            // drops were only appended after it.
            lineOf.insert(lineOf.begin(), droppedLine);
            result.dropped.erase(result.dropped.begin() + std::ptrdiff_t(droppedAt));
        }
    }
    std::string shortRows;
    // Checking starts at row 1, so the header row's own length is not checked here.
    for (std::size_t r = 1; r < result.block.size(); ++r)
        if (result.block[r].size() != width) {
            if (!shortRows.empty()) shortRows += ", ";
            shortRows += std::to_string(lineOf[r]);
        }
    // The block and the dropped lines are returned along with the problem; callers look at problem
    // first.
    if (!shortRows.empty())
        result.problem = "В строках текста " + shortRows + " не столько чисел, сколько в остальных (" +
                         std::to_string(width) +
                         "): узел строки мог слиться с первым значением, как бывает в PDF из таблицы "
                         "текстового редактора. Такой текст не разделить без догадок — скопируйте "
                         "таблицу из исходного документа.";
    return result;
}

SplitResult SplitLines(std::string_view text, const SplitLayout& layout, char separator)
{
    SplitResult result;
    std::vector<std::string> cells;
    for (std::string_view line : Lines(text)) {
        std::string cell = Trimmed(line);
        if (cell.empty()) continue;
        if (IsNumberCell(cell, separator))
            cells.push_back(std::move(cell));
        else
            result.dropped.push_back(std::move(cell));
    }
    // A columns value of 0 or less is taken as 1, so the stepping and the division below stay
    // defined.
    const std::size_t columns = std::max(1, layout.columns);
    // The missing corner is put in as an empty cell ahead of the numbers and is counted in the
    // tiling.
    if (layout.cornerless) cells.insert(cells.begin(), std::string());
    if (layout.mode == SplitMode::ByRows) {
        for (std::size_t i = 0; i < cells.size(); i += columns)
            result.block.emplace_back(cells.begin() + i, cells.begin() + std::min(cells.size(), i + columns));
    } else {
        // Column after column, each of as many cells as the table has rows.
        const std::size_t rows = (cells.size() + columns - 1) / columns;
        result.block.assign(rows, {});
        for (std::size_t i = 0; i < cells.size(); ++i) result.block[i % rows].push_back(cells[i]);
    }
    // The count given in the message leaves out the inserted corner, so it is the count of numbers
    // found in the text.
    if (!cells.empty() && cells.size() % columns != 0)
        result.problem = "Чисел (" + std::to_string(cells.size() - (layout.cornerless ? 1 : 0)) +
                         ") не хватает на целое число строк по " + std::to_string(columns) + " ячеек.";
    return result;
}

}  // namespace

std::vector<std::string> SplitOnSpaces(std::string_view line)
{
    std::vector<std::string> fields;
    // start == npos means no field is open; a space of several bytes is skipped by its full
    // length.
    std::size_t p = 0, start = std::string_view::npos;
    while (p < line.size()) {
        const std::size_t space = SpaceAt(line, p);
        if (space) {
            if (start != std::string_view::npos) fields.emplace_back(line.substr(start, p - start));
            start = std::string_view::npos;
            p += space;
        } else {
            if (start == std::string_view::npos) start = p;
            ++p;
        }
    }
    if (start != std::string_view::npos) fields.emplace_back(line.substr(start));
    return fields;
}

bool IsNumberCell(std::string_view cell, char decimalSeparator)
{
    long double value;
    // The parsed value is thrown away; only whether the text parses matters.
    return TryStrToFloat(CellToFieldText(cell, decimalSeparator, CellSource::Clipboard), value,
                         decimalSeparator);
}

bool HasSpacedRows(std::string_view text, char decimalSeparator)
{
    for (std::string_view line : Lines(text)) {
        const std::vector<std::string> fields = SplitOnSpaces(line);
        // A line of a single number is what the one-cell-per-line shape holds, so only lines of
        // two or more numbers count.
        if (fields.size() > 1 && std::all_of(fields.begin(), fields.end(), [&](const std::string& f) {
                return IsNumberCell(f, decimalSeparator);
            }))
            return true;
    }
    return false;
}

SplitResult SplitText(std::string_view text, const SplitLayout& layout, char decimalSeparator)
{
    return layout.mode == SplitMode::Spaces ? SplitSpaced(text, decimalSeparator)
                                            : SplitLines(text, layout, decimalSeparator);
}

void CheckSpacedHeader(SplitResult& split, Scheme scheme, char decimalSeparator)
{
    // The check is skipped when the split already has a problem, has fewer than two rows, or has a
    // first row of one cell.
    if (!split.problem.empty() || split.block.size() < 2 || split.block[0].size() < 2) return;
    if (scheme != Scheme::S11 && scheme != Scheme::S21 && scheme != Scheme::S22) return;
    const std::size_t width = split.block[0].size();
    // An empty or worded corner is a header row's.
    if (split.block[0][0].empty() || !IsNumberCell(split.block[0][0], decimalSeparator)) return;
    // When any row differs in length, the first row's length tells nothing, so there is nothing to
    // flag.
    if (!std::all_of(split.block.begin(), split.block.end(),
                     [&](const auto& row) { return row.size() == width; }))
        return;
    const std::string_view name = GetScheme(scheme).name;
    split.problem = "Первая строка чисел не короче остальных (" + std::to_string(width) +
                    "), а таблица схемы " + std::string(name) +
                    " начинается со строки заголовка с пустым углом: узел каждой строки мог слиться с "
                    "первым значением, как бывает в PDF из таблицы текстового редактора, или строки "
                    "заголовка нет. Такой текст не разделить без догадок — скопируйте таблицу из "
                    "исходного документа.";
}

Block SplitCellsAsFieldTexts(const Block& block, char decimalSeparator)
{
    Block cells = block;
    for (auto& row : cells)
        for (auto& cell : row) cell = CellToFieldText(cell, decimalSeparator, CellSource::Clipboard);
    return cells;
}

std::optional<WholeTable> ReadSpacedTable(std::string_view text, Scheme scheme, char decimalSeparator,
                                          std::string& problem)
{
    // Where the rows of numbers begin and end, by line.
    const std::vector<std::string_view> lines = Lines(text);
    // Uses the same test as SplitSpaced, so first and last mark the first and last lines that
    // SplitSpaced keeps as rows.
    std::vector<bool> numbers(lines.size());
    std::size_t first = lines.size(), last = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> fields = SplitOnSpaces(lines[i]);
        numbers[i] = !fields.empty() && std::all_of(fields.begin(), fields.end(), [&](const std::string& f) {
            return IsNumberCell(f, decimalSeparator);
        });
        if (numbers[i]) first = std::min(first, i), last = i;
    }
    // A nonblank line that is not all numbers, lying between the first and last rows, is refused
    // and named by its 1-based line.
    for (std::size_t i = first; i < last; ++i)
        if (!numbers[i] && !SplitOnSpaces(lines[i]).empty()) {
            problem = "в строке " + std::to_string(i + 1) + " текста не только числа: «" + Trimmed(lines[i]) + "»";
            return std::nullopt;
        }
    // In Spaces mode the columns and cornerless of the layout are not used.
    SplitResult split = SplitText(text, {SplitMode::Spaces, 2, false}, decimalSeparator);
    CheckSpacedHeader(split, scheme, decimalSeparator);
    if (!split.problem.empty()) {
        problem = split.problem;
        return std::nullopt;
    }
    TableProblem tableProblem;
    std::optional<WholeTable> table =
        ParseWholeTable(scheme, SplitCellsAsFieldTexts(split.block, decimalSeparator), decimalSeparator, tableProblem);
    // problem is written only on failure; on success it is left as it was.
    if (!table) problem = tableProblem.message;
    return table;
}

std::optional<SplitProposal> ProposeSplit(std::string_view text, Scheme scheme, char decimalSeparator)
{
    auto reads = [&](const SplitLayout& layout) {
        const SplitResult split = SplitText(text, layout, decimalSeparator);
        // A layout counts only if the split has no problem, gives cells, and parses as a table of
        // the scheme.
        if (!split.problem.empty() || split.block.empty()) return false;
        TableProblem problem;
        return ParseWholeTable(scheme, SplitCellsAsFieldTexts(split.block, decimalSeparator),
                               decimalSeparator, problem)
            .has_value();
    };
    // When some line has several numbers, only the spaced layout is tried, and no per-line layout
    // is tried as a fallback.
    if (HasSpacedRows(text, decimalSeparator)) {
        const SplitLayout spaces{SplitMode::Spaces, 2, false};
        if (reads(spaces)) return SplitProposal{spaces, std::nullopt};
        return std::nullopt;
    }
    // Counts the lines that SplitLines would keep as cells, so that column counts that do not
    // divide the total can be skipped.
    int numbers = 0;
    for (std::string_view line : Lines(text)) {
        const std::string cell = Trimmed(line);
        if (!cell.empty() && IsNumberCell(cell, decimalSeparator)) ++numbers;
    }
    auto first = [&](SplitMode mode, bool cornerless) -> std::optional<SplitLayout> {
        // A table on a page has far fewer columns; the bound keeps a long
        // column of numbers from costing a reading per possible width.
        for (int columns = 2; columns <= std::min(numbers + 1, kMaxSplitColumns); ++columns) {
            // Cells that do not fill the rows are a problem of the split:
            // known from the count, without splitting.
            if ((numbers + (cornerless ? 1 : 0)) % columns != 0) continue;
            const SplitLayout layout{mode, columns, cornerless};
            if (reads(layout)) return layout;
        }
        return std::nullopt;
    };
    // The corner is tried missing before present. Within each, a by-rows reading comes with its
    // by-columns transpose for the same corner choice. A by-columns reading alone has no transpose
    // to offer, since by rows has already failed for each column count.
    for (bool cornerless : {true, false}) {
        if (std::optional<SplitLayout> rows = first(SplitMode::ByRows, cornerless))
            return SplitProposal{*rows, first(SplitMode::ByColumns, cornerless)};
        if (std::optional<SplitLayout> columns = first(SplitMode::ByColumns, cornerless))
            return SplitProposal{*columns, std::nullopt};
    }
    return std::nullopt;
}

}  // namespace tarnela
