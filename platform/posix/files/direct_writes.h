// Large writes to regular files, straight to the device (O_DIRECT).
//
// Written in whole 4 KiB blocks, a large output skips the copy into the page
// cache, and the flush that follows has no dirty pages left to write. What
// the device makes of such a write depends on the pages it comes from: it
// takes one segment per physically contiguous run of memory, and a few
// hundred segments per request, so that from 4 KiB pages it gets many small
// requests. Memory that is not in huge pages is therefore written through a
// small buffer in huge pages of its own (direct_writes.cpp has the figures).
#ifndef CPCONV_PLATFORM_POSIX_FILES_DIRECT_WRITES_H
#define CPCONV_PLATFORM_POSIX_FILES_DIRECT_WRITES_H

#include <cstddef>

namespace posix_files {

// Writes from this size up go to the device; smaller ones keep the usual
// path, where the page cache costs little.
constexpr std::size_t DIRECT_WRITE_MIN = std::size_t{16} << 20;

// Writes whole 4 KiB blocks from the start of data to fd, a regular file of
// the caller's own (its flags are changed for the write and put back), and
// returns how many bytes it wrote: 0 when count is below DIRECT_WRITE_MIN,
// data or the file position is not on a block boundary, or the file system
// refuses O_DIRECT. The caller writes the rest the usual way, and meets there
// any error that stopped this.
std::size_t write_direct(int fd, const char* data, std::size_t count);

}  // namespace posix_files

#endif
