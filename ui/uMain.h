// The main window: one panel of fields per interpolation scheme, the scheme
// commands, the mirrored node fields, the numeric key filter of the fields and
// the calculation command.
#pragma once

#include <QMainWindow>

#include <array>
#include <memory>
#include <vector>

#include "Schemes.h"

class QLineEdit;
class QLabel;
class QFrame;
class QKeyEvent;

namespace Ui {
class TfMain;
}

class TfMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfMain(QWidget* parent = nullptr);
    ~TfMain() override;

    // The scheme whose panel is shown.
    tarnela::Scheme CurrentScheme() const;
    // The one status text.
    QString StatusText() const;

    // Event handlers, bound in the constructor. A handler may throw: the
    // connections run them under tarnela::Guard.
    void nInter10Click();
    void nInter11Click();
    void nInter20Click();
    void nInter21Click();
    void nInter22Click();
    void nQuitClick();
    void tbAboutClick();
    void bInterpolateClick();

    void ed20_B1Change();
    void ed20_B2Change();
    void ed20_B3Change();
    void ed20_B4Change();
    void ed21_B1Change();
    void ed21_B2Change();
    void ed21_B3Change();
    void ed21_B4Change();
    void ed22_A1Change();
    void ed22_A2Change();
    void ed22_A3Change();
    void ed22_A4Change();
    void ed22_B1Change();
    void ed22_B2Change();
    void ed22_B3Change();
    void ed22_B4Change();

    // The character filter of every field but the results; key is in and
    // out, u'\0' discards the keystroke.
    void ed10_A1_1KeyPress(QLineEdit* sender, char16_t& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowScheme(tarnela::Scheme scheme);
    void SetClientSize(int width, int height);
    void SetStatusText(const QString& text);
    void ApplyLook();

    void Calc10();
    void Calc11();
    void Calc20();
    void Calc21();
    void Calc22();
    void CalcScheme(tarnela::Scheme scheme);
    [[noreturn]] void ReportProblem(QLineEdit* field, tarnela::InputProblem problem);
    QLineEdit* ResultField(tarnela::Scheme scheme) const;

    std::unique_ptr<Ui::TfMain> ui;
    QLabel* labStatus = nullptr;
    QFrame* toolBarTopEdge_ = nullptr;
    QFrame* toolBarBottomEdge_ = nullptr;
    QFrame* statusBarEdge_ = nullptr;
    // Per scheme: the operand fields in the reading order.
    std::array<std::vector<QLineEdit*>, 5> operandFields_;
    std::vector<QLineEdit*> filteredFields_;
    bool centred_ = false;
};

// The main window, created at start-up by the application object.
extern TfMain* fMain;
