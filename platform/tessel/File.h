#pragma once
#include <cstdint>
#include <string_view>

namespace Tessel {

// A file opened by path, closed by its destructor at the latest. Every call
// answers whether it worked; a File that failed to open answers false to
// everything and reports a size of 0.
class File {
 public:
  // Access flags of Open.
  static constexpr std::uint32_t kRead = 1;
  static constexpr std::uint32_t kWrite = 2;

  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file (kRead), or opens or creates one (kWrite, with or
  // without kRead). Only a regular file opens; a pipe or a device is refused
  // without waiting on it. A File already open is closed first.
  bool Open(std::u16string_view path, std::uint32_t access);
  void Close();
  bool IsOpen() const { return descriptor_ >= 0; }

  // The file's size in bytes; 0 when it is not open or cannot be asked.
  std::uint64_t SizeOnDisk() const;
  // Moves the read position to offset bytes from the start.
  bool SetFilePointer(std::uint64_t offset);
  // Reads up to count bytes; *actual (may be null) receives how many came.
  // A short read at the end of the file is a success.
  bool Read(void* buffer, std::uint32_t count, std::uint32_t* actual);

 private:
  int descriptor_ = -1;
};

}  // namespace Tessel
