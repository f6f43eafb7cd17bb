// Header cells as people type them, and which of them name an operand.
#include "HeaderNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarnela;

namespace {

struct HeaderCase {
    const char* cell;
    const char* operand;  // of scheme 2-2; "" for none
};

TEST(HeaderNames, CellsNameOperands)
{
    const HeaderCase cases[] = {
        {"A1", "A1"},
        {"A1 ", "A1"},                // a trailing space
        {"\u00a0 a1\t", "A1"},        // spaces of any kind, lower case
        {"\u04101", "A1"},            // Cyrillic А
        {"\u0430\u0430", "AA"},       // Cyrillic а, twice
        {"\u0412\u04121", "BB1"},     // Cyrillic В
        {"\u0432", "B"},              // Cyrillic в
        {"A, °C", "A"},               // a unit after a comma
        {"A (°C)", "A"},              // in parentheses
        {"A [МПа]", "A"},             // in brackets
        {"v11,кг", "V11"},
        {"BB (p, МПа)", "BB"},
        {"A1_1", ""},                 // an operand of another scheme
        {"Примечание", ""},
        {"A B", ""},
        {"(A)", ""},                  // all of it in parentheses: nothing left
        {"", ""},
        {"\u0421", ""},               // Cyrillic С looks like C, which is no operand
    };
    const SchemeDef& def = GetScheme(Scheme::S22);
    for (const HeaderCase& c : cases) {
        const int index = HeaderOperandIndex(def, c.cell);
        EXPECT_EQ(index < 0 ? std::string() : std::string(def.operands[static_cast<std::size_t>(index)]),
                  c.operand)
            << c.cell;
    }
}

TEST(HeaderNames, CloseColumnsForAMissingOperand)
{
    const struct {
        const char* cell;
        const char* operand;
        bool close;
    } cases[] = {
        {"A1-1", "A1_1", true}, {"A11", "A1_1", true}, {"а1_2", "A1_1", true}, {"V 1", "V1", true},
        {"AA", "A", true},      {"1", "A", false},     {"B", "A", false},      {"Примечание", "A", false},
        {"V12", "A1_1", false}, {"", "A", false},
    };
    for (const auto& c : cases) EXPECT_EQ(HeaderCloseTo(c.cell, c.operand), c.close) << c.cell << " " << c.operand;
}

TEST(HeaderNames, TitleRows)
{
    using Row = std::vector<std::string_view>;
    for (const Row& title : {Row{"Таблица 5"}, Row{"", "Plotnost", ""}, Row{}, Row{"", ""}})
        EXPECT_TRUE(IsTitleRow(title));
    for (const Row& other : {Row{"5"}, Row{"1,5"}, Row{"Таблица", "5"}, Row{"A", "B"}})
        EXPECT_FALSE(IsTitleRow(other));
}

}  // namespace
