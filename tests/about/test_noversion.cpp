// An executable built without version data: the About box still works and
// its three value labels stay empty.
#include "MyAboutBox.h"
#include "VersionInfo.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtTest>

#include "AboutTestSupport.h"

class NoVersionTest : public QObject {
    Q_OBJECT
private slots:
    void thisFileHasNoVersionData()
    {
        QCOMPARE(tarnela::GetFileVersionInfoSize(QCoreApplication::applicationFilePath(), nullptr), 0u);
    }

    void labelsStayEmptyAndTheBoxStillWorks()
    {
        TAboutBoxMy box;
        QVERIFY(Text(box, "labProduct").isEmpty());
        QVERIFY(Text(box, "labVersion").isEmpty());
        QVERIFY(Text(box, "labDescription").isEmpty());
        // The captions are the form's own, not version data.
        QCOMPARE(Text(box, "Label1"), QString("Программа:"));

        bool shown = false;
        QTimer::singleShot(0, &box, [&] {
            shown = box.isVisible();
            box.findChild<QPushButton*>("bOK")->click();
        });
        QCOMPARE(box.ShowModal(), int(QDialog::Accepted));
        QVERIFY(shown);
    }
};

QTEST_MAIN(NoVersionTest)
#include "test_noversion.moc"
