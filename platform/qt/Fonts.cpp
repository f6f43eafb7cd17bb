#include "Fonts.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>

#include <fontconfig/fontconfig.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnela {

namespace {

// The answers are kept with everything they follow from, as this start's
// font configuration has read it: each of its files and folders, the font and
// font cache folders, what it reads from the environment, the language and
// program name the substitution rules are given, and the versions of Qt and
// the font configuration. The configuration is what its files say, so while
// the same files are read, unchanged, in the same environment, so is every
// answer; a file that now comes into it (an include that was missing) is
// among the files read. A change to a file moves its change time.

// Taken before anything reads the font configuration: a file changed since
// may have been read as it was, so no answer is stored against it then.
const timespec g_started = [] {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

constexpr std::string_view kMagic = "tarnela font families 2\n";
constexpr std::string_view kEndOfKey = "--\n";

// Read by the font configuration when it loads and when it fills in a
// pattern's languages (and, in later versions, the desktop's name).
constexpr const char* kEnvironment[] = {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",
                                        "XDG_CONFIG_HOME", "XDG_DATA_HOME",   "XDG_DATA_DIRS",      "XDG_CACHE_HOME",
                                        "FC_LANG",         "LC_ALL",          "LC_CTYPE",           "LANG",
                                        "XDG_CURRENT_DESKTOP"};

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

// One path and the state of what it names: its identity and change time, or
// why there is nothing to read, as fixed-size binary (the key is compared,
// never read back).
void AppendPath(Key& key, char tag, const char* path)
{
    if (std::strpbrk(path, "\t\n")) key.storable = false;  // the path's end must stay unambiguous
    key.text += tag;
    key.text += ' ';
    key.text += path;
    key.text += '\t';
    struct stat st;
    std::int64_t state[4] = {};
    if (stat(path, &st) != 0) {
        key.text += '-';
        state[0] = errno;
    } else {
        // Any change to a file or folder, its contents, its entries or its
        // mode, moves its change time, which no one can set back.
        key.text += '+';
        state[0] = std::int64_t(st.st_dev);
        state[1] = std::int64_t(st.st_ino);
        state[2] = st.st_ctim.tv_sec;
        state[3] = st.st_ctim.tv_nsec;
        // Changed in the last second before the start or since: the
        // configuration may have been read before the change.
        if (st.st_ctim.tv_sec >= g_started.tv_sec - 1) key.storable = false;
    }
    key.text.append(reinterpret_cast<const char*>(state), sizeof state);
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
// font database would load anyway. False when the configuration is read
// under another root, which this cache does not follow.
bool CurrentKey(Key& key)
{
    FcConfig* config = FcConfigGetCurrent();
    if (!config || FcConfigGetSysRoot(config)) return false;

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

// The cache file's text; empty when it is anything but a regular file of a
// sane size. Opened without blocking, so that a pipe put in its place cannot
// hold the window's start.
std::string ReadFile(const std::string& name)
{
    constexpr off_t kMaxCacheBytes = 1 << 20;  // the key of a large setup is a few KiB
    std::string text;
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return text;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxCacheBytes) {
        close(fd);
        return text;
    }
    char buffer[16384];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            text.clear();
            break;
        }
        text.append(buffer, std::size_t(n));
        if (text.size() > std::size_t(kMaxCacheBytes)) {
            text.clear();
            break;
        }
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
    const std::string fileName = CacheFile();
    if (fileName.empty() || !CurrentKey(key)) return QFontDatabase::hasFamily(family);

    // The file: the key, then a line per family, "a <0|1> <family>".
    const std::string stored = ReadFile(fileName);
    const std::string wanted = Escaped(family);
    std::string answers;
    if (stored.compare(0, key.text.size(), key.text) == 0) {
        for (std::size_t line = key.text.size(); line < stored.size();) {
            const std::size_t end = stored.find('\n', line);
            if (end == std::string::npos) break;
            if (end - line >= 4 && stored.compare(line, 2, "a ") == 0 && stored[line + 3] == ' ' &&
                std::string_view(stored).substr(line + 4, end - line - 4) == wanted)
                return stored[line + 2] == '1';
            line = end + 1;
        }
        answers = stored.substr(key.text.size());
    }

    const bool answer = QFontDatabase::hasFamily(family);
    if (key.storable) WriteFile(fileName, key.text + answers + "a " + (answer ? '1' : '0') + ' ' + wanted + '\n');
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
