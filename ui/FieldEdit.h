// The line edit of the schemes' panels. An empty field out of focus shows
// only its frame and its grey cue text, and that is how the window opens:
// QLineEdit shapes such a cue three times a paint (for its ink height, to
// elide it, to draw it). This one draws the same pixels from one shaping
// wherever that is provably the same, and leaves every other state, and every
// doubtful cue, to QLineEdit.
#pragma once

#include <QLineEdit>

namespace tarnela {

class FieldEdit : public QLineEdit {
    // No Q_OBJECT: the field stays a QLineEdit to Qt's meta-object system,
    // so that the accessibility bus and style sheets see the same class.
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent* event) override;
    // While a drag hovers over it, QLineEdit shows a caret without focus.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // True when the field shows its frame and cue text and nothing else.
    bool ShowsCueOnly() const;
    void PaintCue();

    bool dragOver_ = false;
};

}  // namespace tarnela
