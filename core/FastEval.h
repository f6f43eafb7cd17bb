// The evaluators in double precision, for the cases where that provably gives
// the bits of the x87 evaluators (Functions.h); every other case, every fault
// among them, is left to those.
#pragma once

#include "Schemes.h"

namespace tarnela::detail {

// The scheme's result on values in the reading order, when the double
// evaluation decides it; false when only the x87 evaluators can (result is
// then untouched). Raises nothing. Inside an fpenv::Scope.
bool FastEvaluateInScope(Scheme scheme, const float* values, float& result);

// The same for one scheme each, as the scheme's row holds it. A scheme
// without a fast path of its own has one that returns false.
bool Fast10(const float* values, float& result);
bool Fast11(const float* values, float& result);
bool Fast20(const float* values, float& result);
bool Fast21(const float* values, float& result);
bool Fast22(const float* values, float& result);

}  // namespace tarnela::detail
