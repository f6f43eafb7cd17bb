// Whether a form's font family is installed is kept in the user's cache
// between starts. The answer must be QFontDatabase::hasFamily's for every
// family, under the system's font configuration and under one with alias
// rules of its own (TARNELA_FONTS_TEST_CONFIG=own), whether it comes from the
// cache or not; a change to anything it depends on must be seen at the next
// start; and an unusable cache must only cost the time.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include "Fonts.h"

using tarnela::FamilyInstalled;
using tarnela::FormFont;

namespace {

// Alias rules the system's configuration does not have: one family that is
// not installed resolves to one that is, and one name made up for the test
// does too.
const char* const kOwnRules = R"(
  <alias><family>Tarnela Alias</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <match target="pattern">
    <test name="family"><string>Tahoma</string></test>
    <edit name="family" mode="assign" binding="strong"><string>DejaVu Serif</string></edit>
  </match>
)";

// A rule that makes "Tarnela Later" resolve to an installed family.
const char* const kLaterRule =
    R"(<?xml version="1.0"?><fontconfig><alias><family>Tarnela Later</family>)"
    R"(<prefer><family>DejaVu Sans</family></prefer></alias></fontconfig>)";
const char* const kNoRule = R"(<?xml version="1.0"?><fontconfig></fontconfig>)";

bool OwnConfig() { return qgetenv("TARNELA_FONTS_TEST_CONFIG") == "own"; }

void Write(const QString& fileName, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(fileName).path());
    QFile file(fileName);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(fileName));
    file.write(text);
}

QByteArray Read(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The system's configuration, then a world's own parts: its own font cache
// folder first, so that the font configuration writes nothing outside it.
QByteArray WorldConfig(const QString& world)
{
    return QStringLiteral(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <cachedir>%1/fccache</cachedir>
  <dir>%1/fonts</dir>
  <include ignore_missing="yes">%2/fonts.conf</include>
  <include ignore_missing="yes">%1/later.conf</include>
  <include ignore_missing="yes">%1/extra.conf</include>
  <include ignore_missing="yes">%1/conf.d</include>
  <include ignore_missing="yes">relative-later.conf</include>
  <include ignore_missing="yes" prefix="xdg">tarnela-test/later.conf</include>
  %3
</fontconfig>
)")
        .arg(world, QStringLiteral(TARNELA_FONTCONFIG_CONFDIR), QString::fromLatin1(kOwnRules))
        .toUtf8();
}

// The font configuration's own files are read once a process: each start of a
// world is a process of its own, this program run with --decide.
struct Decision {
    bool installed = false;  // FamilyInstalled
    bool qt = false;         // QFontDatabase::hasFamily
};

Decision Decide(const QString& world, const QString& family, const QByteArray& lang = "ru_RU.UTF-8")
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), world + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), world + QStringLiteral("/xdg"));
    env.insert(QStringLiteral("FONTCONFIG_FILE"), world + QStringLiteral("/fonts.conf"));
    env.insert(QStringLiteral("FONTCONFIG_PATH"), world + QStringLiteral("/path"));
    env.insert(QStringLiteral("LANG"), QString::fromLatin1(lang));
    for (const char* name : {"XDG_CACHE_HOME", "LC_ALL", "LC_CTYPE", "FC_LANG", "TARNELA_FONTS_TEST_CONFIG"})
        env.remove(QString::fromLatin1(name));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--decide"), family});
    Decision d;
    if (!child.waitForFinished(60000) || child.exitCode() != 0) {
        qWarning("--decide failed: %s", child.readAllStandardError().constData());
        return d;
    }
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    d.installed = words.value(0) == "1";
    d.qt = words.value(1) == "1";
    return d;
}

QString WorldCache(const QString& world) { return world + QStringLiteral("/home/.cache/tarnela/font-families"); }

// Sets the cache's answer for "Tarnela Later" to `installed`.
void Tamper(const QString& world, bool installed)
{
    QByteArray text = Read(WorldCache(world));
    const QByteArray from = QByteArray("a ") + (installed ? '0' : '1') + " Tarnela Later\n";
    QVERIFY2(text.contains(from), text.right(200).constData());
    text.replace(from, QByteArray("a ") + (installed ? '1' : '0') + " Tarnela Later\n");
    Write(WorldCache(world), text);
}

}  // namespace

class FontsTest : public QObject {
    Q_OBJECT
private slots:
    void sameAnswerAsQt_data();
    void sameAnswerAsQt();
    void unusableCache_data();
    void unusableCache();
    void nextStartSeesChange_data();
    void nextStartSeesChange();
};

void FontsTest::sameAnswerAsQt_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("ownAnswer");  // hasFamily under the test's own rules: -1 as under the system's
    QTest::newRow("installed") << "DejaVu Sans" << -1;
    QTest::newRow("installed, other case") << "dejavu SANS" << -1;
    QTest::newRow("installed, Type 1") << "Nimbus Sans" << -1;
    QTest::newRow("Tahoma") << "Tahoma" << 1;
    QTest::newRow("MS Sans Serif") << "MS Sans Serif" << -1;
    QTest::newRow("Helvetica") << "Helvetica" << -1;
    QTest::newRow("Arial") << "Arial" << -1;
    QTest::newRow("generic sans-serif") << "sans-serif" << -1;
    QTest::newRow("Qt's Sans Serif") << "Sans Serif" << -1;
    QTest::newRow("monospace") << "monospace" << -1;
    QTest::newRow("own alias") << "Tarnela Alias" << 1;
    QTest::newRow("missing") << "No Such Family 4711" << 0;
    QTest::newRow("foundry in brackets") << "DejaVu Sans [PfEd]" << -1;
    QTest::newRow("missing foundry") << "Tahoma [Microsoft]" << 1;
    QTest::newRow("brackets alone") << "[DejaVu Sans]" << -1;
    QTest::newRow("list with a comma") << "DejaVu Sans, Verdana" << -1;
    QTest::newRow("comma, no space") << "Tahoma,Arial" << -1;
    QTest::newRow("spaces around") << "  DejaVu Sans  " << -1;
    QTest::newRow("line break") << "DejaVu\nSans" << -1;
    QTest::newRow("backslash") << "DejaVu\\Sans" << -1;
    QTest::newRow("Cyrillic") << "Шрифт" << -1;
    QTest::newRow("empty") << "" << -1;
}

// Cold (no cache), warm (from the file the cold call wrote) and through
// FormFont, the same as Qt; the file holds the answer.
void FontsTest::sameAnswerAsQt()
{
    QFETCH(QString, family);
    QFETCH(int, ownAnswer);
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/tarnela/font-families");
    QFile::remove(cache);
    const bool qt = QFontDatabase::hasFamily(family);
    if (OwnConfig() && ownAnswer >= 0) QCOMPARE(qt, ownAnswer == 1);  // the rules are in force
    QCOMPARE(FamilyInstalled(family), qt);
    QString escaped = family;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'\n', QStringLiteral("\\n"));
    const QByteArray line = QByteArray("\na ") + (qt ? '1' : '0') + ' ' + escaped.toUtf8() + '\n';
    QVERIFY2(Read(cache).contains(line), qPrintable(family));
    QCOMPARE(FamilyInstalled(family), qt);

    QFont expected;
    if (qt) {
        expected = QFont(family);
    } else {
        expected = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        expected.setStretch(QFont::Condensed);
    }
    expected.setPixelSize(11);
    QCOMPARE(FormFont(family, 11), expected);
}

void FontsTest::unusableCache_data()
{
    QTest::addColumn<QString>("setting");
    QTest::newRow("cache folder under a file") << "file";
    QTest::newRow("no home, no cache folder") << "none";
    QTest::newRow("damaged file") << "damaged";
    QTest::newRow("cut short") << "short";
    QTest::newRow("a pipe in its place") << "pipe";
    QTest::newRow("too large to be ours") << "large";
}

// The answers stay Qt's; a damaged file is written anew.
void FontsTest::unusableCache()
{
    QFETCH(QString, setting);
    const QByteArray home = qgetenv("HOME");
    const QByteArray cacheHome = qgetenv("XDG_CACHE_HOME");
    const QString cache = QString::fromUtf8(cacheHome) + QStringLiteral("/tarnela/font-families");
    QTemporaryDir dir;
    if (setting == u"file") {
        Write(dir.filePath(QStringLiteral("file")), "not a folder");
        qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("file/cache")).toUtf8());
    } else if (setting == u"none") {
        qunsetenv("XDG_CACHE_HOME");
        qunsetenv("HOME");
    } else {
        QFile::remove(cache);
        QVERIFY(FamilyInstalled(QStringLiteral("DejaVu Sans")));
        const QByteArray good = Read(cache);
        if (setting == u"pipe") {
            // Nothing ever writes to it: reading it must not wait.
            QFile::remove(cache);
            QCOMPARE(mkfifo(QFile::encodeName(cache).constData(), 0600), 0);
        } else if (setting == u"large") {
            // A whole key, then more than any cache holds, then a wrong
            // answer: a file this size is not read at all.
            const QByteArray key = good.left(good.indexOf("\na ") + 1);
            Write(cache, key + QByteArray(1 << 20, '\n') + "a 1 No Such Family 4711\n");
        } else {
            Write(cache, setting == u"damaged" ? QByteArray("\x01garbage\na 1 Tahoma\n") : good.left(good.size() / 2));
        }
    }
    for (const char* family : {"DejaVu Sans", "Tahoma", "No Such Family 4711"}) {
        const QString name = QString::fromLatin1(family);
        QCOMPARE(FamilyInstalled(name), QFontDatabase::hasFamily(name));
        QCOMPARE(FamilyInstalled(name), QFontDatabase::hasFamily(name));
    }
    qputenv("HOME", home);
    qputenv("XDG_CACHE_HOME", cacheHome);
    if (setting == u"file") QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("file/cache"))));
    if (setting == u"damaged" || setting == u"short" || setting == u"pipe" || setting == u"large")
        QVERIFY(Read(cache).startsWith("tarnela font families 2\n") && Read(cache).contains("\na 0 No Such Family 4711\n"));
}

void FontsTest::nextStartSeesChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("flips");  // the change changes Qt's answer
    QTest::newRow("an include that was missing appears") << "later.conf" << true;
    QTest::newRow("an included file is rewritten") << "extra.conf" << true;
    QTest::newRow("an included folder gains a file") << "conf.d/50-later.conf" << true;
    QTest::newRow("a file appears on the search path") << "path/relative-later.conf" << true;
    QTest::newRow("a file appears in the user's settings") << "xdg/tarnela-test/later.conf" << true;
    QTest::newRow("a font folder changes") << "fonts/readme.txt" << false;
    QTest::newRow("the language changes") << "LANG" << false;
}

// A world with the system's configuration and its own includes; a first start
// keeps the answer, then one thing changes and the next start must answer as
// Qt does then. Where the change leaves Qt's answer as it was, the kept answer
// is first turned round: the next start must not take it.
void FontsTest::nextStartSeesChange()
{
    QFETCH(QString, change);
    QFETCH(bool, flips);
    if (OwnConfig()) QSKIP("each world has a configuration of its own");
    QTemporaryDir dir;
    const QString world = dir.path();
    Write(world + QStringLiteral("/fonts.conf"), WorldConfig(world));
    QDir().mkpath(world + QStringLiteral("/fonts"));
    QDir().mkpath(world + QStringLiteral("/conf.d"));
    QDir().mkpath(world + QStringLiteral("/home"));
    Write(world + QStringLiteral("/extra.conf"), change == u"extra.conf" ? kLaterRule : kNoRule);
    const QString family = QStringLiteral("Tarnela Later");

    // The first start fills the world's font cache; a start a moment later,
    // with nothing changed in the last second, keeps its answer.
    Decide(world, family);
    QThread::sleep(2);
    const Decision first = Decide(world, family);
    QCOMPARE(first.installed, first.qt);
    QVERIFY2(Read(WorldCache(world)).contains(QByteArray("\na ") + (first.qt ? '1' : '0') + " Tarnela Later\n"),
             "the answer was not kept");
    if (!flips) {
        Tamper(world, !first.qt);
        QCOMPARE(Decide(world, family).installed, !first.qt);  // the kept answer is used while nothing changes
    }

    QByteArray lang = "ru_RU.UTF-8";
    if (change == u"LANG")
        lang = "de_DE.UTF-8";
    else if (change == u"extra.conf")
        Write(world + u'/' + change, kNoRule);
    else
        Write(world + u'/' + change, change.endsWith(u".conf") ? kLaterRule : "text");
    const Decision next = Decide(world, family, lang);
    if (flips) QCOMPARE(next.qt, !first.qt);
    QCOMPARE(next.installed, next.qt);
}

int main(int argc, char* argv[])
{
    // A start of a test world: the family's answer, then Qt's.
    if (argc == 3 && qstrcmp(argv[1], "--decide") == 0) {
        QApplication app(argc, argv);
        const QString family = QString::fromUtf8(argv[2]);
        const bool installed = FamilyInstalled(family);
        std::printf("%d %d\n", installed ? 1 : 0, QFontDatabase::hasFamily(family) ? 1 : 0);
        return 0;
    }
    QTemporaryDir scratch;
    QByteArray cacheHome = scratch.path().toUtf8();
    if (OwnConfig()) {
        cacheHome = qgetenv("TARNELA_FONTS_TEST_DIR");
        if (cacheHome.isEmpty()) {
            // The system's configuration and the test's rules after it. Answers
            // are kept only against files older than the process, so the test
            // starts anew a moment after writing them.
            QTemporaryDir dir;
            dir.setAutoRemove(false);
            QFile file(dir.filePath(QStringLiteral("fonts.conf")));
            if (!file.open(QIODevice::WriteOnly)) return 2;
            file.write(QStringLiteral(R"(<?xml version="1.0"?>
<fontconfig><include>%1/fonts.conf</include>%2</fontconfig>
)")
                           .arg(QStringLiteral(TARNELA_FONTCONFIG_CONFDIR), QString::fromLatin1(kOwnRules))
                           .toUtf8());
            file.close();
            qputenv("FONTCONFIG_FILE", file.fileName().toUtf8());
            qputenv("TARNELA_FONTS_TEST_DIR", dir.path().toUtf8());
            QThread::sleep(2);
            execv("/proc/self/exe", argv);
            return 2;
        }
    }
    qputenv("XDG_CACHE_HOME", cacheHome);
    int result = 0;
    {
        QApplication app(argc, argv);
        FontsTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    if (OwnConfig()) QDir(QString::fromUtf8(cacheHome)).removeRecursively();
    return result;
}

#include "test_fonts.moc"
