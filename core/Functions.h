// The numeric heart of the program: linear interpolation, the four nested
// evaluators, the result text and the keystroke filter of numeric fields.
// Plain C++; no Qt.
#pragma once

#include <array>
#include <limits>
#include <string>
#include <string_view>

static_assert(std::numeric_limits<long double>::digits == 64,
              "the results are defined through x87 extended precision");

namespace tarnela {

// y1 is the value at node x1, y2 the value at node x2. Steps are formed in
// extended precision and rounded to single precision three times, whatever
// precision or rounding the caller's floating-point settings ask for (the
// engine sets its own and gives the caller's back; FpEnv.h).
// Throws EOverflow, EZeroDivide or EInvalidOp (SysUtils.h) on a fault.
float LinearInterp(float x, float y2, float y1, float x2, float x1);

// The inverse of a step: the x at which the line through (x1, y1) and
// (x2, y2) takes the value v, x1 + (v − y1)·(x2 − x1)/(y2 − y1), formed in
// extended precision and rounded once to single. y1 != y2 (else, or on a
// non-finite operand, EInvalidOp); faults as LinearInterp.
float InverseInterp(float v, float y2, float y1, float x2, float x1);

float Interp11(float B, float A, float V22, float V21, float V12, float V11, float B2, float B1, float A2,
               float A1);

float Interp20(float B, float BB, float V4, float V3, float V2, float V1, float B2, float B1, float BB2,
               float BB1);

float Interp21(float B, float BB, float A, float V24, float V23, float V22, float V21, float V14, float V13,
               float V12, float V11, float B2, float B1, float BB2, float BB1, float A2, float A1);

float Interp22(float B, float BB, float A, float AA, float V44, float V43, float V42, float V41, float V34,
               float V33, float V32, float V31, float V24, float V23, float V22, float V21, float V14,
               float V13, float V12, float V11, float B2, float B1, float BB2, float BB1, float A2, float A1,
               float AA2, float AA1);

// One linear interpolation of a calculation: the operands as the evaluator
// held them and the value it gave. nearZero: both values were below 0.001 in
// magnitude, so the value is 0 without a line through them.
struct InterpStep {
    float x, x1, x2, y1, y2;
    float value;
    bool nearZero;
};

// The steps of one evaluation in the order they were made (at most 15, for 2-2).
struct InterpTrace {
    std::array<InterpStep, 15> steps{};
    int count = 0;
};

// The evaluators above, recording every step into trace: the same code and
// the same bits as the plain calls.
float LinearInterp(InterpTrace& trace, float x, float y2, float y1, float x2, float x1);
float Interp11(InterpTrace& trace, float B, float A, float V22, float V21, float V12, float V11, float B2,
               float B1, float A2, float A1);
float Interp20(InterpTrace& trace, float B, float BB, float V4, float V3, float V2, float V1, float B2,
               float B1, float BB2, float BB1);
float Interp21(InterpTrace& trace, float B, float BB, float A, float V24, float V23, float V22, float V21,
               float V14, float V13, float V12, float V11, float B2, float B1, float BB2, float BB1, float A2,
               float A1);
float Interp22(InterpTrace& trace, float B, float BB, float A, float AA, float V44, float V43, float V42,
               float V41, float V34, float V33, float V32, float V31, float V24, float V23, float V22,
               float V21, float V14, float V13, float V12, float V11, float B2, float B1, float BB2,
               float BB1, float A2, float A1, float AA2, float AA1);

// The text of a result field; value must be finite.
std::string FormatValue(float value, char decimalSeparator);

// The few operations the key filter needs of a single-line edit field.
// Positions and lengths count UTF-16 code units, as the widgets do.
class EditField {
public:
    virtual ~EditField() = default;
    virtual std::u16string Text() const = 0;
    virtual int SelStart() const = 0;            // the caret, or where the selection starts
    virtual int SelLength() const = 0;           // 0: no selection
    virtual void SetSelStart(int position) = 0;  // also empties the selection
    virtual void SetSelLength(int length) = 0;
    virtual void SetSelText(std::u16string_view text) = 0;  // replaces the selection, caret after it
};

// Decides what one keystroke does in a numeric field. key is in and out:
// setting it to u'\0' discards the keystroke. A typed ',' or '.' becomes the
// decimal separator and is inserted here (with a leading "0" when it would
// stand first). A key replaces the selection, so a minus sign or a separator
// is refused only when the text outside the selection already holds one.
void NumericKeyFilter(EditField& field, char16_t& key, bool allowMinus, bool noFraction,
                      char decimalSeparator);

}  // namespace tarnela
