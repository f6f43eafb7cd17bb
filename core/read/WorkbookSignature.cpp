/*
 * Tells a workbook from text by matching its first bytes against three signatures.
 */
#include "WorkbookSignature.h"

namespace tarnela {

bool LooksLikeWorkbook(std::string_view start)
{
    return start.starts_with(kZipSignature) || start.starts_with(kEmptyZipSignature) ||
           start.starts_with(kCompoundSignature);
}

}  // namespace tarnela
