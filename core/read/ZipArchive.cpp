/*
 * Feeds minizip through custom I/O callbacks reading from a Source, either a file via pread or the
 * caller's bytes. The constructor reads the whole central directory into a name-to-entry map plus
 * a list of names in order. Any failure there sets openStatus_, which every later Read returns.
 * Read looks an entry up, refuses encrypted or over-budget ones and deducts the entry's size. It
 * then seeks to the stored position and inflates in 64 KiB pieces, checking the promised size and
 * the CRC.
 */
#include "ZipArchive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnela::read {

// The archive's bytes for minizip: a file read with pread, or the caller's
// buffer. A failed open or read is remembered, so that a file that cannot be
// read is told from one that is not a zip.
struct ZipArchive::Source {
    int fd = -1;
    std::string_view bytes;
    std::uint64_t size = 0;
    std::uint64_t position = 0;
    bool failed = false;
};

namespace {

using Source = ZipArchive::Source;

// An archive with more entries than any workbook has is not read: the
// directory is held whole.
constexpr std::uint64_t kMaxEntries = 100000;

voidpf OpenSource(voidpf opaque, const void*, int mode)
{
    auto* source = static_cast<Source*>(opaque);
    // Only read mode is accepted; each open starts at position 0.
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    source->position = 0;
    return source;
}

uLong ReadSource(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* source = static_cast<Source*>(stream);
    if (source->position >= source->size) return 0;
    const std::uint64_t want = std::min<std::uint64_t>(size, source->size - source->position);
    if (source->fd < 0) {
        // Memory source: want is already clipped to what remains, so the copy stays inside bytes.
        std::memcpy(buffer, source->bytes.data() + source->position, want);
        source->position += want;
        return static_cast<uLong>(want);
    }
    std::uint64_t got = 0;
    // Loops because pread may return fewer bytes than asked; EINTR is retried. An error sets
    // failed, and zero or an error ends the loop with a short count.
    while (got < want) {
        const ssize_t n = ::pread(source->fd, static_cast<char*>(buffer) + got, want - got,
                                  static_cast<off_t>(source->position + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) source->failed = true;
        if (n <= 0) break;
        got += static_cast<std::uint64_t>(n);
    }
    source->position += got;
    return static_cast<uLong>(got);
}

// Writes never succeed; the archive is only read.
uLong WriteSource(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T TellSource(voidpf, voidpf stream) { return static_cast<Source*>(stream)->position; }

long SeekSource(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* source = static_cast<Source*>(stream);
    std::uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = source->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = source->size; break;
    default: return -1;
    }
    // minizip passes a step back from the end as a wrapped unsigned offset.
    const std::uint64_t target = base + offset;
    // A target past the end, including a wrapped one from before the start, is refused.
    if (target > source->size) return -1;
    source->position = target;
    return 0;
}

// The fd is closed by the destructor instead.
int CloseSource(voidpf, voidpf) { return 0; }

// Lets minizip, and the fail lambda below, tell a read error from bad data.
int ErrorOfSource(voidpf, voidpf stream) { return static_cast<Source*>(stream)->failed ? 1 : 0; }

}  // namespace

ZipArchive::ZipArchive(const std::string& path, std::string_view bytes, std::uint64_t budget)
    : source_(std::make_unique<Source>()), budget_(budget)
{
    Source& source = *source_;
    if (!bytes.empty()) {
        source.bytes = bytes;
        source.size = bytes.size();
    } else {
        source.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        // A directory, pipe or other non-regular file counts as Unreadable, like a failed open.
        if (source.fd < 0 || ::fstat(source.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            openStatus_ = Status::Unreadable;
            return;
        }
        source.size = static_cast<std::uint64_t>(st.st_size);
    }
    zlib_filefunc64_def functions{};
    functions.zopen64_file = OpenSource;
    functions.zread_file = ReadSource;
    functions.zwrite_file = WriteSource;
    functions.ztell64_file = TellSource;
    functions.zseek64_file = SeekSource;
    functions.zclose_file = CloseSource;
    functions.zerror_file = ErrorOfSource;
    functions.opaque = source_.get();
    // The name is unused: OpenSource ignores it and works on the Source passed as opaque.
    archive_ = unzOpen2_64("", &functions);
    auto fail = [&] {
        openStatus_ = source.failed ? Status::Unreadable : Status::Damaged;
        // Clearing makes a failed archive list and find nothing.
        names_.clear();
        entries_.clear();
    };
    if (!archive_) {
        fail();
        return;
    }
    // The whole directory at once: each entry's size and encryption known
    // before anything is inflated, and found again by its position.
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(archive_, &global) != UNZ_OK || global.number_entry > kMaxEntries) {
        fail();
        return;
    }
    for (int at = unzGoToFirstFile(archive_); at != UNZ_END_OF_LIST_OF_FILE; at = unzGoToNextFile(archive_)) {
        unz_file_info64 info{};
        char name[1024];
        unz64_file_pos position{};
        // A name that does not fit the buffer fails the whole open instead of being truncated.
        if (at != UNZ_OK || names_.size() >= kMaxEntries ||
            unzGetCurrentFileInfo64(archive_, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename >= sizeof name || unzGetFilePos64(archive_, &position) != UNZ_OK) {
            fail();
            return;
        }
        // Bit 0 of the general purpose flag marks an encrypted entry.
        Entry entry{info.uncompressed_size, (info.flag & 1) != 0, position.pos_in_zip_directory,
                    position.num_of_file};
        // The first of two entries of one name is the one read, as unzip does.
        if (entries_.emplace(std::string(name, info.size_filename), entry).second)
            names_.emplace_back(name, info.size_filename);
    }
}

ZipArchive::~ZipArchive()
{
    if (archive_) unzClose(archive_);
    // Covers an fd opened but then rejected by fstat.
    if (source_->fd >= 0) ::close(source_->fd);
}

const ZipArchive::Entry* ZipArchive::Find(const std::string& name) const
{
    const auto found = entries_.find(name);
    return found == entries_.end() ? nullptr : &found->second;
}

bool ZipArchive::Has(const std::string& name) const { return Find(name) != nullptr; }

std::vector<std::string> ZipArchive::Names() const { return names_; }

std::uint64_t ZipArchive::Size(const std::string& name) const
{
    const Entry* entry = Find(name);
    return entry ? entry->size : 0;
}

bool ZipArchive::Encrypted(const std::string& name) const
{
    const Entry* entry = Find(name);
    return entry && entry->encrypted;
}

bool ZipArchive::Fits(std::initializer_list<const std::string*> names) const
{
    std::uint64_t total = 0;
    for (const std::string* name : names) {
        const std::uint64_t size = Size(*name);
        // Checks each size alone before adding it. With a budget of 100 and sizes 60 and 50, 60
        // fits but 60+50 = 110 does not, so the answer is false.
        if (size > budget_ || total + size > budget_) return false;
        total += size;
    }
    return true;
}

ZipArchive::Status ZipArchive::Read(const std::string& name,
                                    const std::function<bool(const char*, std::size_t, bool)>& feed)
{
    if (!archive_ || openStatus_ != Status::Ok) return openStatus_;
    const Entry* entry = Find(name);
    if (!entry) return Status::Damaged;
    if (entry->encrypted) return Status::Encrypted;
    // The budget is taken before inflating and is not given back if the read later fails or stops.
    if (entry->size > budget_) return Status::TooLarge;
    budget_ -= entry->size;
    const unz64_file_pos position{entry->directoryOffset, entry->number};
    if (unzGoToFilePos64(archive_, &position) != UNZ_OK || unzOpenCurrentFile(archive_) != UNZ_OK)
        return source_->failed ? Status::Unreadable : Status::Damaged;
    // Closing checks the CRC once everything promised was read.
    struct Current {
        // Closes the entry on any return. Only the explicit Close after the last byte checks the
        // CRC; a stop or error skips that check.
        void* archive;
        bool open = true;
        int Close()
        {
            open = false;
            return unzCloseCurrentFile(archive);
        }
        ~Current()
        {
            if (open) unzCloseCurrentFile(archive);
        }
    } current{archive_};
    auto broken = [&] { return source_->failed ? Status::Unreadable : Status::Damaged; };
    constexpr std::size_t kPiece = 1 << 16;
    const auto buffer = std::make_unique<char[]>(kPiece);
    std::uint64_t left = entry->size;
    while (true) {
        // One byte more than the directory promises tells a lying entry.
        const std::uint64_t want = left + 1 < kPiece ? left + 1 : kPiece;
        const int got = unzReadCurrentFile(archive_, buffer.get(), static_cast<unsigned>(want));
        if (got < 0) return broken();
        if (static_cast<std::uint64_t>(got) > left) return Status::Damaged;
        left -= static_cast<std::uint64_t>(got);
        if (got == 0) {
            // End of data with bytes still promised, or a failed CRC on close, is broken.
            // Otherwise a final empty piece with last set lets the parser finish.
            if (left != 0 || current.Close() != UNZ_OK) return broken();
            return feed(buffer.get(), 0, true) ? Status::Ok : Status::Stopped;
        }
        if (!feed(buffer.get(), static_cast<std::size_t>(got), false)) return Status::Stopped;
    }
}

}  // namespace tarnela::read
