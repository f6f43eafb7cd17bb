// A QLineEdit seen through the engine's EditField: the text, the caret and the
// selection, in UTF-16 code units as both sides count them.
#pragma once

#include "Functions.h"

class QLineEdit;

namespace tarnela {

class LineEditField final : public EditField {
public:
    explicit LineEditField(QLineEdit& edit) : edit_(edit) {}
    std::u16string Text() const override;
    int SelStart() const override;
    int SelLength() const override;
    void SetSelStart(int position) override;
    void SetSelLength(int length) override;
    void SetSelText(std::u16string_view text) override;

private:
    QLineEdit& edit_;
};

}  // namespace tarnela
