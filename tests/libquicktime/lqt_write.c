/* Writes small QuickTime movies through libquicktime's C API, the third
 * writer the sound and timecode tests compare against: its sound
 * descriptions are version 0 where it can (ima4, and rates above 65535 Hz
 * wrapped into the 16.16 field), its sample tables count sample frames, and
 * its timecode tracks store whatever frame number they are given.
 *
 *   lqt_write audio OUT CODEC CHANNELS RATE FRAMES [BITS [PARAM=VALUE...]]
 *   lqt_write timecode OUT SCALE DURATION FPS FLAGS START [TAPE]
 *
 * CODEC is libquicktime's codec name (ima4, twos, sowt, ulaw, alaw, in24,
 * in32, fl32, fl64, lpcm, rawaudio). Channel c carries a tone of
 * 220 * (c + 2 + first_tone) Hz at half scale, first_tone 0 unless a
 * first_tone=K parameter says otherwise (so a mono file can hold what channel
 * K of a wider one holds). chunk_frames=N hands the sound to the encoder N
 * frames at a time, which it writes as a chunk each. Any other PARAM=VALUE
 * sets an encoding parameter: a number, or for a list parameter (lpcm's
 * pcm_format) one of its options.
 * The timecode movie has two 16x16 raw video frames of DURATION in SCALE
 * and a timecode track of FPS frames per second with the LQT_TIMECODE_*
 * FLAGS whose first sample is the frame number START. */
#include <lqt/lqt.h>
#include <lqt/lqt_codecinfo.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int fail(const char *what) {
  fprintf(stderr, "lqt_write: %s\n", what);
  return 1;
}

static int write_audio(quicktime_t *file, int argc, char **argv) {
  if (argc < 7) return fail("audio OUT CODEC CHANNELS RATE FRAMES [BITS [PARAM=VALUE...]]");
  const char *codec = argv[3];
  const int channels = atoi(argv[4]);
  const long rate = atol(argv[5]);
  const long frames = atol(argv[6]);
  const int bits = argc > 7 ? atoi(argv[7]) : 16;
  if (channels < 1 || rate < 1 || frames < 1) return fail("bad channels, rate or frames");
  lqt_codec_info_t **info = lqt_find_audio_codec_by_name(codec);
  if (info == NULL || info[0] == NULL) return fail("no such audio codec");
  const int added = lqt_add_audio_track(file, channels, rate, bits, info[0]);
  if (added != 0) {
    lqt_destroy_codec_info(info);
    return fail("cannot add the audio track");
  }
  int first_tone = 0;
  long chunk_frames = 0;
  for (int i = 8; i < argc; ++i) {
    char *value = strchr(argv[i], '=');
    if (value == NULL) return fail("a parameter is PARAM=VALUE");
    *value++ = '\0';
    int number = atoi(value);
    if (strcmp(argv[i], "first_tone") == 0) {
      first_tone = number;
      continue;
    }
    if (strcmp(argv[i], "chunk_frames") == 0) {
      chunk_frames = number;
      continue;
    }
    lqt_parameter_info_t *parameter = NULL;
    for (int k = 0; k < info[0]->num_encoding_parameters; ++k)
      if (strcmp(info[0]->encoding_parameters[k].name, argv[i]) == 0) parameter = &info[0]->encoding_parameters[k];
    if (parameter == NULL) {
      lqt_destroy_codec_info(info);
      return fail("the codec has no such parameter");
    }
    if (parameter->type == LQT_PARAMETER_STRINGLIST) lqt_set_audio_parameter(file, 0, argv[i], value);
    else lqt_set_audio_parameter(file, 0, argv[i], &number);
  }
  lqt_destroy_codec_info(info);
  float **buffers = calloc((size_t)channels, sizeof *buffers);
  if (buffers == NULL) return fail("out of memory");
  for (int c = 0; c < channels; ++c) {
    buffers[c] = malloc(sizeof(float) * (size_t)frames);
    if (buffers[c] == NULL) return fail("out of memory");
    const double frequency = 220.0 * (c + 2 + first_tone);
    for (long i = 0; i < frames; ++i) buffers[c][i] = (float)(0.5 * sin(2.0 * M_PI * frequency * (double)i / (double)rate));
  }
  if (chunk_frames <= 0 || chunk_frames > frames) chunk_frames = frames;
  int failed = 0;
  float **piece = calloc((size_t)channels, sizeof *piece);
  if (piece == NULL) return fail("out of memory");
  for (long done = 0; done < frames && !failed; done += chunk_frames) {
    for (int c = 0; c < channels; ++c) piece[c] = buffers[c] + done;
    const long n = frames - done < chunk_frames ? frames - done : chunk_frames;
    failed = lqt_encode_audio_track(file, NULL, piece, n, 0);
  }
  free(piece);
  for (int c = 0; c < channels; ++c) free(buffers[c]);
  free(buffers);
  return failed ? fail("cannot encode the sound") : 0;
}

static int write_timecode(quicktime_t *file, int argc, char **argv) {
  if (argc < 8) return fail("timecode OUT SCALE DURATION FPS FLAGS START [TAPE]");
  const int scale = atoi(argv[3]);
  const int duration = atoi(argv[4]);
  const int fps = atoi(argv[5]);
  const unsigned long flags = strtoul(argv[6], NULL, 0);
  const unsigned long start = strtoul(argv[7], NULL, 0);
  lqt_codec_info_t **info = lqt_find_video_codec_by_name("raw");
  if (info == NULL || info[0] == NULL) return fail("no raw video codec");
  const int added = lqt_add_video_track(file, 16, 16, duration, scale, info[0]);
  lqt_destroy_codec_info(info);
  if (added != 0) return fail("cannot add the video track");
  lqt_add_timecode_track(file, 0, (uint32_t)flags, fps);
  if (argc > 8) lqt_set_timecode_tape_name(file, 0, argv[8]);
  unsigned char pixels[16 * 16 * 3];
  unsigned char *rows[16];
  memset(pixels, 128, sizeof pixels);
  for (int y = 0; y < 16; ++y) rows[y] = pixels + y * 16 * 3;
  for (int frame = 0; frame < 2; ++frame) {
    if (frame == 0) lqt_write_timecode(file, 0, (uint32_t)start);
    if (lqt_encode_video(file, rows, 0, (int64_t)frame * duration) != 0) return fail("cannot encode a frame");
  }
  return 0;
}

int main(int argc, char **argv) {
  if (argc < 3) return fail("usage: lqt_write audio|timecode OUT ...");
  quicktime_t *file = lqt_open_write(argv[2], LQT_FILE_QT);
  if (file == NULL) return fail("cannot open the output");
  int result = 1;
  if (strcmp(argv[1], "audio") == 0) result = write_audio(file, argc, argv);
  else if (strcmp(argv[1], "timecode") == 0) result = write_timecode(file, argc, argv);
  else fail("the kind is audio or timecode");
  quicktime_close(file);
  return result;
}
