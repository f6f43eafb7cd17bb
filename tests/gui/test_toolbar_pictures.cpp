// The toolbar's pictures compiled in as pixels are the PNG files as the
// program's reader decodes them, pixel for pixel, once made into icons.
#include <QtTest>

#include "Images.h"
#include "ToolbarPixels.h"

class ToolbarPicturesTest : public QObject {
    Q_OBJECT

private slots:
    void sameAsThePngFiles_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"inter10", "inter11", "inter20", "inter21", "inter22", "table", "about"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void sameAsThePngFiles()
    {
        QFETCH(QString, name);
        const QIcon fromFile = tarnela::PngIcon({QStringLiteral(":/toolbar/%1.png").arg(name)});
        const QIcon compiledIn = tarnela::ToolbarIcon(name);
        QVERIFY(!fromFile.isNull());
        QVERIFY(!compiledIn.isNull());
        QCOMPARE(compiledIn.availableSizes(), fromFile.availableSizes());
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            const QImage expected = fromFile.pixmap(QSize(16, 16), mode).toImage();
            QCOMPARE(compiledIn.pixmap(QSize(16, 16), mode).toImage(), expected);
        }
    }

    void unknownNameHasNoPicture() { QVERIFY(tarnela::ToolbarIcon(u"inter33").isNull()); }
};

QTEST_MAIN(ToolbarPicturesTest)
#include "test_toolbar_pictures.moc"
