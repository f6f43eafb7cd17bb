// The application object: owns the forms, runs the event loop and is the one
// place where errors that leave an event handler end up. Exceptions never
// travel through Qt's own frames: every handler of ours runs under Guard(),
// which hands whatever it throws to HandleException(); notify() is a last net
// for anything thrown directly below it.
#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace tarnela {

class TApplication : public QApplication {
    Q_OBJECT
public:
    // Qt gets only the program name: the program reads no command line.
    explicit TApplication(const char* programName);
    ~TApplication() override;

    // Loads Qt's own Russian texts (the edit menu, standard buttons), so
    // that nothing the windows show is in another language.
    void Initialize();

    // The name shown in the main window's caption and in message boxes. It is
    // not Qt's application display name, which Qt would append to every other
    // window's caption.
    QString Title() const { return title_; }
    void SetTitle(const QString& title);

    // Creates a form owned by the application; the first one is the main form.
    // A form with a parent window is a window of its own all the same; forms
    // are destroyed in the reverse order of their creation, so a parent
    // outlives the forms made after it.
    template <class Form>
    void CreateForm(Form*& reference, QWidget* parent = nullptr)
    {
        auto form = std::make_unique<Form>(parent);
        reference = form.get();
        if (!mainForm_) mainForm_ = form.get();
        forms_.push_back(std::move(form));
    }
    QWidget* MainForm() const { return mainForm_; }

    // Shows the main form and runs the event loop until Terminate() or the main
    // form is closed.
    void Run();
    // Ends the event loop once the current event has been handled.
    void Terminate();

    // EAbort is dropped; every other error is shown by ShowException.
    void HandleException(std::exception_ptr error) noexcept;
    // The standard error message box with the error's own text.
    void ShowException(const std::exception& error) noexcept;
    void ShowException(const QString& message) noexcept;

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QString title_;
    std::vector<std::unique_ptr<QWidget>> forms_;
    QWidget* mainForm_ = nullptr;
};

// The one application object, set by its constructor.
extern TApplication* Application;

// Runs one event handler; whatever it throws goes to the application object.
template <class Handler>
void Guard(Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        if (Application) Application->HandleException(std::current_exception());
    }
}

}  // namespace tarnela
