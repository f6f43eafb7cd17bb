// Header cells as people type them, read as operand names. Plain C++; no Qt.
#pragma once

#include "Schemes.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnela {

// A header cell as the name it stands for: spaces (plain and no-break) at the
// ends trimmed, a unit dropped (after a comma, or in parentheses or brackets
// at the end: "A, °C", "A (°C)", "A [МПа]"), Cyrillic letters that look Latin
// (А, В, а, в) made Latin, and upper case.
std::string HeaderName(std::string_view cell);

// The operand a header cell names, or -1.
int HeaderOperandIndex(const SchemeDef& def, std::string_view cell);

// Whether a header cell that names no operand is close to this one (a typing
// slip: the same first letter, and at most two letters apart, one for a
// name of two, once read as above), so that a message
// about the missing operand may point at it.
bool HeaderCloseTo(std::string_view cell, std::string_view operand);

// A row above a header or a table that may be its title: one non-empty cell
// that holds a letter. Empty rows count too: they only space the title out.
// A header that names operands comes first: "A" alone is a header for 1-0.
bool IsTitleRow(std::span<const std::string_view> cells);

}  // namespace tarnela
