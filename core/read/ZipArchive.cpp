#include "ZipArchive.h"

#include <memory>
#include <zip.h>

namespace tarnela::read {
namespace {

ZipArchive::Status StatusOf(int code)
{
    switch (code) {
    case ZIP_ER_NOZIP: return ZipArchive::Status::NotZip;
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP: return ZipArchive::Status::Encrypted;
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_MEMORY: return ZipArchive::Status::Unreadable;
    default: return ZipArchive::Status::Damaged;
    }
}

}  // namespace

ZipArchive::ZipArchive(const std::string& path, std::string_view bytes, std::uint64_t budget) : budget_(budget)
{
    zip_error_t error;
    zip_error_init(&error);
    if (!bytes.empty()) {
        zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
        if (source) {
            archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (!archive_) zip_source_free(source);
        }
    } else {
        int code = 0;
        archive_ = zip_open(path.c_str(), ZIP_RDONLY, &code);
        if (!archive_) zip_error_init_with_code(&error, code);
    }
    if (!archive_) openStatus_ = StatusOf(zip_error_code_zip(&error));
    zip_error_fini(&error);
}

ZipArchive::~ZipArchive()
{
    if (archive_) zip_discard(archive_);
}

bool ZipArchive::Has(const std::string& name) const
{
    return archive_ && zip_name_locate(archive_, name.c_str(), 0) >= 0;
}

std::vector<std::string> ZipArchive::Names() const
{
    std::vector<std::string> names;
    if (!archive_) return names;
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count && i < 100000; ++i)
        if (const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0)) names.emplace_back(name);
    return names;
}

std::uint64_t ZipArchive::Size(const std::string& name) const
{
    zip_stat_t st;
    if (!archive_ || zip_stat(archive_, name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return 0;
    return st.size;
}

bool ZipArchive::Encrypted(const std::string& name) const
{
    zip_stat_t st;
    return archive_ && zip_stat(archive_, name.c_str(), 0, &st) == 0 && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
           st.encryption_method != ZIP_EM_NONE;
}

bool ZipArchive::Fits(std::initializer_list<const std::string*> names) const
{
    std::uint64_t total = 0;
    for (const std::string* name : names) {
        const std::uint64_t size = Size(*name);
        if (size > budget_ || total + size > budget_) return false;
        total += size;
    }
    return true;
}

ZipArchive::Status ZipArchive::Read(const std::string& name,
                                    const std::function<bool(const char*, std::size_t, bool)>& feed)
{
    if (!archive_) return openStatus_;
    zip_stat_t st;
    if (zip_stat(archive_, name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return Status::Damaged;
    if (Encrypted(name)) return Status::Encrypted;
    if (st.size > budget_) return Status::TooLarge;
    budget_ -= st.size;
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen(archive_, name.c_str(), 0), &zip_fclose);
    if (!file) return StatusOf(zip_error_code_zip(zip_get_error(archive_)));
    constexpr std::size_t kPiece = 1 << 16;
    const auto buffer = std::make_unique<char[]>(kPiece);
    std::uint64_t left = st.size;
    while (true) {
        // One byte more than the directory promises tells a lying entry.
        const std::uint64_t want = left + 1 < kPiece ? left + 1 : kPiece;
        const zip_int64_t got = zip_fread(file.get(), buffer.get(), want);
        if (got < 0) return StatusOf(zip_error_code_zip(zip_file_get_error(file.get())));
        if (static_cast<std::uint64_t>(got) > left) return Status::Damaged;
        left -= static_cast<std::uint64_t>(got);
        if (got == 0) {
            if (left != 0) return Status::Damaged;
            return feed(buffer.get(), 0, true) ? Status::Ok : Status::Stopped;
        }
        if (!feed(buffer.get(), static_cast<std::size_t>(got), false)) return Status::Stopped;
    }
}

}  // namespace tarnela::read
