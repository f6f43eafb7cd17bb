// What a batch is asked to do: the one set of options that tarnela-calc's
// arguments fill and the batch and its rows read.
#pragma once

#include "Schemes.h"
#include "WholeTable.h"

#include <string>
#include <vector>

namespace tarnela::cli {

struct BatchOptions {
    Scheme scheme = Scheme::S10;
    char decimalSeparator = ',';
    bool csv = false;
    char delimiter = '\t';              // for CSV, the cell delimiter
    std::vector<std::string> columns;   // not empty: no header line in or out, these operands
    std::string source = "stdin";       // the input's name in messages
    unsigned workers = 0;               // threads that answer rows; 0: chosen by the machine
    bool progress = false;              // "rows done" on messages, once the batch lasts
    const WholeTable* table = nullptr;  // --table: the rows hold queries only
    int solveAxis = -1;                 // --solve: the axis sought, V in its query's column
};

}  // namespace tarnela::cli
