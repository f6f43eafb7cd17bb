// The About window inside the program: start-up order, what it shows, its
// layout, closing and reopening, the link, and the centring over the main
// window.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QWindow>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "AboutTestSupport.h"
#include "Application.h"
#include "Shell.h"
#include "Startup.h"
#include "uAbout.h"
#include "uMain.h"

using tarnela::Application;

// The ways the user closes the About window.
enum class Closing { OkClicked, ReturnKey, EscapeKey, WindowClosed };
Q_DECLARE_METATYPE(Closing)

namespace {

// Runs `whileShown` once the modal window is up, then returns what
// ShowModal() returned. `whileShown` must close the window.
int WhileModal(const std::function<void()>& show, const std::function<void()>& whileShown)
{
    int result = -1;
    bool ran = false;
    QTimer::singleShot(0, fAbout, [&] {
        ran = true;
        QVERIFY(fAbout->isVisible());
        // Not qWaitForWindowActive: a window transient for the active main
        // window already counts as active to it before it has the focus.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(fAbout));
        whileShown();
    });
    show();
    result = fAbout->result();
    if (!ran) return -2;
    return result;
}

int ShowAndRun(const std::function<void()>& whileShown)
{
    int r = -1;
    const int via = WhileModal([&] { r = fAbout->ShowModal(); }, whileShown);
    return via < 0 ? via : r;
}

}  // namespace

class AboutWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        tarnela::StartUp();
        fMain->show();
        QVERIFY(QTest::qWaitForWindowExposed(fMain));
    }

    // The first form created is the main form: had the About window come
    // first, it would be the window that Run() shows.
    void startUpCreatesTheAboutWindowAfterTheMainWindow()
    {
        QVERIFY(fMain);
        QVERIFY(fAbout);
        QCOMPARE(Application->MainForm(), static_cast<QWidget*>(fMain));
        QVERIFY(!fAbout->isVisible());
        // The About window is over the main window; its controls are made
        // when it is first shown, not at start-up.
        QCOMPARE(fAbout->parentWidget(), static_cast<QWidget*>(fMain));
        QVERIFY(!fAbout->findChild<QLabel*>("labProduct"));
        // The icon is set once the main window has drawn its first frame; it
        // is drawn, not just named.
        QTRY_VERIFY(!Application->windowIcon().isNull());
        const QImage icon = Application->windowIcon().pixmap(48, 48).toImage();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.pixelColor(24, 24).alpha(), 255);
    }

    // Each field has the mouse pointer Qt gives it: the I-beam, or the arrow
    // where the field is read-only.
    void fieldsHaveTheirPointers()
    {
        int beams = 0;
        for (QLineEdit* field : fMain->findChildren<QLineEdit*>()) {
            QLineEdit reference;
            reference.setReadOnly(field->isReadOnly());
            QVERIFY2(field->testAttribute(Qt::WA_SetCursor), qPrintable(field->objectName()));
            QCOMPARE(field->cursor().shape(), reference.cursor().shape());
            beams += field->cursor().shape() == Qt::IBeamCursor;
        }
        QVERIFY(beams > 0);
    }

    void labelsShowTheVersionData()
    {
        QCOMPARE(Text(*fAbout, "labProduct"), QString("Тарнела"));
        QCOMPARE(Text(*fAbout, "labVersion"), QString("1.0.0.0"));
        QCOMPARE(Text(*fAbout, "labDescription"),
                 QString("Программа предназначена для интерполяции численных значений."));
        QCOMPARE(Text(*fAbout, "Label4"), QString(TARNELA_MAKER_HOST));
        QCOMPARE(Text(*fAbout, "Label5"), QString(TARNELA_MAKER_EMAIL));
    }

    void form()
    {
        fAbout->MakeControls();
        QCOMPARE(fAbout->windowTitle(), QString("О программе"));
        QCOMPARE(fAbout->size(), QSize(420, 184));
        QCOMPARE(fAbout->minimumSize(), fAbout->maximumSize());
        const Qt::WindowFlags flags = fAbout->windowFlags();
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(fAbout->font().pixelSize(), 11);

        auto* ok = fAbout->findChild<QPushButton*>("bOK");
        QVERIFY(ok);
        QVERIFY(ok->isDefault());
        QCOMPARE(ok->text(), QString("OK"));

        for (const char* name : {"Label1", "Label2", "Label3"})
            QVERIFY2(fAbout->findChild<QLabel*>(name)->font().bold(), name);
        for (const char* name : {"labProduct", "labVersion", "labDescription", "Label4", "Label5"})
            QVERIFY2(!fAbout->findChild<QLabel*>(name)->font().bold(), name);
        auto* link = fAbout->findChild<QLabel*>("Label4");
        QVERIFY(link->font().underline());
        QVERIFY(ContrastRatio(link->palette().color(QPalette::WindowText),
                              fAbout->palette().color(QPalette::Window)) >= kLinkContrast);
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(fAbout->findChild<QLabel*>("labDescription")->wordWrap());
        const QImage emblem = fAbout->findChild<QLabel*>("Image1")->pixmap().toImage();
        QCOMPARE(emblem.size() / emblem.devicePixelRatio(), QSize(120, 120));
        QCOMPARE(emblem.pixelColor(emblem.width() / 2, emblem.height() / 2).alpha(), 255);
        QCOMPARE(emblem.pixelColor(0, 0).alpha(), 0);  // transparent round the edge
    }

    void controlPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");  // an empty size: sized to its text
        QTest::newRow("Image1") << "Image1" << QRect(13, 10, 120, 120);
        QTest::newRow("Bevel1") << "Bevel1" << QRect(140, 10, 21, 129);
        QTest::newRow("Label1") << "Label1" << QRect(148, 8, 0, 0);
        QTest::newRow("Label2") << "Label2" << QRect(148, 26, 0, 0);
        QTest::newRow("Label3") << "Label3" << QRect(148, 44, 0, 0);
        QTest::newRow("labProduct") << "labProduct" << QRect(224, 8, 0, 0);
        QTest::newRow("labVersion") << "labVersion" << QRect(224, 26, 0, 0);
        QTest::newRow("labDescription") << "labDescription" << QRect(148, 62, 263, 69);
        QTest::newRow("Bevel2") << "Bevel2" << QRect(8, 132, 401, 10);
        QTest::newRow("Label5") << "Label5" << QRect(10, 146, 0, 0);
        QTest::newRow("Label4") << "Label4" << QRect(10, 162, 0, 0);
        QTest::newRow("bOK") << "bOK" << QRect(336, 150, 75, 25);
    }
    void controlPlaces()
    {
        fAbout->MakeControls();
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        auto* w = fAbout->findChild<QWidget*>(name);
        QVERIFY(w);
        QCOMPARE(w->parentWidget(), static_cast<QWidget*>(fAbout));
        if (rect.size().isEmpty())
            QCOMPARE(w->pos(), rect.topLeft());
        else
            QCOMPARE(w->geometry(), rect);
    }

    // With the font at hand every text is whole: no label cut off by its
    // box, the window or a neighbour.
    void textsAreNotClipped()
    {
        fAbout->MakeControls();
        const QRect client(QPoint(0, 0), fAbout->size());
        std::vector<QLabel*> texts;
        for (auto* label : fAbout->findChildren<QLabel*>())
            if (!label->text().isEmpty()) texts.push_back(label);
        QCOMPARE(texts.size(), std::size_t(8));
        for (QLabel* label : texts) {
            const QByteArray name = label->objectName().toLatin1();
            QVERIFY2(client.contains(label->geometry()), name);
            if (label->wordWrap())
                QVERIFY2(label->heightForWidth(label->width()) <= label->height(), name);
            else
                QVERIFY2(label->width() >= label->sizeHint().width() &&
                             label->height() >= label->fontMetrics().height(),
                         name);
            for (QLabel* other : texts)
                if (other != label)
                    QVERIFY2(!label->geometry().intersects(other->geometry()),
                             name + " overlaps " + other->objectName().toLatin1());
        }
    }

    void closing_data()
    {
        QTest::addColumn<Closing>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("OK clicked") << Closing::OkClicked << int(QDialog::Accepted);
        QTest::newRow("Return, OK is the default") << Closing::ReturnKey << int(QDialog::Accepted);
        QTest::newRow("Escape") << Closing::EscapeKey << int(QDialog::Rejected);
        QTest::newRow("window closed") << Closing::WindowClosed << int(QDialog::Rejected);
    }
    void closing()
    {
        QFETCH(Closing, how);
        QFETCH(int, result);
        for (int round = 0; round < 2; ++round) {  // and it opens again
            const int r = ShowAndRun([&] {
                auto* ok = fAbout->findChild<QPushButton*>("bOK");
                QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ok));
                switch (how) {
                case Closing::OkClicked: QTest::mouseClick(ok, Qt::LeftButton); break;
                case Closing::ReturnKey: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); break;
                case Closing::EscapeKey: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); break;
                case Closing::WindowClosed: fAbout->close(); break;
                }
                if (fAbout->isVisible())  // keep the test from hanging on a failure
                    fAbout->done(-7);
            });
            QCOMPARE(r, result);
            QVERIFY(!fAbout->isVisible());
        }
    }

    void shownFromToolbarAndMenu_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("toolbar button") << "tbAbout";
        QTest::newRow("menu item") << "N4";
    }
    void shownFromToolbarAndMenu()
    {
        QFETCH(QString, action);
        auto* a = fMain->findChild<QAction*>(action);
        QVERIFY(a);
        bool wasModal = false;
        const int r = WhileModal([&] { a->trigger(); },
                                 [&] {
                                     wasModal = QApplication::activeModalWidget() == fAbout;
                                     fAbout->accept();
                                 });
        QVERIFY(wasModal);
        QCOMPARE(r, int(QDialog::Accepted));
    }

    void linkOpensTheSiteThroughTheShell()
    {
        std::vector<QUrl> opened;
        const auto previous = tarnela::SetShellOpenHook([&](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        ShowAndRun([&] {
            auto* link = fAbout->findChild<QLabel*>("Label4");
            auto* mail = fAbout->findChild<QLabel*>("Label5");
            QTest::mouseClick(mail, Qt::LeftButton);  // plain text: opens nothing
            QTest::mouseClick(link, Qt::RightButton);
            QTest::mouseClick(link, Qt::LeftButton);
            fAbout->accept();
        });
        tarnela::SetShellOpenHook(previous);
        QCOMPARE(opened.size(), std::size_t(1));
        QCOMPARE(opened[0].toString(QUrl::FullyEncoded), QString("http://" TARNELA_MAKER_HOST "/"));
    }

    void linkByKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void linkByKeyboard()
    {
        // Tab goes from OK to the link, which the key opens; the window stays.
        QFETCH(int, key);
        std::vector<QUrl> opened;
        const auto previous = tarnela::SetShellOpenHook([&](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        bool stayed = false;
        QWidget* focusAfterTab = nullptr;
        ShowAndRun([&] {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            focusAfterTab = QApplication::focusWidget();
            QTest::keyClick(focusAfterTab, Qt::Key(key));
            stayed = fAbout->isVisible();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // and back to OK
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            if (fAbout->isVisible()) fAbout->done(-7);
        });
        tarnela::SetShellOpenHook(previous);
        QCOMPARE(focusAfterTab, fAbout->findChild<QWidget*>("Label4"));
        QVERIFY(stayed);
        QCOMPARE(opened.size(), std::size_t(1));
        QCOMPARE(fAbout->result(), int(QDialog::Accepted));
    }

    void noBrowserIsReported()
    {
        // The desktop cannot start a browser: a message says so, over the
        // About window, which stays.
        const auto previous = tarnela::SetShellOpenHook([](const QUrl&) { return false; });
        QString title, text;
        ShowAndRun([&] {
            QTimer::singleShot(0, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    title = box->windowTitle();
                    text = box->text();
                    box->accept();
                }
            });
            QTest::mouseClick(fAbout->findChild<QLabel*>("Label4"), Qt::LeftButton);
            QVERIFY(fAbout->isVisible());
            fAbout->accept();
        });
        tarnela::SetShellOpenHook(previous);
        QCOMPARE(title, QStringLiteral("О программе"));
        QVERIFY2(
            text.startsWith(QStringLiteral("Не удалось открыть страницу http://" TARNELA_MAKER_HOST "/")),
            qPrintable(text));
    }

    void linkReadsOnAnyPalette_data()
    {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("link");
        QTest::newRow("light, blue link") << QColor(0xEFEFEF) << QColor(Qt::blue);
        QTest::newRow("dark, blue link") << QColor(0x31363B) << QColor(Qt::blue);
        QTest::newRow("dark, its own link") << QColor(0x31363B) << QColor(0x1D99F3);
        QTest::newRow("black, dark red link") << QColor(Qt::black) << QColor(0x800000);
        QTest::newRow("white, yellow link") << QColor(Qt::white) << QColor(Qt::yellow);
        QTest::newRow("mid grey") << QColor(0x777777) << QColor(0x7070FF);
    }
    void linkReadsOnAnyPalette()
    {
        fAbout->MakeControls();
        QFETCH(QColor, window);
        QFETCH(QColor, link);
        // The desktop's colours, as a theme hands them to the window.
        QPalette palette = fAbout->palette();
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::Link, link);
        fAbout->setPalette(palette);
        auto* label = fAbout->findChild<QLabel*>("Label4");
        const QColor shown = label->palette().color(QPalette::WindowText);
        const QColor background = fAbout->palette().color(QPalette::Window);
        fAbout->setPalette(QPalette());
        QCOMPARE(background, window);
        QVERIFY2(ContrastRatio(shown, background) >= kLinkContrast,
                 qPrintable(QStringLiteral("%1 on %2").arg(shown.name(), background.name())));
        // A link that reads already keeps its colour.
        if (ContrastRatio(link, window) >= kLinkContrast) QCOMPARE(shown, link);
    }

    // The arithmetic, on main window sizes chosen so that the halving has
    // something to cut. `centre` is the main window's left + width / 2 and
    // top + height / 2, worked out by hand. (The offscreen platform nudges a
    // window that would start left of or above the screen, so every case
    // keeps the About window on it; the main window may leave it.)
    void centredOverTheMainWindow_data()
    {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QPoint>("centre");
        QTest::newRow("even sizes") << QRect(100, 50, 500, 300) << QPoint(350, 200);
        QTest::newRow("odd sizes") << QRect(100, 50, 301, 227) << QPoint(250, 163);
        QTest::newRow("main partly off the screen") << QRect(-40, -30, 601, 401) << QPoint(260, 170);
        QTest::newRow("main smaller than the window") << QRect(150, 95, 257, 183) << QPoint(278, 186);
    }
    void centredOverTheMainWindow()
    {
        QFETCH(QRect, main);
        QFETCH(QPoint, centre);
        const QSize frame = fMain->frameGeometry().size() - fMain->size();
        fMain->setFixedSize(main.size() - frame);
        fMain->move(main.topLeft());
        QTRY_COMPARE(fMain->frameGeometry(), main);

        QRect shownAt;
        ShowAndRun([&] {
            shownAt = fAbout->frameGeometry();
            fAbout->accept();
        });
        // The window's outer size (420 x 184 plus whatever frame the platform
        // adds) is even here, so its halves are exact.
        QCOMPARE(shownAt.width() % 2, 0);
        QCOMPARE(shownAt.height() % 2, 0);
        QCOMPARE(shownAt.topLeft(), centre - QPoint(shownAt.width() / 2, shownAt.height() / 2));
        fMain->nInter22Click();  // the scheme's own size again
    }

    // Each scheme resizes the main window; the window follows wherever the
    // main window is.
    void centredAfterEachSchemeSwitch()
    {
        using Handler = void (TfMain::*)();
        const Handler schemes[] = {&TfMain::nInter10Click, &TfMain::nInter11Click, &TfMain::nInter20Click,
                                   &TfMain::nInter21Click, &TfMain::nInter22Click, &TfMain::nInter20Click};
        const QPoint places[] = {{100, 0}, {333, 77}, {241, 500}, {117, -3}};
        std::set<std::pair<int, int>> sizes;
        for (const QPoint place : places) {
            for (Handler scheme : schemes) {
                (fMain->*scheme)();
                fMain->move(place);
                QTRY_COMPARE(fMain->frameGeometry().topLeft(), place);
                const QRect main = fMain->frameGeometry();
                sizes.insert({main.width(), main.height()});
                QRect shownAt;
                ShowAndRun([&] {
                    shownAt = fAbout->frameGeometry();
                    fAbout->accept();
                });
                const QByteArray where = QString("main %1,%2 %3x%4, window %5,%6 %7x%8")
                                             .arg(main.x())
                                             .arg(main.y())
                                             .arg(main.width())
                                             .arg(main.height())
                                             .arg(shownAt.x())
                                             .arg(shownAt.y())
                                             .arg(shownAt.width())
                                             .arg(shownAt.height())
                                             .toLatin1();
                // Centres match to within the half pixel that the halving drops.
                const int dx = (2 * shownAt.x() + shownAt.width()) - (2 * main.x() + main.width());
                const int dy = (2 * shownAt.y() + shownAt.height()) - (2 * main.y() + main.height());
                QVERIFY2(dx == 0 || dx == -1, where);
                QVERIFY2(dy == 0 || dy == -1, where);
                QVERIFY2((dx == -1) == (main.width() % 2 == 1), where);
                QVERIFY2((dy == -1) == (main.height() % 2 == 1), where);
            }
        }
        QVERIFY(sizes.size() >= 4);  // the switches did resize the main window
    }
};

int main(int argc, char* argv[])
{
    tarnela::TApplication application(argv[0]);
    AboutWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_about_window.moc"
