// The version data reader, on this executable's own file (which carries the
// fixture data of fixture_version.json.in) and on damaged data.
#include "MyAboutBox.h"
#include "VersionInfo.h"

#include <QCoreApplication>
#include <QTemporaryFile>
#include <QtTest>

#include "AboutTestSupport.h"

#include <cstring>
#include <vector>

using namespace tarnela;

namespace {

// Asks for the size first and then fills a block of exactly that size, passing back unchanged the
// handle the size call returned; an empty array means no version data or a failed read, and
// callers test for that with isEmpty.
QByteArray ReadOwnVersionData()
{
    const QString exe = QCoreApplication::applicationFilePath();
    std::uint32_t handle = 123;
    const std::uint32_t size = GetFileVersionInfoSize(exe, &handle);
    if (size == 0) return {};
    QByteArray block(qsizetype(size), '\0');
    if (!GetFileVersionInfo(exe, handle, size, block.data())) return {};
    return block;
}

// A missing path gives an empty QString, so callers that need to tell a missing entry from an
// empty one pass found; len goes to VersionString as VerQueryValue returned it.
QString QueryText(const QByteArray& block, const QString& path, bool* found = nullptr)
{
    const void* value = nullptr;
    std::uint32_t len = 0;
    const bool ok = VerQueryValue(block.constData(), std::uint32_t(block.size()), path, &value, &len);
    if (found) *found = ok;
    return ok ? VersionString(value, len) : QString();
}

}  // namespace

class VersionInfoTest : public QObject {
    Q_OBJECT
private slots:
    void readsTheTablesOfItsOwnFile()
    {
        const QByteArray block = ReadOwnVersionData();
        QVERIFY(!block.isEmpty());

        const void* value = nullptr;
        std::uint32_t len = 0;
        QVERIFY(VerQueryValue(block.constData(), block.size(), "\\VarFileInfo\\Translation", &value, &len));
        // Eight bytes are four 16-bit words, read as two language and code-page pairs; they are
        // the table names 040904b0 and 041904e3 used in the string paths below.
        QCOMPARE(len, 8u);  // two pairs, first one first
        std::uint16_t pairs[4];
        std::memcpy(pairs, value, sizeof pairs);
        QCOMPARE(pairs[0], std::uint16_t(0x0409));
        QCOMPARE(pairs[1], std::uint16_t(0x04b0));
        QCOMPARE(pairs[2], std::uint16_t(0x0419));
        QCOMPARE(pairs[3], std::uint16_t(0x04e3));

        QVERIFY(VerQueryValue(block.constData(), block.size(), "\\", &value, &len));
        QCOMPARE(len, 8u);
        std::uint16_t version[4];
        std::memcpy(version, value, sizeof version);
        QCOMPARE(std::vector<int>(version, version + 4), (std::vector<int>{9, 8, 7, 6}));
    }

    // Key names match whatever their case, but only whole keys: "Product" and "ProductNameX" both
    // miss ProductName.
    void looksUpStringsByPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("text");
        QTest::newRow("product") << "\\StringFileInfo\\040904b0\\ProductName" << true << "Fixture Product";
        QTest::newRow("other table") << "\\StringFileInfo\\041904e3\\FileDescription" << true
                                     << "Not the first translation";
        QTest::newRow("keys ignore case")
            << "\\stringfileinfo\\040904B0\\PRODUCTNAME" << true << "Fixture Product";
        QTest::newRow("empty entry") << "\\StringFileInfo\\040904b0\\Comments" << true << "";
        QTest::newRow("missing entry") << "\\StringFileInfo\\040904b0\\FileDescription" << false << "";
        QTest::newRow("missing table") << "\\StringFileInfo\\040904e3\\ProductName" << false << "";
        QTest::newRow("key prefix is no match") << "\\StringFileInfo\\040904b0\\Product" << false << "";
        QTest::newRow("key longer than entry") << "\\StringFileInfo\\040904b0\\ProductNameX" << false << "";
    }
    void looksUpStringsByPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, found);
        QFETCH(QString, text);
        const QByteArray block = ReadOwnVersionData();
        bool ok = false;
        // Text alone cannot separate "empty entry" from "missing entry", since both give an empty
        // string, so the found flag is checked as well.
        QCOMPARE(QueryText(block, path, &ok), text);
        QCOMPARE(ok, found);
    }

    // The box builds its query paths from the first translation of the table,
    // not from a fixed language; a missing entry leaves its label empty.
    void aboutBoxUsesTheFirstTranslation()
    {
        TAboutBoxMy box;
        QCOMPARE(Text(box, "labProduct"), QString("Fixture Product"));
        QCOMPARE(Text(box, "labVersion"), QString("9.8.7.6"));
        // FileDescription exists only in the second table, 041904e3, so a lookup in the first
        // translation misses it and the label stays empty.
        QCOMPARE(Text(box, "labDescription"), QString());
    }

    void filesWithoutVersionData_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("ELF without the section") << QString(TARNELA_TEST_NOVERSION_EXE);
        QTest::newRow("missing file") << QString("/nonexistent/tarnela");
        QTest::newRow("text file") << QString(TARNELA_TEST_SOURCE_FILE);
        QTest::newRow("directory") << QString("/");
    }
    void filesWithoutVersionData()
    {
        QFETCH(QString, file);
        // The handle starts nonzero so the check below shows that a failed size call sets it to 0.
        std::uint32_t handle = 7;
        QCOMPARE(GetFileVersionInfoSize(file, &handle), 0u);
        QCOMPARE(handle, 0u);
        char buf[16];
        // A 16-byte buffer with handle 0 must still be refused for each of these files.
        QVERIFY(!GetFileVersionInfo(file, 0, sizeof buf, buf));
    }

    // An ELF header that points its section table past the end of the file.
    void damagedElfHeaders()
    {
        QFile self(QCoreApplication::applicationFilePath());
        QVERIFY(self.open(QIODevice::ReadOnly));
        // The first 4096 bytes keep the ELF headers, but the section table they point to lies past
        // the end of the shortened copy.
        QByteArray elf = self.read(4096);
        QTemporaryFile tmp;
        QVERIFY(tmp.open());
        tmp.write(elf);  // headers kept, sections cut off
        tmp.flush();
        QCOMPARE(GetFileVersionInfoSize(tmp.fileName(), nullptr), 0u);
    }

    // Every cut of the data and every corrupted length word must fail softly,
    // never read outside the block and never loop.
    void damagedBlocks()
    {
        const QByteArray block = ReadOwnVersionData();
        QVERIFY(block.size() > 16);
        const QString path = "\\StringFileInfo\\040904b0\\FileVersion";
        // Each prefix, from 0 bytes up to one byte short of the whole, is queried in a vector of
        // exactly that length. Any success must return a value wholly inside the prefix, with len
        // counted in 2-byte units, hence len * 2.
        for (qsizetype cut = 0; cut < block.size(); ++cut) {
            std::vector<char> part(block.begin(), block.begin() + cut);  // exact-size heap copy
            const void* value = nullptr;
            std::uint32_t len = 0;
            if (VerQueryValue(part.data(), std::uint32_t(part.size()), path, &value, &len)) {
                const auto* v = static_cast<const char*>(value);
                QVERIFY(v >= part.data() && v + len * 2 <= part.data() + part.size());
            }
        }
        // Each even offset gets each of three 16-bit words in turn, written in host byte order: 0,
        // 2 and 0xFFFF. The query must either fail or return a value inside the damaged block.
        for (qsizetype at = 0; at + 1 < block.size(); at += 2) {
            for (std::uint16_t bad : {std::uint16_t(0), std::uint16_t(2), std::uint16_t(0xFFFF)}) {
                QByteArray damaged = block;
                std::memcpy(damaged.data() + at, &bad, 2);
                const void* value = nullptr;
                std::uint32_t len = 0;
                if (VerQueryValue(damaged.constData(), std::uint32_t(damaged.size()), path, &value, &len)) {
                    const auto* v = static_cast<const char*>(value);
                    QVERIFY(v >= damaged.constData() && v + len * 2 <= damaged.constData() + damaged.size());
                }
            }
        }
    }
};

// The private slots run in declaration order, and each slot ending in _data supplies the rows for
// the slot of the same name without it.
QTEST_MAIN(VersionInfoTest)
#include "test_versioninfo.moc"
