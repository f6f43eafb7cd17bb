#include "Fonts.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QXmlStreamReader>

#include <fontconfig/fontconfig.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnela {

namespace {

// The answers are kept with everything they follow from: the font
// configuration's files and the places its includes may name (present or
// not), the font and font cache folders, what the configuration reads from
// the environment, the language and program name the substitution rules are
// given, and the versions of Qt and the font configuration. A file that
// changes changes its times, so any change means asking again.

// Taken before anything reads the font configuration: a file changed since
// may have been read as it was, so no answer is stored against it then.
const timespec g_started = [] {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

constexpr std::string_view kMagic = "tarnela font families 1\n";
constexpr std::string_view kEndOfKey = "--\n";

// Read by the font configuration when it loads and when it fills in a
// pattern's languages.
constexpr const char* kEnvironment[] = {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT",
                                        "HOME",            "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                        "XDG_CACHE_HOME",  "FC_LANG",         "LC_ALL",
                                        "LC_CTYPE",        "LANG"};

void AppendNumber(std::string& out, long long n)
{
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, n).ptr;
    out.append(text, end);
}

// The key is made while the configuration is looked at; it is stored only
// when every part of it was whole and settled.
struct Key {
    std::string text;
    bool storable = true;
};

// One path and the state of what it names: its identity, size and times, or
// why there is nothing to read.
void AppendPath(Key& key, char tag, const char* path)
{
    if (std::strpbrk(path, "\t\n")) key.storable = false;  // would not read back as one line
    key.text += tag;
    key.text += ' ';
    key.text += path;
    key.text += '\t';
    struct stat st;
    if (stat(path, &st) != 0) {
        key.text += '-';
        AppendNumber(key.text, errno);
    } else {
        for (long long n : {(long long)st.st_dev, (long long)st.st_ino, (long long)st.st_mode,
                            (long long)st.st_size, (long long)st.st_mtim.tv_sec, (long long)st.st_mtim.tv_nsec,
                            (long long)st.st_ctim.tv_sec, (long long)st.st_ctim.tv_nsec}) {
            AppendNumber(key.text, n);
            key.text += ' ';
        }
        // Changed in the last second before the start or since: the
        // configuration may have been read before the change.
        if (st.st_ctim.tv_sec >= g_started.tv_sec - 1) key.storable = false;
    }
    key.text += '\n';
}

void AppendList(Key& key, char tag, FcStrList* list)
{
    if (!list) {
        key.storable = false;
        return;
    }
    while (const FcChar8* path = FcStrListNext(list)) AppendPath(key, tag, reinterpret_cast<const char*>(path));
    FcStrListDone(list);
}

// What the answers depend on now. Loads the font configuration, which Qt's
// font database would load anyway. False when the configuration is one this
// cache does not follow: read under another root, or the built-in fallback.
bool CurrentKey(Key& key, FcConfig*& config)
{
    config = FcConfigGetCurrent();
    if (!config || FcConfigGetSysRoot(config)) return false;
    FcChar8* main = FcConfigGetFilename(config, nullptr);
    if (!main) return false;
    FcStrFree(main);

    key.text.reserve(16384);
    key.text += kMagic;
    key.text += "qt ";
    key.text += qVersion();
    key.text += "\nfontconfig ";
    AppendNumber(key.text, FcGetVersion());
    key.text += "\nplatform ";
    key.text += QGuiApplication::platformName().toStdString();
    key.text += '\n';
    for (const char* name : kEnvironment) {
        key.text += "env ";
        key.text += name;
        if (const char* value = std::getenv(name)) {
            key.text += '=';
            key.text += value;
            if (std::strchr(value, '\n')) key.storable = false;
        }
        key.text += '\n';
    }
    if (FcStrSet* langs = FcGetDefaultLangs()) {
        key.text += "langs";
        FcStrList* list = FcStrListCreate(langs);
        while (const FcChar8* lang = list ? FcStrListNext(list) : nullptr) {
            key.text += ' ';
            key.text += reinterpret_cast<const char*>(lang);
        }
        if (list) FcStrListDone(list);
        FcStrSetDestroy(langs);
        key.text += '\n';
    }
    // The rules may test the program's name, which the configuration takes
    // from either of these.
    char exe[4096];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) return false;
    exe[length] = '\0';
    key.text += "program ";
    key.text.append(exe, std::size_t(length));
    key.text += ' ';
    key.text += program_invocation_short_name;
    key.text += '\n';
    if (std::strchr(exe, '\n') || std::strchr(program_invocation_short_name, '\n')) key.storable = false;

    // The configuration's files and folders as read; the font folders with
    // their subfolders, and the font cache folders.
    AppendList(key, 'c', FcConfigGetConfigFiles(config));
    AppendList(key, 'f', FcConfigGetFontDirs(config));
    AppendList(key, 'd', FcConfigGetCacheDirs(config));
    key.text += kEndOfKey;
    return true;
}

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Every place an include may name, resolved as the configuration resolves
// it: under the user's configuration folder for the "xdg" prefix, from the
// home folder for "~", else as given when absolute, else in each folder of
// the configuration's search path. A file or folder created at any of them
// later is seen at the next start.
void IncludeTargets(std::set<std::string>& targets, const std::string& name, bool xdg)
{
    if (name.empty()) return;
    const char* home = std::getenv("HOME");
    if (xdg) {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        targets.insert((config ? std::string(config) : std::string(home ? home : "") + "/.config") + '/' + name);
        return;
    }
    if (name.front() == '/') {
        targets.insert(name);
        return;
    }
    if (name.front() == '~') {
        if (home) targets.insert(home + name.substr(1));
        return;
    }
    auto under = [&](const std::string& dir) {
        targets.insert(dir.empty() || dir.back() != '/' ? dir + '/' + name : dir + name);
    };
    // FONTCONFIG_PATH's folders first (an empty one is the root), then the
    // configuration's own.
    if (const char* path = std::getenv("FONTCONFIG_PATH")) {
        for (const char* at = path; *at;) {
            const char* colon = std::strchr(at, ':');
            if (!colon) colon = at + std::strlen(at);
            under(std::string(at, colon));
            at = *colon ? colon + 1 : colon;
        }
    }
    under(TARNELA_FONTCONFIG_CONFDIR);
}

// The include section: each target and its state. False when a file of the
// configuration cannot be read through.
bool IncludeSection(FcConfig* config, Key& section)
{
    std::set<std::string> targets;
    const char* mainName = std::getenv("FONTCONFIG_FILE");
    IncludeTargets(targets, mainName && *mainName ? mainName : "fonts.conf", false);
    FcStrList* files = FcConfigGetConfigFiles(config);
    if (!files) return false;
    bool whole = true;
    while (const FcChar8* raw = FcStrListNext(files)) {
        const QString fileName = QFile::decodeName(reinterpret_cast<const char*>(raw));
        if (!QFileInfo(fileName).isFile()) continue;
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            whole = false;
            break;
        }
        QXmlStreamReader xml(&file);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"include") continue;
            const bool xdg = xml.attributes().value(QStringLiteral("prefix")) == QStringLiteral("xdg");
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            for (const QString& name : {text, text.trimmed()})
                IncludeTargets(targets, QFile::encodeName(name).toStdString(), xdg);
        }
        if (xml.hasError()) {
            whole = false;
            break;
        }
    }
    FcStrListDone(files);
    if (!whole) return false;
    for (const std::string& target : targets) AppendPath(section, 'i', target.c_str());
    return true;
}

std::string CacheFile()
{
    std::string base = Env("XDG_CACHE_HOME");
    if (base.empty() || base.front() != '/') {
        const std::string home = Env("HOME");
        if (home.empty()) return std::string();
        base = home + "/.cache";
    }
    return base + "/tarnela/font-families";
}

std::string ReadFile(const std::string& name)
{
    std::string text;
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[16384];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            text.clear();
            break;
        }
        text.append(buffer, std::size_t(n));
    }
    close(fd);
    return text;
}

std::string Escaped(const QString& family)
{
    std::string out;
    for (char c : family.toStdString()) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Writes the whole file under another name and renames it into place, so that
// a start reading it at the same time sees the old or the new one.
void WriteFile(const std::string& name, const std::string& text)
{
    const std::size_t slash = name.rfind('/');
    if (!QDir().mkpath(QFile::decodeName(name.substr(0, slash).c_str()))) return;
    const std::string temporary = name + '.' + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += std::size_t(n);
    }
    if (close(fd) != 0 || done != text.size() || rename(temporary.c_str(), name.c_str()) != 0)
        unlink(temporary.c_str());
}

// Whether `family` is installed, asked once per family: each question costs
// the font configuration's substitution rules a pass.
bool Installed(const QString& family)
{
    static QHash<QString, bool> installed;
    auto known = installed.constFind(family);
    if (known == installed.constEnd()) known = installed.insert(family, FamilyInstalled(family));
    return *known;
}

}  // namespace

bool FamilyInstalled(const QString& family)
{
    Key key;
    FcConfig* config = nullptr;
    const std::string fileName = CacheFile();
    if (fileName.empty() || !CurrentKey(key, config)) return QFontDatabase::hasFamily(family);

    // The file: the key, the include targets with their states, the answers.
    const std::string stored = ReadFile(fileName);
    const std::string wanted = Escaped(family);
    std::string includes;
    std::string answers;
    bool includesHold = false;
    if (stored.compare(0, key.text.size(), key.text) == 0) {
        std::size_t at = key.text.size();
        Key now;
        while (at < stored.size() && stored[at] == 'i') {
            const std::size_t tab = stored.find('\t', at);
            const std::size_t end = stored.find('\n', at);
            if (tab == std::string::npos || end == std::string::npos || tab > end) break;
            AppendPath(now, 'i', stored.substr(at + 2, tab - at - 2).c_str());
            at = end + 1;
        }
        if (now.text == std::string_view(stored).substr(key.text.size(), at - key.text.size())) {
            includes = std::move(now.text);
            includesHold = true;
            // a <0|1> <family>
            for (std::size_t line = at; line < stored.size();) {
                const std::size_t end = stored.find('\n', line);
                if (end == std::string::npos) break;
                if (end - line >= 4 && stored.compare(line, 2, "a ") == 0 && stored[line + 3] == ' ' &&
                    std::string_view(stored).substr(line + 4, end - line - 4) == wanted)
                    return stored[line + 2] == '1';
                line = end + 1;
            }
            answers = stored.substr(at);
        }
    }

    const bool answer = QFontDatabase::hasFamily(family);
    if (!includesHold) {
        Key section;
        if (!IncludeSection(config, section) || !section.storable) return answer;
        includes = std::move(section.text);
    }
    if (key.storable)
        WriteFile(fileName, key.text + includes + answers + "a " + (answer ? '1' : '0') + ' ' + wanted + '\n');
    return answer;
}

QFont FormFont(const QString& family, int pixelSize)
{
    QFont font;
    if (Installed(family)) {
        font = QFont(family);
    } else {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setStretch(QFont::Condensed);
    }
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace tarnela
