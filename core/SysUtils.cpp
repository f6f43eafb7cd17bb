/*
 * Gives the three floating-point errors their user-facing texts and defines Abort, which throws
 * EAbort.
 */
#include "SysUtils.h"

namespace tarnela {

EOverflow::EOverflow() : EMathError("Переполнение при вычислении с плавающей точкой.") {}
EZeroDivide::EZeroDivide() : EMathError("Деление на ноль при вычислении с плавающей точкой.") {}
EInvalidOp::EInvalidOp() : EMathError("Недопустимая операция при вычислении с плавающей точкой.") {}

void Abort() { throw EAbort(); }

}  // namespace tarnela
