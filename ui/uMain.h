// The main window: one panel of fields per interpolation scheme, the scheme
// commands, the mirrored node fields, the numeric key filter of the fields and
// the calculation command.
#pragma once

#include <QMainWindow>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "BlockPaste.h"
#include "Schemes.h"

class QFont;
class QLineEdit;
class QLabel;
class QKeyEvent;

namespace tarnela {
class NumericFieldInput;
}

namespace Ui {
class TfMain;
}

class TfTable;

// The font and colours of the program's own windows; set before a form's
// controls are made, which then take them as they are.
void ApplyFormLook(QWidget& form);
// The font alone.
QFont FormLookFont();

class TfMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfMain(QWidget* parent = nullptr);
    ~TfMain() override;

    // The scheme whose panel is shown.
    tarnela::Scheme CurrentScheme() const;
    // The one status text.
    QString StatusText() const;

    // A scheme's panel, created on first use: at start-up only the panel on
    // show is built. Code and tests reach a panel that may not exist yet
    // through these three, never through findChild on the window.
    QWidget* Panel(tarnela::Scheme scheme);
    // A field of a scheme's panel by operand name ("A1", "B3", "V"), the
    // panel created if need be; nullptr when the panel has no such field.
    QLineEdit* Field(tarnela::Scheme scheme, QStringView operand);
    // The same by the field's object name ("ed20_B1").
    QLineEdit* FieldNamed(QStringView objectName);

    // The table window, made when first opened (nullptr until then).
    TfTable* TableWindow() const { return table_.get(); }

    // Shows a scheme's panel, the window sized for it, and the table
    // window's table of it.
    void ShowScheme(tarnela::Scheme scheme);

    // Event handlers, bound in the constructor. A handler may throw: the
    // connections run them under tarnela::Guard. A scheme's menu item and
    // toolbar button both show it; the five schemes' handlers keep the names
    // the menu items have.
    void nInter10Click() { ShowScheme(tarnela::Scheme::S10); }
    void nInter11Click() { ShowScheme(tarnela::Scheme::S11); }
    void nInter20Click() { ShowScheme(tarnela::Scheme::S20); }
    void nInter21Click() { ShowScheme(tarnela::Scheme::S21); }
    void nInter22Click() { ShowScheme(tarnela::Scheme::S22); }
    void nQuitClick();
    void tbAboutClick();
    void nTableClick();
    void bInterpolateClick();
    // "Копировать расчёт": the worked calculation of the result shown, as
    // tarnela-calc --explain prints it for the same field texts.
    void nCopyWorkedClick();
    QAction* CopyWorkedAction() const { return copyWorked_; }

    // A repeated node and its source show the same text: the change of either
    // is copied to the other, connected from the engine's scheme rows when
    // the panel is made.

    // The character filter of every field but the results; key is in and
    // out, u'\0' discards the keystroke.
    void ed10_A1_1KeyPress(QLineEdit* sender, char16_t& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // What the window knows of one scheme: its panel, commands, handlers and
    // sizes; one row per scheme in uMain.cpp.
    struct SchemeEntry;
    static const SchemeEntry& Entry(tarnela::Scheme scheme);

    void SetClientSize(int width, int height);
    void SetStatusText(const QString& text);
    void ApplyLook();

    void CalcScheme(tarnela::Scheme scheme);
    const tarnela::PastePanel& PanelFields(const QLineEdit* field) const;
    [[noreturn]] void ReportProblem(QLineEdit* field, tarnela::InputProblem problem);
    QLineEdit* ResultField(tarnela::Scheme scheme);

    // The worked calculation: the result field's tooltip and the copy command.
    void SetWorked(tarnela::Scheme scheme, const std::string& text);
    void UpdateCopyWorked();

    // After a spreadsheet block was pasted into a field.
    void BlockPasted(const std::string& problem);  // problem: the status text, or empty

    std::unique_ptr<Ui::TfMain> ui;
    QLabel* statusLabel_ = nullptr;
    tarnela::NumericFieldInput* fieldInput_ = nullptr;
    QWidget* toolBarTopEdge_ = nullptr;
    QWidget* toolBarBottomEdge_ = nullptr;
    QWidget* statusBarEdge_ = nullptr;
    // A panel's fields, looked up once when it is made.
    struct PanelState {
        QWidget* panel = nullptr;          // until first used
        tarnela::PastePanel fields;        // every field by its name without the prefix
        std::vector<QLineEdit*> operands;  // in the reading order
        QLineEdit* result = nullptr;
    };
    std::array<PanelState, tarnela::kAllSchemes.size()> panels_;
    bool centred_ = false;
    std::unique_ptr<TfTable> table_;
    tarnela::BlockPasteFilter* blockPaste_ = nullptr;  // watches each panel's editable fields
    // The message of the last block that did not fit, cleared by one that does.
    QString pasteMessage_;
    // The worked calculation of each scheme's result ("" while it has none).
    std::array<QString, tarnela::kAllSchemes.size()> worked_;
    QAction* copyWorked_ = nullptr;
};

// The main window, created at start-up by the application object.
extern TfMain* fMain;
