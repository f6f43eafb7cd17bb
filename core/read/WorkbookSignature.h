// A workbook told by its first bytes, whatever its name: a zip (.xlsx, .ods,
// and the zips of other formats) or a compound document (.xls). Plain bytes,
// no zip library, so that every reader of files can ask before reading text.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarnela {

inline constexpr std::string_view kZipSignature = "PK\x03\x04", kEmptyZipSignature = "PK\x05\x06";
inline constexpr std::string_view kCompoundSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
// As many first bytes as LooksLikeWorkbook needs.
inline constexpr std::size_t kWorkbookSignatureBytes = kCompoundSignature.size();

// Whether a file that starts with these bytes is a workbook, or a format
// that the workbook reader names in its message, never text.
bool LooksLikeWorkbook(std::string_view start);

}  // namespace tarnela
