/*
 * Finds a named section in a little-endian ELF file and reads its bytes, then walks those bytes as
 * a tree of nodes. Each node holds a 16-bit length, a value length and a type word, then a
 * NUL-terminated UTF-16 key, then its value and its children, each starting on a 4-byte boundary.
 * GetFileVersionInfoSize and GetFileVersionInfo each open the file and locate the section afresh
 * through locate and findSection. VerQueryValue works only on the caller's copy: parseNode bounds
 * every node by the block size, keyIs matches path parts, and the result points into that copy.
 */
#include "VersionInfo.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <cstring>
#include <elf.h>
#include <optional>
#include <string>

namespace tarnela {
namespace {

// Byte offset and length of the version section within the file.
struct Range {
    quint64 offset = 0;
    quint64 size = 0;
};

// Larger pieces are read where they are needed.
constexpr quint64 kMaxSpan = 1 << 20;

template <typename T>
bool readAt(QFile& f, quint64 offset, T* out)
{
    return f.seek(static_cast<qint64>(offset)) &&
           f.read(reinterpret_cast<char*>(out), sizeof(T)) == qint64(sizeof(T));
}

// Bytes [offset, offset + size) of the file, read at once; empty when the
// read fails or comes short. Asking the file for each small piece costs more
// than the pieces.
QByteArray readSpan(QFile& f, quint64 offset, quint64 size)
{
    // An offset above qint64's range cannot be passed to seek, and anything over kMaxSpan comes
    // back empty, so callers fall back to reading piece by piece.
    if (offset > quint64(std::numeric_limits<qint64>::max()) || size > kMaxSpan || !f.seek(qint64(offset)))
        return QByteArray();
    QByteArray bytes = f.read(qint64(size));
    return quint64(bytes.size()) == size ? bytes : QByteArray();
}

// Where the version section lies in the file, from the ELF section headers.
// The headers and their names are read in one piece each where they lie
// wholly in the file; anything else is read where it lies, as before.
template <typename Ehdr, typename Shdr>
std::optional<Range> findSection(QFile& f)
{
    Ehdr eh;
    // Refuses a header whose entry size differs from Shdr, that has no sections, or whose
    // name-table index is undefined or past the last section.
    if (!readAt(f, 0, &eh) || eh.e_shentsize != sizeof(Shdr) || eh.e_shnum == 0 ||
        eh.e_shstrndx == SHN_UNDEF || eh.e_shstrndx >= eh.e_shnum)
        return std::nullopt;
    const quint64 fileSize = quint64(f.size());
    const quint64 tableSize = quint64(eh.e_shnum) * sizeof(Shdr);
    // Written as a subtraction so that offset plus size cannot overflow: with e_shoff 1000 and 10
    // entries of 64 bytes, the table fits only if the file is at least 1640 bytes.
    const bool tableInFile = quint64(eh.e_shoff) <= fileSize && tableSize <= fileSize - quint64(eh.e_shoff);
    const QByteArray table = tableInFile ? readSpan(f, quint64(eh.e_shoff), tableSize) : QByteArray();
    auto header = [&](quint64 index, Shdr* sh) {
        // An empty table means it was outside the file or over kMaxSpan; otherwise index < e_shnum
        // keeps the memcpy inside it.
        if (!table.isEmpty()) {
            std::memcpy(sh, table.constData() + index * sizeof(Shdr), sizeof(Shdr));
            return true;
        }
        return readAt(f, quint64(eh.e_shoff) + index * sizeof(Shdr), sh);
    };
    Shdr names;
    if (!header(eh.e_shstrndx, &names) || names.sh_type != SHT_STRTAB || names.sh_offset > fileSize ||
        names.sh_size > fileSize - names.sh_offset)
        return std::nullopt;
    const QByteArray nameBytes = readSpan(f, quint64(names.sh_offset), quint64(names.sh_size));
    // Counting the NUL means a longer name that shares the prefix does not match;
    // ".tarnela_version" gives 17 bytes, which fits name[64].
    const std::size_t wantedLen = std::strlen(kVersionSectionName) + 1;
    for (quint64 i = 0; i < eh.e_shnum; ++i) {
        Shdr sh;
        if (!header(i, &sh)) return std::nullopt;
        if (sh.sh_name >= names.sh_size || names.sh_size - sh.sh_name < wantedLen) continue;
        char name[64] = {};
        if (!nameBytes.isEmpty()) {
            // readSpan returns all or nothing, so a non-empty nameBytes covers the whole table and
            // the check above keeps these bytes inside it.
            std::memcpy(name, nameBytes.constData() + sh.sh_name, wantedLen);
        } else if (!f.seek(qint64(names.sh_offset + sh.sh_name)) ||
                   f.read(name, qint64(wantedLen)) != qint64(wantedLen)) {
            continue;
        }
        if (std::memcmp(name, kVersionSectionName, wantedLen) != 0) continue;
        // The first section with the name decides the result: a NOBITS section or one reaching
        // past the file ends the search with nothing.
        if (sh.sh_type == SHT_NOBITS || sh.sh_offset > fileSize || sh.sh_size > fileSize - sh.sh_offset)
            return std::nullopt;
        return Range{quint64(sh.sh_offset), quint64(sh.sh_size)};
    }
    return std::nullopt;
}

std::optional<Range> locate(QFile& f)
{
    unsigned char ident[EI_NIDENT];
    // Only little-endian files are accepted, because word() reads bytes in that order; a file
    // shorter than EI_NIDENT fails the read.
    if (!readAt(f, 0, &ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 || ident[EI_DATA] != ELFDATA2LSB)
        return std::nullopt;
    std::optional<Range> r;
    if (ident[EI_CLASS] == ELFCLASS64)
        r = findSection<Elf64_Ehdr, Elf64_Shdr>(f);
    else if (ident[EI_CLASS] == ELFCLASS32)
        r = findSection<Elf32_Ehdr, Elf32_Shdr>(f);
    // The root node's length is a 16-bit word, so data over 0xFFFF bytes cannot form one node; an
    // empty section is refused too.
    if (!r || r->size == 0 || r->size > 0xFFFF)  // one node can't be larger
        return std::nullopt;
    return r;
}

std::uint16_t word(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// Rounds up to a multiple of 4: 13 gives 16, and 16 stays 16.
constexpr std::uint32_t align4(std::uint32_t n) { return (n + 3u) & ~3u; }

struct Node {
    std::uint32_t begin = 0, end = 0;  // whole node
    std::uint32_t key = 0;             // first UTF-16 unit of the key
    std::uint32_t value = 0, valueBytes = 0, valueLength = 0;
    std::uint32_t children = 0;
};

// Parses the node at `at`; nullopt if it does not fit inside [at, limit).
std::optional<Node> parseNode(const unsigned char* b, std::uint32_t at, std::uint32_t limit)
{
    // Six bytes are the three header words: length, value length and type.
    if (at > limit || limit - at < 6) return std::nullopt;
    const std::uint32_t length = word(b + at);
    if (length < 6 || length > limit - at) return std::nullopt;
    Node n;
    n.begin = at;
    n.end = at + length;
    n.valueLength = word(b + at + 2);
    // Type 1 marks text, whose value length counts UTF-16 units; any other type counts bytes.
    const bool text = word(b + at + 4) == 1;
    n.key = at + 6;
    std::uint32_t p = n.key;
    for (;; p += 2) {
        if (p + 2 > n.end) return std::nullopt;
        if (word(b + p) == 0) break;
    }
    // Example: three key units at 6, 8 and 10 with the NUL at 12 leave p at 12, so the value
    // starts at align4(14) = 16.
    n.value = align4(p + 2);
    n.valueBytes = text ? n.valueLength * 2 : n.valueLength;
    if (n.value > n.end || n.valueBytes > n.end - n.value) return std::nullopt;
    if (text && n.valueLength > 0 && word(b + n.value + n.valueBytes - 2) != 0)
        return std::nullopt;  // a string must carry its NUL
    // Clamped to end, so a node whose padding would run past it has no children.
    n.children = std::min(align4(n.value + n.valueBytes), n.end);
    return n;
}

// ASCII units compare without case, others exactly; the key must end just where name does, so "Ab"
// does not match the key "Abc".
bool keyIs(const unsigned char* b, const Node& n, const QString& name)
{
    std::uint32_t p = n.key;
    for (QChar c : name) {
        const std::uint16_t k = word(b + p);
        const bool same =
            k == c.unicode() || (k < 0x80 && c.unicode() < 0x80 && QChar(k).toLower() == c.toLower());
        if (k == 0 || !same) return false;
        p += 2;
    }
    return word(b + p) == 0;
}

}  // namespace

// Set first, so it is 0 on every failure path too.
std::uint32_t GetFileVersionInfoSize(const QString& fileName, std::uint32_t* handle)
{
    if (handle) *handle = 0;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const auto r = locate(f);
    return r ? std::uint32_t(r->size) : 0;
}

bool GetFileVersionInfo(const QString& fileName, std::uint32_t, std::uint32_t len, void* data)
{
    QFile f(fileName);
    if (!data || !f.open(QIODevice::ReadOnly)) return false;
    const auto r = locate(f);
    if (!r) return false;
    // A smaller len copies only a prefix; VerQueryValue then bounds its reads by the size it is
    // given.
    const qint64 n = qint64(std::min<quint64>(len, r->size));
    return f.seek(qint64(r->offset)) && f.read(static_cast<char*>(data), n) == n;
}

bool VerQueryValue(const void* block, std::uint32_t blockSize, const QString& subBlock, const void** buffer,
                   std::uint32_t* len)
{
    if (!block || !buffer || !len) return false;
    const auto* b = static_cast<const unsigned char*>(block);
    auto node = parseNode(b, 0, blockSize);
    if (!node) return false;
    // "\\" splits into no parts, so the root's own value comes back; "\\VarFileInfo\\Translation"
    // descends two levels.
    for (const QString& part : subBlock.split(u'\\', Qt::SkipEmptyParts)) {
        std::optional<Node> found;
        for (std::uint32_t at = node->children; at < node->end;) {
            const auto child = parseNode(b, at, node->end);
            // A malformed sibling fails the whole query instead of being skipped.
            if (!child) return false;
            if (keyIs(b, *child, part)) {
                found = child;
                break;
            }
            at = align4(child->end);
        }
        if (!found) return false;
        node = found;
    }
    *buffer = b + node->value;
    *len = node->valueLength;
    return true;
}

QString StringFileInfoPath(const void* translation, const char* entry)
{
    std::uint16_t pair[2];
    // Copied out because a pointer into the block need not be aligned for 16-bit reads; the pair
    // (0x0419, 0x04e3) gives the table name "041904e3".
    std::memcpy(pair, translation, sizeof pair);
    return QString::asprintf("\\StringFileInfo\\%04x%04x\\%s", unsigned(pair[0]), unsigned(pair[1]), entry);
}

QString VersionString(const void* value, std::uint32_t len)
{
    // len counts the NUL, so 1 yields an empty string; 0 is taken as no value.
    if (value == nullptr || len == 0) return QString();
    std::u16string text(len - 1, u'\0');  // without the NUL
    std::memcpy(text.data(), value, (len - 1) * sizeof(char16_t));
    return QString::fromStdU16String(text);
}

}  // namespace tarnela
