#include "SpreadsheetBlock.h"

#include "SpreadsheetCell.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace tarnela {

namespace {

std::string_view TrimSpaces(std::string_view text)
{
    while (text.starts_with(' ')) text.remove_prefix(1);
    while (text.ends_with(' ')) text.remove_suffix(1);
    return text;
}

// Text without a TAB, as a PDF viewer or a plain text copies a row: lines end
// at LF, CR LF or a lone CR, and runs of plain spaces separate the cells.
Block ParseSpacedBlock(std::string_view text)
{
    Block block;
    while (!text.empty()) {
        const std::size_t stop = std::min(text.find_first_of("\r\n"), text.size());
        std::string_view line = TrimSpaces(text.substr(0, stop));
        std::size_t next = stop;
        if (next < text.size()) next += text.compare(next, 2, "\r\n") == 0 ? 2 : 1;
        text.remove_prefix(next);
        std::vector<std::string>& row = block.emplace_back();
        do {
            const std::size_t space = std::min(line.find(' '), line.size());
            row.emplace_back(line.substr(0, space));
            line = TrimSpaces(line.substr(space));
        } while (!line.empty());
    }
    return block;
}

}  // namespace

bool IsBlockText(std::string_view text)
{
    return text.find_first_of("\t\n\r") != std::string_view::npos ||
           TrimSpaces(text).find(' ') != std::string_view::npos;
}

Block ParseBlock(std::string_view text)
{
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    if (text.find('\t') == std::string_view::npos) return ParseSpacedBlock(text);
    RecordRules rules;
    rules.delimiter = '\t';
    rules.loneCrEndsRecord = true;
    rules.lenient = true;
    Block block;
    RecordCells cells;
    const char* const end = text.data() + text.size();
    for (const char* p = text.data(); p < end;) {
        p = ReadRecord(p, end, rules, cells);
        std::vector<std::string>& row = block.emplace_back();
        for (std::size_t i = 0; i < cells.size(); ++i) row.emplace_back(cells[i]);
    }
    return block;
}

Block ReadBlockCells(Block block, char decimalSeparator)
{
    for (std::vector<std::string>& row : block)
        for (std::string& cell : row) cell = CellToFieldText(cell, decimalSeparator, CellSource::Clipboard);
    return block;
}

BlockPlan PlaceBlock(std::span<const GridField> fields, int anchor, const Block& block)
{
    BlockPlan plan;
    if (anchor < 0 || static_cast<std::size_t>(anchor) >= fields.size()) return plan;

    // The grid: distinct left positions are its columns, distinct tops its rows.
    std::vector<int> lefts, tops;
    for (const GridField& f : fields) {
        lefts.push_back(f.left);
        tops.push_back(f.top);
    }
    for (auto* axis : {&lefts, &tops}) {
        std::sort(axis->begin(), axis->end());
        axis->erase(std::unique(axis->begin(), axis->end()), axis->end());
    }
    auto indexOf = [](const std::vector<int>& axis, int value) {
        return static_cast<long>(std::lower_bound(axis.begin(), axis.end(), value) - axis.begin());
    };
    std::map<std::pair<long, long>, int> fieldAt;  // (grid row, grid column) -> field
    for (std::size_t f = 0; f < fields.size(); ++f)
        fieldAt.emplace(std::pair{indexOf(tops, fields[f].top), indexOf(lefts, fields[f].left)},
                        static_cast<int>(f));

    // The first non-empty cell, reading row by row, lands on the anchor.
    std::optional<std::pair<long, long>> first;
    for (std::size_t r = 0; r < block.size() && !first; ++r)
        for (std::size_t c = 0; c < block[r].size() && !first; ++c)
            if (!block[r][c].empty()) first = std::pair{static_cast<long>(r), static_cast<long>(c)};
    if (!first) return plan;
    const long rowShift = indexOf(tops, fields[std::size_t(anchor)].top) - first->first;
    const long columnShift = indexOf(lefts, fields[std::size_t(anchor)].left) - first->second;

    std::vector<CellPlacement> placed;
    std::map<int, std::size_t> placedAt;  // field -> index into placed
    for (std::size_t r = 0; r < block.size(); ++r) {
        for (std::size_t c = 0; c < block[r].size(); ++c) {
            const std::string& text = block[r][c];
            const auto at =
                fieldAt.find({static_cast<long>(r) + rowShift, static_cast<long>(c) + columnShift});
            if (at == fieldAt.end() || fields[std::size_t(at->second)].result) {
                if (!text.empty()) ++plan.misfits;
                continue;
            }
            placedAt[at->second] = placed.size();
            placed.push_back({at->second, text});
        }
    }

    // A mirror field and its source both in the block must agree: which of two
    // different texts was meant is not ours to guess. The source's cell is
    // the one the calculation reads, so an empty mirror cell gives way to it.
    std::vector<bool> dropped(placed.size(), false);
    for (std::size_t p = 0; p < placed.size(); ++p) {
        const int source = fields[std::size_t(placed[p].field)].mirrorOf;
        if (source < 0) continue;
        const auto s = placedAt.find(source);
        if (s == placedAt.end() || placed[s->second].text == placed[p].text) continue;
        dropped[p] = true;
        if (placed[p].text.empty()) continue;
        if (plan.clashes++ == 0) {
            plan.clashField = placed[p].field;
            plan.clashSource = source;
        }
    }

    if (plan.misfits > 0 || plan.clashes > 0) return plan;
    for (std::size_t p = 0; p < placed.size(); ++p)
        if (!dropped[p]) plan.placements.push_back(std::move(placed[p]));
    return plan;
}

std::string BlockMisfitMessage(int count)
{
    const int tens = count % 100, ones = count % 10;
    const char* rest;
    if (ones == 1 && tens != 11)
        rest = " ячейка не помещается.";
    else if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
        rest = " ячейки не помещаются.";
    else
        rest = " ячеек не помещаются.";
    return "Вставка отменена: " + std::to_string(count) + rest;
}

std::string BlockClashMessage(std::string_view mirror, std::string_view source)
{
    return "Вставка отменена: повторный узел " + std::string(mirror) + " не совпадает с " +
           std::string(source) + ".";
}

}  // namespace tarnela
