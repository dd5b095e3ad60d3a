#include "platform/tessel/DiskUtils.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/quillon/Utf.h"

namespace Tessel {

namespace {

std::atomic<std::int32_t> overrideAnswer{0};

bool IsPowerOfTwo(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

#ifdef _WIN32
// The volume holding a path, and its sector and cluster sizes: unbuffered
// reads (FILE_FLAG_NO_BUFFERING) must be aligned to the sector, and the
// cluster is the unit the file system moves best.
bool VolumeSizes(const std::wstring& path, DWORD& sector, DWORD& cluster) {
  wchar_t volume[MAX_PATH + 1] = {};
  if (!GetVolumePathNameW(path.c_str(), volume, MAX_PATH)) return false;
  DWORD sectorsPerCluster = 0, freeClusters = 0, clusters = 0;
  if (!GetDiskFreeSpaceW(volume, &sectorsPerCluster, &sector, &freeClusters, &clusters)) return false;
  cluster = sectorsPerCluster * sector;
  return true;
}

std::wstring Wide(std::u16string_view path) { return std::wstring(path.begin(), path.end()); }
#else
// statx through the system call itself: the C library's wrapper and its
// struct predate the direct I/O alignment fields on some systems.
int Statx(int directory, const char* path, int flags, unsigned mask, struct statx& out) {
  long result;
  do {
    result = ::syscall(SYS_statx, directory, path, flags, mask, &out);
  } while (result < 0 && errno == EINTR);
  return static_cast<int>(result);
}
#endif

}  // namespace

namespace DiskUtils {

std::int32_t GetEfficientDiskBufferSizeFromPath(std::u16string_view path, std::uint32_t* size) {
  if (const std::int32_t answer = overrideAnswer.load(std::memory_order_relaxed); answer != 0) {
    if (answer < 0) return answer;
    if (size != nullptr) *size = static_cast<std::uint32_t>(answer);
    return kSuccess;
  }
  if (path.empty() || path.find(u'\0') != std::u16string_view::npos) return kPathNotFound;
#ifdef _WIN32
  // wchar_t is UTF-16 on Windows; a file not made yet lives on its
  // folder's volume, which GetVolumePathName finds by itself.
  DWORD sector = 0, cluster = 0;
  if (GetFileAttributesW(Wide(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::wstring folder = Wide(path);
    const std::size_t slash = folder.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return kPathNotFound;
    folder.resize(slash == 0 ? 1 : slash);
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) return kPathNotFound;
  }
  if (!VolumeSizes(Wide(path), sector, cluster)) return kPathNotFound;
  const std::uint32_t best = cluster > sector ? cluster : sector;
#else
  std::string native = quillon::utility::UTF16to8(path);
  struct statx info {};
  if (Statx(AT_FDCWD, native.c_str(), 0, STATX_BASIC_STATS | STATX_DIOALIGN, info) != 0) {
    // A file not made yet will live on its folder's file system.
    const std::size_t slash = native.find_last_of('/');
    if (errno != ENOENT || slash == std::string::npos) return kPathNotFound;
    native.resize(slash == 0 ? 1 : slash);
    if (Statx(AT_FDCWD, native.c_str(), 0, STATX_BASIC_STATS | STATX_DIOALIGN, info) != 0) return kPathNotFound;
  }
  std::uint32_t best = info.stx_blksize;
  if ((info.stx_mask & STATX_DIOALIGN) != 0 && info.stx_dio_offset_align > best) best = info.stx_dio_offset_align;
  if ((info.stx_mask & STATX_DIOALIGN) != 0 && info.stx_dio_mem_align > best) best = info.stx_dio_mem_align;
#endif
  if (!IsPowerOfTwo(best) || best < kSmallestBufferSize || best > kLargestBufferSize) return kSizeUnknown;
  if (size != nullptr) *size = best;
  return kSuccess;
}

DirectReads GetDirectReadAlignment(int descriptor, DirectReadAlignment& alignment) {
#ifdef _WIN32
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  if (handle == INVALID_HANDLE_VALUE) return DirectReads::kUnknown;
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = GetFinalPathNameByHandleW(handle, path, MAX_PATH, FILE_NAME_NORMALIZED);
  if (length == 0 || length > MAX_PATH) return DirectReads::kUnknown;
  DWORD sector = 0, cluster = 0;
  if (!VolumeSizes(path, sector, cluster) || sector == 0) return DirectReads::kUnknown;
  alignment.memory = sector;
  alignment.offset = sector;
  return DirectReads::kSupported;
#else
  struct statx info {};
  if (Statx(descriptor, "", AT_EMPTY_PATH, STATX_DIOALIGN, info) != 0) return DirectReads::kUnknown;
  if ((info.stx_mask & STATX_DIOALIGN) == 0) return DirectReads::kUnknown;
  // Both zero: the file system does not do unbuffered reads.
  if (info.stx_dio_mem_align == 0 || info.stx_dio_offset_align == 0) return DirectReads::kUnsupported;
  alignment.memory = info.stx_dio_mem_align;
  alignment.offset = info.stx_dio_offset_align;
  return DirectReads::kSupported;
#endif
}

}  // namespace DiskUtils

namespace testing {
void OverrideEfficientDiskBufferSize(std::int32_t answer) { overrideAnswer.store(answer, std::memory_order_relaxed); }
}  // namespace testing

}  // namespace Tessel
