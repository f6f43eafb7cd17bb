/*
 * Builds the one QApplication from a program name alone, records it in the global Application
 * pointer, and collects every exception that leaves event handling. Errors caught by notify() or
 * Guard() go to HandleException(), which drops EAbort and hands the rest to ShowException(), which
 * picks a visible window to own the message box. Forms are destroyed newest first before the
 * QApplication base goes.
 */
#include "Application.h"

#include "SysUtils.h"

#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

namespace tarnela {

TApplication* Application = nullptr;

namespace {
// QApplication keeps references to argc and argv for its whole life.
int g_argc = 1;
char* g_argv[2] = {nullptr, nullptr};

// Runs as the base-class argument, so argv[0] is set before QApplication reads it; QApplication
// then sees argc 1 and an argv ended by the null entry.
int& ProgramArgs(const char* programName)
{
    g_argv[0] = const_cast<char*>(programName ? programName : "tarnela");
    return g_argc;
}
}  // namespace

TApplication::TApplication(const char* programName) : QApplication(ProgramArgs(programName), g_argv)
{
    Application = this;
}

TApplication::~TApplication()
{
    // Forms go before the QApplication they live in, newest first.
    while (!forms_.empty()) forms_.pop_back();
    // Cleared only while it still points here, so a newer application object keeps its place.
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize()
{
    // With the application as parent, an installed translator lives as long as the application
    // does; one that fails to load is deleted at once.
    auto* translator = new QTranslator(this);
    if (translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    else
        delete translator;
}

void TApplication::SetTitle(const QString& title) { title_ = title; }

void TApplication::Run()
{
    if (mainForm_) mainForm_->show();
    exec();
}

void TApplication::Terminate() { quit(); }

void TApplication::HandleException(std::exception_ptr error) noexcept
{
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        // An input problem: the status bar already tells the user.
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(QString());
    }
}

void TApplication::ShowException(const std::exception& error) noexcept
{
    ShowException(QString::fromUtf8(error.what()));
}

void TApplication::ShowException(const QString& message) noexcept
{
    try {
        QWidget* owner = activeModalWidget();
        if (!owner) owner = activeWindow();
        if (!owner) owner = mainForm_;
        // A hidden owner is dropped, so the box then stands as a window of its own.
        if (owner && !owner->isVisible()) owner = nullptr;
        QMessageBox::critical(owner, title_, message);
    } catch (...) {
        // Nothing sensible is left to report to.
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
        // False tells Qt that the event was not handled.
        return false;
    }
}

}  // namespace tarnela
