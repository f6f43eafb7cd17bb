// The zip container of a workbook (minizip, over zlib), read entry by entry
// in pieces, with every byte inflated counted against one budget that is
// settled from the directory's sizes before anything is inflated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarnela::read {

class ZipArchive {
public:
    enum class Status { Ok, NotZip, Damaged, Encrypted, TooLarge, Unreadable, Stopped };

    // bytes, when not empty, is the archive itself (kept by the caller);
    // otherwise the file at path is read.
    ZipArchive(const std::string& path, std::string_view bytes, std::uint64_t budget);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    Status OpenStatus() const { return openStatus_; }
    bool Has(const std::string& name) const;
    // The names of all entries (for telling formats apart).
    std::vector<std::string> Names() const;
    // The uncompressed size the directory gives, or 0 for a missing entry.
    std::uint64_t Size(const std::string& name) const;
    bool Encrypted(const std::string& name) const;
    // Whether these entries, by the directory's sizes, fit the budget left.
    bool Fits(std::initializer_list<const std::string*> names) const;

    // Streams the entry's bytes to feed (false from feed stops: Stopped). The
    // entry's directory size is taken from the budget before inflating, and
    // inflating stops at that size however the data run.
    Status Read(const std::string& name, const std::function<bool(const char*, std::size_t, bool)>& feed);

    // Where minizip reads from: a file or the bytes (ZipArchive.cpp).
    struct Source;

private:
    // An entry as the directory gives it, read once at open.
    struct Entry {
        std::uint64_t size = 0;
        bool encrypted = false;
        std::uint64_t directoryOffset = 0;  // minizip's unz64_file_pos
        std::uint64_t number = 0;
    };

    const Entry* Find(const std::string& name) const;

    std::unique_ptr<Source> source_;
    void* archive_ = nullptr;  // minizip's unzFile
    Status openStatus_ = Status::Ok;
    std::uint64_t budget_;
    std::vector<std::string> names_;  // in the directory's order
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace tarnela::read
