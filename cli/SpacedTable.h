// tarnela-calc --table=FILE --spaces: a table whose cells are separated by
// runs of spaces, as a text extractor lays out a PDF's table.
#pragma once

#include <optional>
#include <string>

#include "WholeTable.h"

namespace tarnela::cli {

// The table of the file (SplitText.h, ReadSpacedTable), or nothing with the
// whole message (without the program's name) in message.
std::optional<WholeTable> LoadSpacedTableFile(const std::string& path, Scheme scheme, char decimalSeparator,
                                              std::string& message);

}  // namespace tarnela::cli
