// The batch of tarnela-calc: rows streamed from a byte source to a byte sink,
// in TSV or CSV, with or without a header line.
#pragma once

#include "BatchOptions.h"
#include "ByteIo.h"

#include <cstddef>

namespace tarnela::cli {

enum class BatchEnd {
    Done,          // every row answered
    Unusable,      // no usable header or columns, or the source failed: reported on messages
    OutputClosed,  // the output's reader went away (EPIPE); nothing reported
    OutputFailed,  // another write error (in error); nothing reported
    Stopped,       // a signal asked to stop (StopSignal()); the output ends with a whole row
};

struct BatchResult {
    BatchEnd end = BatchEnd::Done;
    int error = 0;             // the errno of OutputFailed
    std::size_t cutBytes = 0;  // of OutputFailed: bytes that went out after the last whole line
};

// Runs a whole batch: every input row gets exactly one output line, in input
// order, equal to what the one-row mode gives for the same texts. Messages
// about the input as a whole go to messages (a failure to write them is
// ignored). Safe to call again; it keeps no state.
BatchResult RunBatch(const BatchOptions& options, ByteSource& input, ByteSink& output, ByteSink& messages);

// The program's batch on a descriptor to stdout, with stderr for messages:
// returns the exit status (0, or 2 for an unusable input, an input that is
// also the output, or a write error, after which a regular file is cut back to
// its last whole row). It ends the process by SIGPIPE when stdout's reader goes
// away, and by the same signal after SIGINT, SIGTERM or SIGHUP, once the output
// ends with a whole row.
int RunBatchOnFd(BatchOptions options, int fd);

}  // namespace tarnela::cli
