// The program's pictures are decoded without Qt's image reader: every one of
// them, and PNG files of every colour type, must come out as that reader
// gives them; a file that is not a whole PNG gives a null image.
#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

#include "Images.h"
#include "Pictures.h"

using tarnela::LazyPngIcon;
using tarnela::PngIcon;
using tarnela::ReadPng;

namespace {

// What Qt's own reader makes of the file, in the format ReadPng gives.
QImage QtReads(const QString& fileName)
{
    QImageReader reader(fileName, "png");
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

// A picture with every alpha and colour channel varying, so that a swapped
// channel or premultiplied alpha shows.
QImage Gradient(QImage::Format format)
{
    QImage image(23, 17, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 11, y * 15, (x * y * 7) % 256, (x + y) * 6 + 3));
    return image.convertToFormat(format);
}

}  // namespace

class ImagesTest : public QObject {
    Q_OBJECT
private slots:
    // The pictures compiled in, and the style's toolbar arrows.
    void picturesOfTheProgram_data()
    {
        QTest::addColumn<QString>("file");
        int count = 0;
        for (const char* dir : {":/toolbar", ":/icons", ":/about"})
            for (const QString& name : QDir(QString::fromLatin1(dir)).entryList(QDir::Files)) {
                const QString file = QString::fromLatin1(dir) + QLatin1Char('/') + name;
                QTest::newRow(qPrintable(file)) << file;
                ++count;
            }
        QVERIFY2(count >= 10, "the program's pictures are not linked in");
        for (const char* name : {"toolbar-ext-h-16", "toolbar-ext-h-rtl-32", "toolbar-ext-v-10"}) {
            const QString file =
                QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1.png").arg(QLatin1String(name));
            QTest::newRow(name) << file;
        }
    }
    void picturesOfTheProgram()
    {
        QFETCH(QString, file);
        const QImage expected = QtReads(file);
        QVERIFY2(!expected.isNull(), qPrintable(file));
        const QImage read = ReadPng(file);
        QCOMPARE(read.format(), QImage::Format_ARGB32);
        const QString difference = FirstDifference(read, expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // Each colour type and depth a PNG file may have, written by Qt.
    void colourTypes_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::newRow("RGBA, 8 bits") << Gradient(QImage::Format_ARGB32);
        QTest::newRow("RGB, 8 bits") << Gradient(QImage::Format_RGB32);
        QTest::newRow("RGBA, 16 bits") << Gradient(QImage::Format_RGBA64);
        QTest::newRow("grey, 8 bits") << Gradient(QImage::Format_Grayscale8);
        QTest::newRow("grey, 16 bits") << Gradient(QImage::Format_Grayscale16);
        QTest::newRow("palette with alpha")
            << Gradient(QImage::Format_ARGB32).convertToFormat(QImage::Format_Indexed8);
        QTest::newRow("one bit") << Gradient(QImage::Format_RGB32).convertToFormat(QImage::Format_Mono);
    }
    void colourTypes()
    {
        QFETCH(QImage, image);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("picture.png"));
        QVERIFY(image.save(file, "png"));
        const QString difference = FirstDifference(ReadPng(file), QtReads(file));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void notAPicture_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(Gradient(QImage::Format_ARGB32).save(&buffer, "png"));
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("text") << QByteArray("not a picture\n");
        QTest::newRow("header only") << png.left(8);
        QTest::newRow("cut in the image data") << png.left(png.size() / 2);
        QByteArray bmp;
        QBuffer bmpBuffer(&bmp);
        bmpBuffer.open(QIODevice::WriteOnly);
        QVERIFY(Gradient(QImage::Format_RGB32).save(&bmpBuffer, "bmp"));
        QTest::newRow("another format") << bmp;
    }
    void notAPicture()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("picture.png"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        QVERIFY(ReadPng(file).isNull());
    }

    void missingFile() { QVERIFY(ReadPng(QStringLiteral(":/no/such.png")).isNull()); }

    // The icon read on demand is the icon read at once, size for size.
    void lazyIconIsTheSameIcon()
    {
        QStringList files;
        for (const QString& name : QDir(QStringLiteral(":/icons")).entryList(QDir::Files))
            files.append(QStringLiteral(":/icons/") + name);
        QVERIFY(files.size() >= 2);
        const QIcon now = PngIcon(files);
        const QIcon lazy = LazyPngIcon(files);
        QVERIFY(!lazy.isNull());
        QCOMPARE(lazy.availableSizes(), now.availableSizes());
        for (int size : {16, 24, 48, 128}) {
            QCOMPARE(lazy.actualSize(QSize(size, size)), now.actualSize(QSize(size, size)));
            const QString difference =
                FirstDifference(lazy.pixmap(size, size).toImage(), now.pixmap(size, size).toImage());
            QVERIFY2(difference.isEmpty(),
                     qPrintable(QString::number(size) + QLatin1String(": ") + difference));
        }
        QVERIFY(LazyPngIcon({QStringLiteral(":/no/such.png")}).isNull());
    }
};

QTEST_MAIN(ImagesTest)
#include "test_images.moc"
