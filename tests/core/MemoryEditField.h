// A plain in-memory edit field for driving the key filter without a widget:
// the text, the caret and the selection, clamped the way a single-line edit
// control clamps them.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "Functions.h"

namespace tarnela::test {

class MemoryEditField : public EditField {
public:
    // selStart -1 puts the caret at the end.
    explicit MemoryEditField(std::u16string text = {}, int selStart = -1, int selLength = 0)
        : text_(std::move(text))
    {
        const int size = static_cast<int>(text_.size());
        selStart_ = selStart < 0 ? size : std::min(selStart, size);
        SetSelLength(selLength);
    }
    std::u16string Text() const override { return text_; }
    int SelStart() const override { return selStart_; }
    int SelLength() const override { return selLength_; }
    void SetSelStart(int position) override
    {
        selStart_ = std::clamp(position, 0, static_cast<int>(text_.size()));
        selLength_ = 0;
    }
    void SetSelLength(int length) override
    {
        selLength_ = std::clamp(length, 0, static_cast<int>(text_.size()) - selStart_);
    }
    void SetSelText(std::u16string_view text) override
    {
        text_.replace(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_), text);
        selStart_ += static_cast<int>(text.size());
        selLength_ = 0;
    }

private:
    std::u16string text_;
    int selStart_ = 0;
    int selLength_ = 0;
};

}  // namespace tarnela::test
