// The batch of tarnela-calc: rows streamed from a byte source to a byte sink,
// in TSV or CSV, with or without a header line.
#pragma once

#include "ByteIo.h"
#include "Schemes.h"
#include "WholeTable.h"

#include <string>
#include <vector>

namespace tarnela::cli {

struct BatchOptions {
    Scheme scheme = Scheme::S10;
    char decimalSeparator = ',';
    bool csv = false;
    char delimiter = '\t';             // for CSV, the cell delimiter
    std::vector<std::string> columns;  // not empty: no header line in or out, these operands
    std::string source = "stdin";      // the input's name in messages
    unsigned workers = 0;              // threads that answer rows; 0: chosen by the machine
    bool progress = false;             // "rows done" on messages, once the batch lasts
    const WholeTable* table = nullptr; // --table: the rows hold queries only
};

enum class BatchEnd {
    Done,          // every row answered
    Unusable,      // no usable header or columns, or the source failed: reported on messages
    OutputClosed,  // the output's reader went away (EPIPE); nothing reported
    OutputFailed,  // another write error (in error); nothing reported
};

struct BatchResult {
    BatchEnd end = BatchEnd::Done;
    int error = 0;  // the errno of OutputFailed
};

// Runs a whole batch: every input row gets exactly one output line, in input
// order, equal to what the one-row mode gives for the same texts. Messages
// about the input as a whole go to messages (a failure to write them is
// ignored). Safe to call again; it keeps no state.
BatchResult RunBatch(const BatchOptions& options, ByteSource& input, ByteSink& output,
                     ByteSink& messages);

// The program's batch on a descriptor to stdout, with stderr for messages:
// returns the exit status (0, or 2 for an unusable input or a write error),
// and ends the process by SIGPIPE when stdout's reader goes away.
int RunBatchOnFd(BatchOptions options, int fd);

}  // namespace tarnela::cli
