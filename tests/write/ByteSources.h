/*
 * Turns a path into a readable ByteSource behind one signature, so a parameterized test can take a
 * SourceKind and never name the concrete class. An opener fills the caller's OpenedSource and
 * returns the engine's result; the caller checks that result first and keeps the OpenedSource for
 * as long as it reads. PrintTo and SourceKindName give the kind's name to GoogleTest's messages
 * and test names.
 */
#pragma once
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "media/dv/DVStream.h"
#include "media/movie/DataFile.h"
#include "media/movie/MemoryByteSource.h"
#include "media/write/WritableFile.h"
#include "tests/write/WriteSupport.h"

// Each kind of byte source the engine has, opened on a file, so one table
// of cases can run against every kind.
namespace reelwick::writetest {

// An open source and whatever keeps it alive.
struct OpenedSource {
  std::shared_ptr<const media::ByteSource> source;
  std::vector<std::uint8_t> bytes;  // a memory source's own copy
};

struct SourceKind {
  const char* name;
  std::function<media::Result(const std::string& path, OpenedSource& out)> open;
};

inline const SourceKind kMemorySource{"Memory", [](const std::string& path, OpenedSource& out) {
                                        out.bytes = ReadBytes(path);
                                        // Built from out.bytes rather than from a local vector, so
                                        // the bytes handed over last as long as the OpenedSource.
                                        out.source = std::make_shared<media::MemoryByteSource>(out.bytes);
                                        return media::err::kNone;
                                      }};

inline const SourceKind kDataFileSource{"DataFile", [](const std::string& path, OpenedSource& out) {
                                          std::shared_ptr<media::DataFile> file;
                                          const media::Result r = media::DataFile::Open(path, file);
                                          out.source = file;
                                          return r;
                                        }};

inline const SourceKind kWritableFileSource{"WritableFile", [](const std::string& path, OpenedSource& out) {
                                              auto file = std::make_shared<media::WritableFile>();
                                              // The object exists before the open, so source is
                                              // non-null even when this fails; only the result
                                              // tells.
                                              const media::Result r = file->OpenExisting(path);
                                              out.source = file;
                                              return r;
                                            }};

inline const SourceKind kDVStreamSource{"DVStream", [](const std::string& path, OpenedSource& out) {
                                          std::unique_ptr<media::dv::DVStream> stream;
                                          const media::Result r = media::dv::DVStream::Open(path, stream);
                                          // Moves sole ownership out of stream, which is null
                                          // afterwards.
                                          out.source = std::shared_ptr<const media::dv::DVStream>(std::move(stream));
                                          return r;
                                        }};

inline void PrintTo(const SourceKind& kind, std::ostream* out) { *out << kind.name; }
// GoogleTest appends this to the test's name, so names must be unique within one list and hold
// only letters, digits and underscores.
inline std::string SourceKindName(const ::testing::TestParamInfo<SourceKind>& info) { return info.param.name; }

}  // namespace reelwick::writetest
