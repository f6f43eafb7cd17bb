// Workbooks (.xlsx, .ods) where tarnela-calc takes a file: told by their
// first bytes, whatever the name, and read into the same rows a TSV or CSV
// file gives.
#pragma once

#include "BatchOptions.h"
#include "TableFile.h"

#include <string>

namespace tarnela::cli {

// Whether the file open at fd (a regular file; its offset is kept) starts as
// a workbook does.
bool IsWorkbookFd(int fd);

// The sheet of the workbook at path as the batch's input: its rows written
// as records of the batch's own format (TSV, or CSV with its delimiter) into
// a file in memory, open at its start. -1 with the message on failure.
// The table on the sheet of the workbook at path (--table), read as
// LoadTableFile reads a TSV file; nothing with the whole message on failure.
std::optional<WholeTable> LoadWorkbookTable(const std::string& path, const TableFileOptions& options,
                                            std::string& message);

int WorkbookBatchInput(const std::string& path, const std::string& sheet, const BatchOptions& options,
                       std::string& message);

}  // namespace tarnela::cli
