/*
 * Checks which paths count as MPEG-4 family files by running HasMpeg4Extension over a table of
 * UTF-16 paths.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/quillon/Utf.h"
#include "plugin/movie/Mpeg4Extension.h"

namespace reelwick {
namespace {

TEST(HasMpeg4ExtensionTest, ExtensionsContainingTheFamilyNames) {
  // The match ignores case and accepts a family name anywhere inside the extension, so xmp4x
  // passes, while mp4 in the stem or in a folder name does not count.
  const struct {
    std::u16string path;
    bool expected;
  } kCases[] = {
      {u"/m/a.mp4", true},      {u"/m/a.MP4", true},     {u"/m/a.3gp", true},      {u"/m/a.3GPP", true},
      {u"/m/a.3g2", true},      {u"/m/a.mp4v", true},    {u"/m/a.xmp4x", true},    {u"/m/a.mov", false},
      {u"/m/a.m4v", false},     {u"/m/a.m4a", false},    {u"/m/a.qt", false},      {u"/m/a.dv", false},
      {u"/m/mp4.mov", false},   {u"/m.mp4/a", false},    {u"/m/a", false},         {u"", false},
      {u"/m/a.mp\u00e94", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(HasMpeg4Extension(c.path), c.expected) << quillon::utility::UTF16to8(c.path);
  }
}

}  // namespace
}  // namespace reelwick
