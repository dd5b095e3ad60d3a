// The toolbox calls the plug-in makes, over the fixtures: opening through
// data references and FSSpecs, errors reported by
// GetMoviesError, sample reads and references, sample-table copies, user
// data, description properties and timecode.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "media/engine/Engine.h"
#include "plugin/quicktime/CoreFoundation.h"
#include "plugin/quicktime/Descriptions.h"
#include "plugin/quicktime/Handles.h"
#include "plugin/quicktime/Media.h"
#include "plugin/quicktime/Movies.h"
#include "plugin/quicktime/TimeCode.h"
#include "plugin/quicktime/Tracks.h"
#include "plugin/quicktime/UserData.h"
#include "tests/media/JsonValue.h"
#include "tests/media/TestFiles.h"

namespace reelwick::qt {
namespace {

using media::test::FixturePath;

// Each byte becomes one UTF-16 unit without any decoding, so this suits plain ASCII paths only.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Opens as the plug-in's open path does: a CoreFoundation string, a data
// reference, then the movie.
OSErr OpenByDataRef(const std::u16string& path, Movie* movie, std::int16_t flags = 0) {
  *movie = nullptr;
  // The length is passed explicitly, so a path with a NUL in the middle reaches the call whole
  // instead of ending there.
  CFStringRef text = CFStringCreateWithCharacters(nullptr, path.data(), static_cast<std::int32_t>(path.size()));
  if (!text) return -1;
  Handle dataRef = nullptr;
  OSType type = 0;
  OSErr result = QTNewDataReferenceFromFullPathCFString(text, kQTNativeDefaultPathStyle, 0, &dataRef, &type);
  // The movie is tried only when the data reference was made, and the first error is the one
  // returned. Both outcomes then run the same cleanup, since DisposeHandle also takes null. The
  // tests go on using the movie after its data reference is gone.
  if (result == noErr) result = NewMovieFromDataRef(movie, flags, nullptr, dataRef, type);
  DisposeHandle(dataRef);
  CFRelease(text);
  return result;
}

// Disposes the movie at scope exit, which matters because a failed ASSERT returns from the test
// early. It must not be copied, or two holders would dispose the same movie.
struct MovieHolder {
  Movie movie = nullptr;
  ~MovieHolder() { DisposeMovie(movie); }
};

// Starts with an empty handle rather than a null one, because the calls under test resize the
// caller's handle to fit what they return.
struct HandleHolder {
  Handle handle = NewHandle(0);
  ~HandleHolder() { DisposeHandle(handle); }
};

TEST(QuickTimeCalls, HandlesGrowShrinkAndCopy) {
  Handle h = NewHandleClear(10);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetHandleSize(h), 10);
  EXPECT_EQ((*h)[9], 0);
  std::memcpy(*h, "abcdefghij", 10);
  // Growing from 10 bytes to 1048576 may move the block, so the bytes are reached through *h again
  // and no pointer is kept across the call.
  SetHandleSize(h, 1 << 20);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(std::memcmp(*h, "abcdefghij", 10), 0);
  SetHandleSize(h, 3);
  EXPECT_EQ(GetHandleSize(h), 3);
  // HandToHand replaces the handle it is given with a new one. The variable starts as an alias of
  // h and ends as a separate three-byte copy, so both have to be disposed.
  Handle copy = h;
  ASSERT_EQ(HandToHand(&copy), noErr);
  EXPECT_NE(copy, h);
  EXPECT_EQ(std::memcmp(*copy, "abc", 3), 0);
  DisposeHandle(copy);
  DisposeHandle(h);
  DisposeHandle(nullptr);
  // A negative size gives null, and the reason is left in MemError for the caller to fetch.
  EXPECT_EQ(NewHandle(-1), nullptr);
  EXPECT_EQ(MemError(), paramErr);
  Ptr p = NewPtrClear(17);
  EXPECT_EQ(GetPtrSize(p), 17);
  DisposePtr(p);

  // Filled in place: the new bytes replace the old only when the fill works.
  HandleHolder filled;
  ASSERT_TRUE(SetHandleBytes(filled.handle, "abc", 3));
  // The callback fails after five bytes were asked for, so the handle must still have its old size
  // of 3 and its old contents.
  EXPECT_EQ(FillHandle(filled.handle, 5, [](std::uint8_t*) { return OSErr{ioErr}; }), ioErr);
  EXPECT_EQ(GetHandleSize(filled.handle), 3);
  EXPECT_EQ(std::memcmp(*filled.handle, "abc", 3), 0);
  EXPECT_EQ(FillHandle(filled.handle, 5, [](std::uint8_t* bytes) {
              std::memcpy(bytes, "vwxyz", 5);
              return OSErr{noErr};
            }),
            noErr);
  EXPECT_EQ(GetHandleSize(filled.handle), 5);
  EXPECT_EQ(std::memcmp(*filled.handle, "vwxyz", 5), 0);
  // 1 << 31 is 2147483648, one more than a signed 32-bit size can hold. The callback would report
  // success, so the error has to come from the size check, and the five bytes already there must
  // survive it.
  EXPECT_EQ(FillHandle(filled.handle, std::size_t{1} << 31, [](std::uint8_t*) { return OSErr{noErr}; }), memFullErr);
  EXPECT_EQ(GetHandleSize(filled.handle), 5);
}

TEST(QuickTimeCalls, OpeningByDataReferenceAndItsErrors) {
  MovieHolder held;
  ASSERT_EQ(OpenByDataRef(Wide(FixturePath("dv_ntsc.mov")), &held.movie, newMovieActive), noErr);
  ASSERT_NE(held.movie, nullptr);
  EXPECT_EQ(GetMoviesError(), noErr);
  EXPECT_TRUE(GetMovieActive(held.movie));
  SetMoviePlayHints(held.movie, hintsHighQuality, hintsHighQuality);
  // The second argument is a mask: only the bits in it change. Setting 0x200000 therefore leaves
  // hintsHighQuality from the call before in place, and the read below gives both.
  SetMoviePlayHints(held.movie, 0x200000, 0x200000);
  EXPECT_EQ(GetMoviePlayHints(held.movie), hintsHighQuality | 0x200000);

  struct Case {
    std::u16string path;
    OSErr result;
  };
  const Case cases[] = {
      {Wide(FixturePath("no-such-file.mov")), fnfErr},
      {u"relative/path.mov", bdNamErr},
      {u"", bdNamErr},
      {u"\\\\?\\C:\\movie.mov", bdNamErr},
      {std::u16string(u"/tmp/a\0b.mov", 12), bdNamErr},
      {u"/tmp/\xDC00.mov", bdNamErr},
      {Wide(FixturePath("README.md")), noMovieFound},
  };
  for (const auto& c : cases) {
    Movie movie = nullptr;
    EXPECT_EQ(OpenByDataRef(c.path, &movie), c.result) << std::string(c.path.begin(), c.path.end());
    EXPECT_EQ(movie, nullptr);
    // The error kept for GetMoviesError has to match the returned one, whichever step of the open
    // failed.
    EXPECT_EQ(GetMoviesError(), c.result);
  }
}

TEST(QuickTimeCalls, OpeningThroughAnFSSpec) {
  FSSpec spec;
  // The name is a Pascal string, with its length in the first byte, and the whole path goes into
  // it.
  c2pstrcpy(spec.name, FixturePath("aac_stereo.m4a").c_str());
  std::int16_t file = 0;
  ASSERT_EQ(OpenMovieFile(&spec, &file, fsRdPerm), noErr);
  MovieHolder held;
  ASSERT_EQ(NewMovieFromFile(&held.movie, file, nullptr, nullptr, newMovieDontResolveDataRefs, nullptr), noErr);
  // The movie does not depend on the file reference once it is made, so the track count below
  // still works after the close. Closing the same number a second time is an error.
  EXPECT_EQ(CloseMovieFile(file), noErr);
  EXPECT_EQ(GetMovieTrackCount(held.movie), 1);
  EXPECT_NE(CloseMovieFile(file), noErr);

  std::string longName(400, 'x');
  c2pstrcpy(spec.name, longName.c_str());
  EXPECT_EQ(spec.name[0], 255);  // cut to what a length byte can say
  c2pstrcpy(spec.name, "/no/such/file.mov");
  EXPECT_EQ(OpenMovieFile(&spec, &file, fsRdPerm), fnfErr);
}

TEST(QuickTimeCalls, TrackScanCallsOnTheSoundTracksMovie) {
  MovieHolder held;
  ASSERT_EQ(OpenByDataRef(Wide(FixturePath("two_sound_tracks.mov")), &held.movie), noErr);
  Movie movie = held.movie;
  ASSERT_EQ(GetMovieTrackCount(movie), 3);
  OSType types[3];
  unsigned char name[256];
  // Track indices start at 1 while the array starts at 0, hence the i - 1.
  for (int i = 1; i <= 3; ++i) GetMediaHandlerDescription(GetTrackMedia(GetMovieIndTrack(movie, i)), &types[i - 1], name, nullptr);
  EXPECT_EQ(types[0], VideoMediaType);
  EXPECT_EQ(types[1], SoundMediaType);
  EXPECT_EQ(types[2], SoundMediaType);
  Track sound = GetMovieIndTrack(movie, 2);
  EXPECT_TRUE(GetTrackEnabled(sound));
  // Volume is 8.8 fixed point, so 0x100 is 1.0.
  EXPECT_EQ(GetTrackVolume(sound), 0x100);
  SetTrackEnabled(sound, false);
  EXPECT_FALSE(GetTrackEnabled(sound));
  // Three tracks make 4 the first index out of range. The call can only return null, so the cause
  // is read from GetMoviesError.
  EXPECT_EQ(GetMovieIndTrack(movie, 4), nullptr);
  EXPECT_EQ(GetMoviesError(), badTrackIndex);
  EXPECT_EQ(GetMediaTimeScale(GetTrackMedia(sound)), 48000);
  // The scan's doubling: 12800 stays, 25 becomes 800.
  SetMovieTimeScale(movie, 800);
  EXPECT_EQ(GetMovieTimeScale(movie), 800);
  // Duration is given in the movie's current time scale: 800 units at 800 a second is one second.
  EXPECT_EQ(GetMovieDuration(movie), 800);
  StopMovie(movie);
  EXPECT_EQ(GetMovieRate(movie), 0);
}

TEST(QuickTimeCalls, SampleReadsAndReferencesWalkTheVideoMedia) {
  MovieHolder held;
  ASSERT_EQ(OpenByDataRef(Wide(FixturePath("dv_pal.mov")), &held.movie), noErr);
  Media media = GetTrackMedia(GetMovieIndTrack(held.movie, 1));
  EXPECT_EQ(GetMediaSampleCount(media), 13);
  HandleHolder data, description;
  std::int32_t size = 0, index = 0, count = 0;
  TimeValue sampleTime = 0, duration = 0;
  // Starts at -1 so that the 0 expected below shows the call wrote it.
  std::int16_t flags = -1;
  // Time 1543 falls inside the fourth sample, which covers 1536 to 2047. The call must return that
  // whole sample and report its start, 1536, not the time asked for. The 0 after the handle sets
  // no limit on the size, and the 1 asks for a single sample.
  ASSERT_EQ(GetMediaSample(media, data.handle, 0, &size, 512 * 3 + 7, &sampleTime, &duration, description.handle,
                           &index, 1, &count, &flags),
            noErr);
  EXPECT_EQ(size, 144000);
  EXPECT_EQ(GetHandleSize(data.handle), 144000);
  EXPECT_EQ(sampleTime, 512 * 3);
  EXPECT_EQ(duration, 512);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(flags, 0);
  const auto* image = DescriptionAs<ImageDescription>(description.handle);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->cType, FourCC("dvcp"));
  EXPECT_EQ(image->width, 720);
  EXPECT_EQ(image->depth, 24);
  // The bytes are those ffprobe places at this packet's offset.
  auto file = media::test::ReadFileBytes(FixturePath("dv_pal.mov"));
  media::test::JsonValue probe;
  ASSERT_TRUE(media::test::ReadJsonFile(FixturePath("dv_pal.mov.ffprobe.json"), probe));
  long long pos = -1;
  int seen = 0;
  for (const auto& packet : probe["packets"].items) {
    // The && keeps seen from advancing on packets of other streams, so the match is the fourth
    // packet of stream 0, the same picture as the sample read at time 1543.
    if (packet["stream_index"].Int() == 0 && seen++ == 3) pos = packet["pos"].Int();
  }
  ASSERT_GT(pos, 0);
  EXPECT_EQ(std::memcmp(*data.handle, file.data() + pos, 144000), 0);
  // The limit of 1000 bytes is far below the 144000 of the first picture.
  EXPECT_EQ(GetMediaSample(media, data.handle, 1000, &size, 0, nullptr, nullptr, nullptr, nullptr, 1, nullptr,
                           nullptr),
            paramErr);  // bigger than the caller allows

  // References one at a time until they run out, as the sample-table
  // selector reads them.
  TimeValue time = 0;
  int references = 0;
  std::int32_t offset = 0;
  // The call's failure is what ends the loop, so the checks after it confirm both that 13
  // references were seen and that the reason was running out of time, not some other error.
  while (GetMediaSampleReference(media, &offset, &size, time, &sampleTime, &duration, nullptr, nullptr, 1, &count,
                                 &flags) == noErr) {
    ++references;
    // The duration is that of one sample, so it is multiplied by the count to reach the next
    // unread time. The steps go 0, 512, 1024 and on to 6656, which is 13 * 512 and past the last
    // sample.
    time = sampleTime + duration * count;
  }
  EXPECT_EQ(references, 13);
  EXPECT_EQ(GetMoviesError(), invalidTime);

  std::int32_t number = 0;
  // Time 6655 is the last unit of the media, so it still belongs to sample 13. Sample numbers
  // start at 1, which is why sample 13 begins at 12 * 512.
  MediaTimeToSampleNum(media, 512 * 12 + 511, &number, &sampleTime, &duration);
  EXPECT_EQ(number, 13);
  SampleNumToMediaTime(media, 13, &sampleTime, &duration);
  EXPECT_EQ(sampleTime, 512 * 12);
  // This call returns nothing, so a number past the end shows up as a time of -1 and an error in
  // GetMoviesError.
  SampleNumToMediaTime(media, 14, &sampleTime, &duration);
  EXPECT_EQ(sampleTime, -1);
  EXPECT_EQ(GetMoviesError(), invalidSampleNum);
  // Track times are in the movie's scale and media times in the media's: 40 units of the first are
  // 512 of the second, the length of one picture.
  EXPECT_EQ(TrackTimeToMediaTime(40, GetMovieIndTrack(held.movie, 1)), 512);
}

TEST(QuickTimeCalls, SampleTableCopiesCoverTheMediaInPieces) {
  MovieHolder held;
  ASSERT_EQ(OpenByDataRef(Wide(FixturePath("h264_bframes.mp4")), &held.movie), noErr);
  Media media = GetTrackMedia(GetMovieIndTrack(held.movie, 1));
  TimeValue64 total = GetMediaDecodeDuration(media);
  EXPECT_EQ(total, 12800);
  // Ten samples at a time, as a caller with a sample limit walks it.
  TimeValue64 cursor = 0;
  std::int64_t seen = 0;
  // Kept outside the loop so that offsets are also checked to rise from one table to the next, not
  // just within a table.
  std::int64_t lastOffset = -1;
  while (cursor < total) {
    QTMutableSampleTableRef table = nullptr;
    TimeValue64 start = -1;
    ASSERT_EQ(CopyMediaMutableSampleTable(media, cursor, &start, 10, 0, &table), noErr);
    EXPECT_EQ(start, cursor);
    std::int64_t n = QTSampleTableGetNumberOfSamples(table);
    // An empty table would leave the cursor where it is and the loop would never end, so the test
    // stops here instead.
    ASSERT_GT(n, 0);
    for (std::int64_t j = 1; j <= n; ++j) {
      EXPECT_GT(QTSampleTableGetDataOffset(table, j), lastOffset);
      lastOffset = QTSampleTableGetDataOffset(table, j);
      EXPECT_EQ(QTSampleTableGetDecodeDuration(table, j), 512);
    }
    // Flags of 0 mark a sync sample, and seen is the zero-based number of the table's first
    // sample. With full tables of ten the first samples are 0, 10 and 20, so only the first table
    // should start with flags of 0.
    EXPECT_EQ(QTSampleTableGetSampleFlags(table, 1) == 0, seen == 0 || seen == 12 || seen == 24);
    TimeValue64 duration = 0;
    ByteCount used = 0;
    ASSERT_EQ(QTSampleTableGetProperty(table, kQTPropertyClass_SampleTable,
                                       kQTSampleTablePropertyID_TotalDecodeDuration, sizeof duration, &duration,
                                       &used),
              noErr);
    EXPECT_EQ(used, sizeof duration);
    EXPECT_EQ(duration, 512 * n);
    // Moves on by the table's own total, 5120 for ten samples, so a table shorter than the limit
    // is followed correctly too.
    cursor += duration;
    seen += n;
    QTSampleTableRelease(table);
  }
  EXPECT_EQ(seen, 25);
  QTMutableSampleTableRef table = nullptr;
  // The end of the media is not a valid start: a time equal to the total is refused and no table
  // is handed out.
  EXPECT_EQ(CopyMediaMutableSampleTable(media, total, nullptr, 0, 0, &table), invalidTime);
  EXPECT_EQ(table, nullptr);
}

TEST(QuickTimeCalls, UserDataAndTimecodeAsTheTimecodeSelectorReadsThem) {
  MovieHolder held;
  ASSERT_EQ(OpenByDataRef(Wide(FixturePath("timecode_df.mov")), &held.movie), noErr);
  // The index counts only tracks of the given media type, so 1 is the first timecode track
  // wherever it sits in the movie.
  Track track = GetMovieIndTrackType(held.movie, 1, TimeCodeMediaType, movieTrackMediaType);
  ASSERT_NE(track, nullptr);
  MediaHandler handler = GetMediaHandler(GetTrackMedia(track));
  std::int32_t frame = 0;
  TimeCodeDef def{};
  TimeCodeRecord record{};
  UserData source = nullptr;
  ASSERT_EQ(TCGetTimeCodeAtTime(handler, TrackTimeToMediaTime(0, track), &frame, &def, &record, &source), noErr);
  // One hour at 30 frames a second is 108000 numbers. Drop-frame skips two in each minute except
  // every tenth, so 54 * 2 = 108 are missing and 01:00:00:00 is frame 107892.
  EXPECT_EQ(frame, 107892);
  EXPECT_EQ(def.flags & tcDropFrame, tcDropFrame);
  // The division is between integers: 30000 / 1001 gives 29, though the frames are numbered 30 to
  // the second.
  EXPECT_EQ(def.fTimeScale / def.frameDuration, 29);
  EXPECT_EQ(def.numFrames, 30);
  EXPECT_EQ(record.t.hours, 1);
  EXPECT_EQ(record.t.minutes, 0);
  ASSERT_NE(source, nullptr);
  HandleHolder text;
  ASSERT_EQ(GetUserDataText(source, text.handle, FourCC("name"), 1, 0), noErr);
  // The text carries no terminator, so its length has to come from the handle's size.
  EXPECT_EQ(std::string(*text.handle, static_cast<std::size_t>(GetHandleSize(text.handle))), "REEL042");
  // The source list belongs to the caller and is disposed here before the variable is used again
  // for TCGetSourceRef.
  EXPECT_EQ(DisposeUserData(source), noErr);

  // The same source reference from the description itself.
  HandleHolder description;
  // There is no return value, so success is checked through GetMoviesError on the next line.
  GetMediaSampleDescription(GetTrackMedia(track), 1, description.handle);
  ASSERT_EQ(GetMoviesError(), noErr);
  const auto* tc = DescriptionAs<TimeCodeDescription>(description.handle);
  ASSERT_NE(tc, nullptr);
  EXPECT_EQ(tc->timeCodeDef.frameDuration, 1001);
  ASSERT_EQ(TCGetSourceRef(handler, description.handle, &source), noErr);
  EXPECT_EQ(CountUserDataType(source, FourCC("name")), 1);
  DisposeUserData(source);

  UserData movieData = GetMovieUserData(held.movie);
  ASSERT_NE(movieData, nullptr);
  EXPECT_EQ(GetUserDataText(movieData, text.handle, 0xA9434F4D, 1, 0), userDataItemNotFound);  // no '©COM'
  EXPECT_EQ(DisposeUserData(movieData), noErr);  // the movie's own list is left alone
  // The same list comes back, so disposing it above did not detach it from the movie.
  EXPECT_EQ(GetMovieUserData(held.movie), movieData);

  UserData made = nullptr;
  ASSERT_EQ(NewUserData(&made), noErr);
  Handle reel = NewHandle(4);
  std::memcpy(*reel, "R001", 4);
  ASSERT_EQ(AddUserDataText(made, reel, FourCC("name"), 1, 0), noErr);
  // GetUserData returns the stored item, unlike GetUserDataText, which gives only the text. Two
  // bytes of size, two of region and the four of "R001" make 8.
  ASSERT_EQ(GetUserData(made, text.handle, FourCC("name"), 1), noErr);
  EXPECT_EQ(GetHandleSize(text.handle), 8);  // size, region, text: as stored
  char raw[3] = {};
  // Only the first three bytes are asked for. The size comes first and is big-endian, so its low
  // byte, 4, is in raw[1].
  ASSERT_EQ(GetUserDataItem(made, raw, 3, FourCC("name"), 1), noErr);
  EXPECT_EQ(raw[1], 4);
  // Starting from 0 gives the first type, and each type passed in gives the next one; 0 in return
  // means there are no more.
  EXPECT_EQ(GetNextUserDataType(made, 0), FourCC("name"));
  EXPECT_EQ(GetNextUserDataType(made, FourCC("name")), 0u);
  EXPECT_EQ(RemoveUserData(made, FourCC("name"), 1), noErr);
  EXPECT_EQ(CountUserDataType(made, FourCC("name")), 0);
  // AddUserDataText leaves the handle with the caller, so it is disposed separately from the list.
  DisposeHandle(reel);
  DisposeUserData(made);
}

TEST(QuickTimeCalls, DescriptionPropertiesOfPicturesAndSound) {
  MovieHolder held;
  ASSERT_EQ(OpenByDataRef(Wide(FixturePath("dv_pal_wide.mov")), &held.movie), noErr);
  HandleHolder description;
  GetMediaSampleDescription(GetTrackMedia(GetMovieIndTrack(held.movie, 1)), 1, description.handle);
  std::uint32_t spacing[2] = {};
  ByteCount used = 0;
  ASSERT_EQ(ICMImageDescriptionGetProperty(description.handle, kQTPropertyClass_ImageDescription,
                                           kICMImageDescriptionPropertyID_PixelAspectRatio, sizeof spacing, spacing,
                                           &used),
            noErr);
  // Pixels of 64:45 stretch the 720 stored columns to 720 * 64 / 45 = 1024 for display.
  EXPECT_EQ(spacing[0], 64u);
  EXPECT_EQ(spacing[1], 45u);
  std::int32_t width = 0;
  ASSERT_EQ(ICMImageDescriptionGetProperty(description.handle, kQTPropertyClass_ImageDescription,
                                           kICMImageDescriptionPropertyID_EncodedWidth, 4, &width, nullptr),
            noErr);
  EXPECT_EQ(width, 720);
  // The property is a pair of 32-bit numbers, so a buffer of 4 bytes is refused rather than half
  // filled.
  EXPECT_EQ(ICMImageDescriptionGetProperty(description.handle, kQTPropertyClass_ImageDescription,
                                           kICMImageDescriptionPropertyID_PixelAspectRatio, 4, spacing, nullptr),
            kQTPropertyBadValueSizeErr);
  Fixed gamma = 0;
  EXPECT_EQ(ICMImageDescriptionGetProperty(description.handle, kQTPropertyClass_ImageDescription,
                                           kICMImageDescriptionPropertyID_GammaLevel, 4, &gamma, nullptr),
            kQTPropertyNotSupportedErr);
  Handle extension = nullptr;
  ASSERT_EQ(GetImageDescriptionExtension(description.handle, &extension, FourCC("pasp"), 1), noErr);
  // The handle holds just the contents of the extension, two 32-bit numbers, without the size and
  // type that precede them in the file.
  ASSERT_EQ(GetHandleSize(extension), 8);
  EXPECT_EQ(static_cast<unsigned char>((*extension)[3]), 64);  // as stored: big-endian
  DisposeHandle(extension);
  EXPECT_EQ(GetImageDescriptionExtension(description.handle, &extension, FourCC("gama"), 1), paramErr);
  // The variable still held the disposed handle, so null here shows that the failing call cleared
  // it.
  EXPECT_EQ(extension, nullptr);

  MovieHolder sound;
  ASSERT_EQ(OpenByDataRef(Wide(FixturePath("pcm_5_1.mov")), &sound.movie), noErr);
  HandleHolder soundDescription;
  GetMediaSampleDescription(GetTrackMedia(GetMovieIndTrack(sound.movie, 1)), 1, soundDescription.handle);
  ByteCount size = 0;
  ASSERT_EQ(QTSoundDescriptionGetPropertyInfo(soundDescription.handle, kQTPropertyClass_SoundDescription,
                                              kQTSoundDescriptionPropertyID_AudioStreamBasicDescription, nullptr,
                                              &size, nullptr),
            noErr);
  // One 8-byte sample rate and eight 32-bit fields: 8 + 32 = 40.
  EXPECT_EQ(size, 40u);
  AudioStreamBasicDescription asbd;
  ASSERT_EQ(QTSoundDescriptionGetProperty(soundDescription.handle, kQTPropertyClass_SoundDescription,
                                          kQTSoundDescriptionPropertyID_AudioStreamBasicDescription, sizeof asbd,
                                          &asbd, nullptr),
            noErr);
  EXPECT_EQ(asbd.mSampleRate, 48000.0);
  EXPECT_EQ(asbd.mFormatID, FourCC("lpcm"));
  EXPECT_EQ(asbd.mChannelsPerFrame, 6u);
  EXPECT_EQ(asbd.mBitsPerChannel, 24u);
  ASSERT_EQ(QTSoundDescriptionGetPropertyInfo(soundDescription.handle, kQTPropertyClass_SoundDescription,
                                              kQTSoundDescriptionPropertyID_AudioChannelLayout, nullptr, &size,
                                              nullptr),
            noErr);
  // Tag, bitmap and description count take 4 bytes each, with no channel descriptions after them.
  // It has to be an ASSERT because this size is then used to write into the fixed-size layout
  // below.
  ASSERT_EQ(size, 12u);
  AudioChannelLayout layout;
  ASSERT_EQ(QTSoundDescriptionGetProperty(soundDescription.handle, kQTPropertyClass_SoundDescription,
                                          kQTSoundDescriptionPropertyID_AudioChannelLayout, size, &layout, nullptr),
            noErr);
  EXPECT_EQ(layout.mChannelLayoutTag, kAudioChannelLayoutTag_UseChannelBitmap);
  // 63 sets the six lowest bits, one for each of the six channels.
  EXPECT_EQ(layout.mChannelBitmap, 63u);
}

TEST(QuickTimeCalls, DataReferencesReportTheirTypeAndAttributes) {
  MovieHolder held;
  ASSERT_EQ(OpenByDataRef(Wide(FixturePath("prores_hq.mov")), &held.movie), noErr);
  Media media = GetTrackMedia(GetMovieIndTrack(held.movie, 1));
  std::int16_t count = 0;
  ASSERT_EQ(GetMediaDataRefCount(media, &count), noErr);
  EXPECT_EQ(count, 1);
  Handle dataRef = nullptr;
  OSType type = 0;
  std::int32_t attributes = -1;
  ASSERT_EQ(GetMediaDataRef(media, 1, &dataRef, &type, &attributes), noErr);
  EXPECT_EQ(type, FourCC("url "));
  EXPECT_EQ(attributes, 1);  // this same file
  DisposeHandle(dataRef);
  // Indices start at 1, so with a single reference 2 is out of range.
  EXPECT_EQ(GetMediaDataRef(media, 2, &dataRef, &type, &attributes), badDataRefIndex);
}

TEST(QuickTimeCalls, ExternalDataReferencesResolveUnlessAskedNotTo) {
  // A movie whose samples live in another file, which has the same layout
  // but other bytes in its media data.
  std::string dataPath = std::string(REELWICK_MEDIA_SCRATCH) + "/external data.mov";
  media::test::MovieSpec spec;
  // The media data comes ahead of the movie, which puts the samples at byte 28, where the loop
  // below begins.
  spec.movieFirst = false;
  // The space is written as %20 here but is a plain space in the file's name, so the file is found
  // only if the URL is decoded.
  spec.dataReferenceUrl = "file://" + std::string(REELWICK_MEDIA_SCRATCH) + "/external%20data.mov";
  auto referring = media::test::MakeMovie(spec);
  auto data = referring;
  // Shifts each sample byte by 0x40, wrapping at 256, so that one byte is enough to tell which
  // file a read came from.
  for (std::size_t i = 28; i < 28 + spec.frames * spec.frameSize; ++i) data[i] = static_cast<std::uint8_t>(data[i] + 0x40);
  media::test::WriteScratch("external data.mov", data);
  std::string moviePath = media::test::WriteScratch("referring.mov", referring);

  for (std::int16_t flags : {std::int16_t{0}, newMovieDontResolveDataRefs}) {
    MovieHolder held;
    ASSERT_EQ(OpenByDataRef(Wide(moviePath), &held.movie, flags), noErr);
    Media media = GetTrackMedia(GetMovieIndTrack(held.movie, 1));
    Handle dataRef = nullptr;
    OSType type = 0;
    std::int32_t attributes = -1;
    ASSERT_EQ(GetMediaDataRef(media, 1, &dataRef, &type, &attributes), noErr);
    EXPECT_EQ(type, FourCC("url "));
    // The string is built without a length, so it relies on the stored reference ending in a NUL.
    EXPECT_EQ(std::string(*dataRef), spec.dataReferenceUrl);  // as stored
    DisposeHandle(dataRef);
    HandleHolder sample;
    std::int32_t size = 0;
    OSErr result = GetMediaSample(media, sample.handle, 0, &size, 2, nullptr, nullptr, nullptr, nullptr, 1, nullptr,
                                  nullptr);
    if (flags == 0) {
      EXPECT_EQ(attributes, 0);
      ASSERT_EQ(result, noErr);
      // The movie's own copy of this sample begins with 3, so 3 + 0x40 = 67 can only come from the
      // other file.
      EXPECT_EQ(static_cast<unsigned char>((*sample.handle)[0]), 3 + 0x40);  // from the other file
    } else {
      EXPECT_EQ(attributes, 2);  // not resolved
      EXPECT_EQ(result, couldNotResolveDataRef);
      // The size comes from the movie's own sample table, so it is reported even though the bytes
      // cannot be reached.
      EXPECT_EQ(size, static_cast<std::int32_t>(spec.frameSize));
    }
  }
  // A reference to a file that is not there opens, and reads fail.
  spec.dataReferenceUrl = "missing-neighbour.mov";
  moviePath = media::test::WriteScratch("referring-missing.mov", media::test::MakeMovie(spec));
  MovieHolder held;
  ASSERT_EQ(OpenByDataRef(Wide(moviePath), &held.movie), noErr);
  HandleHolder sample;
  // Known contents, so that the checks after the failed read can tell an untouched handle from an
  // emptied one.
  ASSERT_TRUE(SetHandleBytes(sample.handle, "kept", 4));
  EXPECT_EQ(GetMediaSample(GetTrackMedia(GetMovieIndTrack(held.movie, 1)), sample.handle, 0, nullptr, 0, nullptr,
                           nullptr, nullptr, nullptr, 1, nullptr, nullptr),
            couldNotResolveDataRef);
  // A read that fails leaves the caller's handle as it was.
  EXPECT_EQ(GetHandleSize(sample.handle), 4);
  EXPECT_EQ(std::memcmp(*sample.handle, "kept", 4), 0);
}

}  // namespace
}  // namespace reelwick::qt

namespace reelwick::qt {
namespace {

TEST(QuickTimeCalls, SoundReadsTakeTheRunOfSamplesInAChunk) {
  MovieHolder held;
  ASSERT_EQ(OpenByDataRef(Wide(FixturePath("pcm_5_1.mov")), &held.movie), noErr);
  Media media = GetTrackMedia(GetMovieIndTrack(held.movie, 1));
  HandleHolder data;
  std::int32_t size = 0, count = 0;
  TimeValue sampleTime = -1, duration = 0;
  // One chunk of 24000 frames of 18 bytes: 0 asks for the rest of it.
  ASSERT_EQ(GetMediaSample(media, data.handle, 0, &size, 1000, &sampleTime, &duration, nullptr, nullptr, 0, &count,
                           nullptr),
            noErr);
  EXPECT_EQ(sampleTime, 1000);
  EXPECT_EQ(duration, 1);
  // Each audio frame is a sample of duration 1, so starting at 1000 leaves 24000 - 1000 = 23000. A
  // frame is 6 channels of 3 bytes, 18 in all, which gives the size below.
  EXPECT_EQ(count, 23000);
  EXPECT_EQ(size, 23000 * 18);
  EXPECT_EQ(GetHandleSize(data.handle), 23000 * 18);
  auto file = media::test::ReadFileBytes(FixturePath("pcm_5_1.mov"));
  std::int32_t offset = 0;
  // Asks where the same moment lies in the file, with at most 480 frames this time. Its offset
  // lets the first 8640 bytes of the earlier read be compared with the file itself.
  ASSERT_EQ(GetMediaSampleReference(media, &offset, &size, 1000, nullptr, nullptr, nullptr, nullptr, 480, &count,
                                    nullptr),
            noErr);
  EXPECT_EQ(count, 480);
  EXPECT_EQ(size, 480 * 18);
  EXPECT_EQ(std::memcmp(*data.handle, file.data() + offset, 480 * 18), 0);
  // Pictures come one at a time unless more are asked for.
  MovieHolder video;
  ASSERT_EQ(OpenByDataRef(Wide(FixturePath("prores_hq.mov")), &video.movie), noErr);
  Media pictures = GetTrackMedia(GetMovieIndTrack(video.movie, 1));
  // The same count of 0 that took the rest of a sound chunk above gives one sample here.
  ASSERT_EQ(GetMediaSample(pictures, data.handle, 0, &size, 0, nullptr, nullptr, nullptr, nullptr, 0, &count,
                           nullptr),
            noErr);
  EXPECT_EQ(count, 1);
}

// An alias record: the fixed part with the file name at offset 50, then
// tagged extras (tag 18: the POSIX path), ended by tag 0xFFFF.
std::vector<std::uint8_t> AliasRecord(const std::string& fileName, const std::string& posixPath) {
  std::vector<std::uint8_t> record(150, 0);
  // The name is a length byte followed by the characters, which leaves room for 99 of them in the
  // 150 bytes.
  record[50] = static_cast<std::uint8_t>(fileName.size());
  std::copy(fileName.begin(), fileName.end(), record.begin() + 51);
  if (!posixPath.empty()) {
    record = media::test::Cat({record, media::test::U16(18), media::test::U16(static_cast<std::uint16_t>(posixPath.size())),
                               media::test::Text(posixPath.c_str())});
    // Extras are padded to an even length, but the length field keeps the true size: a 5-byte path
    // takes 2 + 2 + 5 + 1 = 10 bytes.
    if (posixPath.size() % 2) record.push_back(0);
  }
  return media::test::Cat({record, media::test::U16(0xFFFF), media::test::U16(0)});
}

TEST(QuickTimeCalls, AliasDataReferencesFindTheirFileByPathOrByName) {
  media::test::MovieSpec spec;
  spec.movieFirst = false;
  auto plain = media::test::MakeMovie(spec);
  auto data = plain;
  for (std::size_t i = 28; i < 28 + spec.frames * spec.frameSize; ++i) data[i] = static_cast<std::uint8_t>(data[i] + 0x20);
  std::string dataPath = media::test::WriteScratch("alias-target.mov", data);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> alias;
    OSErr read;
  };
  // The first two cases each leave one way to find the file: the first pairs the right path with a
  // wrong name, the second has the right name and no path. The 20-byte record ends before offset
  // 50, where the name would start.
  const Case cases[] = {
      {"by its POSIX path", AliasRecord("elsewhere.mov", dataPath), noErr},
      {"by its name beside the movie", AliasRecord("alias-target.mov", ""), noErr},
      {"a name that is not there", AliasRecord("not-there.mov", ""), couldNotResolveDataRef},
      {"a record too short to hold a name", std::vector<std::uint8_t>(20, 0), couldNotResolveDataRef},
  };
  for (const auto& c : cases) {
    spec.dataReferenceAlias = c.alias;
    std::string path = media::test::WriteScratch("alias-movie.mov", media::test::MakeMovie(spec));
    MovieHolder held;
    // All four movies must open, even those whose alias leads nowhere; the failure appears only
    // when a sample is read.
    ASSERT_EQ(OpenByDataRef(Wide(path), &held.movie), noErr) << c.what;
    HandleHolder sample;
    EXPECT_EQ(GetMediaSample(GetTrackMedia(GetMovieIndTrack(held.movie, 1)), sample.handle, 0, nullptr, 0, nullptr,
                             nullptr, nullptr, nullptr, 1, nullptr, nullptr),
              c.read)
        << c.what;
    if (c.read == noErr) {
      // The first sample begins with 1 in the movie itself, so 1 + 0x20 = 33 shows that the read
      // went to the target file.
      EXPECT_EQ(static_cast<unsigned char>((*sample.handle)[0]), 1 + 0x20) << c.what;
    }
  }
}

TEST(QuickTimeCalls, StartingTheEngineQuietsTheCodecLibrarysLog) {
  // The log level is shared by the whole process, so it is first set to something louder. The
  // quiet level found afterwards must then come from Initialize and not from an earlier test.
  av_log_set_level(AV_LOG_INFO);
  ASSERT_EQ(media::Engine::Initialize(0), noErr);
  EXPECT_EQ(av_log_get_level(), AV_LOG_QUIET);
  media::Engine::Terminate();
}

}  // namespace
}  // namespace reelwick::qt
