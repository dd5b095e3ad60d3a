/*
 * Defines the keys as compile-time character arrays, one per message or word fragment, by joining
 * a shared path prefix to a name and its default text. AppendLocalizedLine takes such a key, asks
 * the Localizer for its text and appends that less its last character. Numbered markers such as ^0
 * are the places for values. Changing the part before "=" cuts a message off from its existing
 * translations.
 */
#pragma once

// The analysis report's localizer keys, each with its English text after
// "=". A translation table answers for the part before "=".
namespace reelwick::report {

// Adjacent literals join at compile time, so the argument must itself be a string literal.
#define REELWICK_REPORT_KEY(name) "$$$/Stratavue/Importers/Reelwick/" name

inline constexpr char kMovie[] = REELWICK_REPORT_KEY(
    "fsMovie=QuickTime Details:\nMovie contains ^0 video track(s), ^1 audio track(s) and ^2 timecode track(s).\n");
// AppendTextLine drops the closing line feed; without one, the heading would lose its colon
// instead.
inline constexpr char kVideoHeading[] = REELWICK_REPORT_KEY("hsVideo=Video:\n");
inline constexpr char kAudioHeading[] = REELWICK_REPORT_KEY("hsAudio=Audio:\n");
inline constexpr char kTimecodeHeading[] = REELWICK_REPORT_KEY("hsTimecode=Timecode:\n");
inline constexpr char kVideoHeader[] = REELWICK_REPORT_KEY(
    "fsVidHeader=Video track ^0:\nDuration is %1\nAverage frame rate is /2 fps\n\nVideo track ^0 contains ^3 "
    "type(s) of video data:\n");
inline constexpr char kVideoItem[] = REELWICK_REPORT_KEY(
    "fsVidItem=Video data block #^0:\nFrame Size = ^1 x ^2\nCompressor = /3\nQuality = &4 (/5)");
inline constexpr char kTemporal[] = REELWICK_REPORT_KEY("fsTemporal=Temporal = &0 (/1)");
inline constexpr char kAudioHeader[] =
    REELWICK_REPORT_KEY("fsAudHeader=Audio track ^0 contains ^1 type(s) of audio data:\n");
inline constexpr char kAudioItem[] = REELWICK_REPORT_KEY(
    "fsAudItem=Audio data block #^0:\nFormat = ^1 bit - &2\nRate = /3 Hz\nCompressor = /4\n");
// The space after "=" is part of the text and keeps it apart from whatever it is appended to.
inline constexpr char kUncompressed[] = REELWICK_REPORT_KEY("fsUncompressed= (uncompressed)");
inline constexpr char kTimecodeHeader[] =
    REELWICK_REPORT_KEY("fsTCHeader=Timecode track ^0 contains ^1 type(s) of data:\n");
inline constexpr char kTimecodeItem[] =
    REELWICK_REPORT_KEY("fsTCItem=Timecode data block #^0:\nStart Time = /1\nReel name = /2\n");
// One frame and several frames have whole sentences of their own, since both verb and noun change
// with the count.
inline constexpr char kSingleCount[] =
    REELWICK_REPORT_KEY("fsSingleCount=There is ^0 frame with a duration of /1///2/3/4.");
inline constexpr char kFrameCount[] =
    REELWICK_REPORT_KEY("fsFrameCount=There are ^0 frames with a duration of /1///2/3/4.");
// With no closing line feed, this text would lose its full stop in AppendLocalizedLine.
inline constexpr char kMissing[] = REELWICK_REPORT_KEY("fsMissing=This movie appears to have DROPPED FRAMES.");
inline constexpr char kNumDropped[] =
    REELWICK_REPORT_KEY("fsNumDropped=There were ^0 frames dropped when this movie was captured");
// Held as text, so a translation can write a decimal comma.
inline constexpr char k2997[] = REELWICK_REPORT_KEY("fs2997=29.97");
inline constexpr char kTh[] = REELWICK_REPORT_KEY("fsTh=th");
inline constexpr char kSecond[] = REELWICK_REPORT_KEY("fsSecond=second");
inline constexpr char kS[] = REELWICK_REPORT_KEY("fsS=s");
inline constexpr char kLeast[] = REELWICK_REPORT_KEY("frLeast=Least");
inline constexpr char kLow[] = REELWICK_REPORT_KEY("frLow=Low");
inline constexpr char kNormal[] = REELWICK_REPORT_KEY("frNormal=Normal");
inline constexpr char kHigh[] = REELWICK_REPORT_KEY("frHigh=High");
inline constexpr char kMost[] = REELWICK_REPORT_KEY("frMost=Most");
inline constexpr char kMono[] = REELWICK_REPORT_KEY("frMono=Mono");
inline constexpr char kStereo[] = REELWICK_REPORT_KEY("frStereo=Stereo");

#undef REELWICK_REPORT_KEY

}  // namespace reelwick::report
