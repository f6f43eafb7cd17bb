// Version data of an executable file: the name, version and description that
// the build stores in the program's own file (section ".tarnela_version", see
// resources/version/make_version_data.py for the layout). Reading takes three
// steps: ask for the size, copy the data into a block of one's own, then query
// values in it by path.
#pragma once

#include <QString>
#include <cstdint>

namespace tarnela {

// Name of the ELF section that holds the version data.
inline constexpr const char* kVersionSectionName = ".tarnela_version";

// Size in bytes of the version data in the file `fileName`; 0 when the file
// cannot be read, is not an ELF file, or has no version data.  `*handle`, if
// given, is set to 0 (kept for the shape of the call; it carries nothing).
std::uint32_t GetFileVersionInfoSize(const QString& fileName, std::uint32_t* handle);

// Copies at most `len` bytes of the version data of `fileName` into `data`.
// False when there are none or the file cannot be read.
bool GetFileVersionInfo(const QString& fileName, std::uint32_t handle, std::uint32_t len, void* data);

// Looks up `subBlock` in a block filled by GetFileVersionInfo:
//   "\\"                                   the fixed part: four 16-bit version words;
//   "\\VarFileInfo\\Translation"           (language, code page) pairs of 16-bit words;
//   "\\StringFileInfo\\041904e3\\ProductName"  a NUL-terminated UTF-16 string.
// On success `*buffer` points into the block and `*len` is the value's length:
// characters with the NUL for strings, bytes otherwise.  Keys match without
// regard to ASCII case.  False when the path is not there or the block is
// malformed; `blockSize` bounds every read.
bool VerQueryValue(const void* block, std::uint32_t blockSize, const QString& subBlock, const void** buffer,
                   std::uint32_t* len);

// The path of string `entry` in the table of one (language, code page) pair,
// as VerQueryValue finds the pairs at "\\VarFileInfo\\Translation".
QString StringFileInfoPath(const void* translation, const char* entry);

// The text of a string value that VerQueryValue found (`len` counts the NUL).
QString VersionString(const void* value, std::uint32_t len);

}  // namespace tarnela
