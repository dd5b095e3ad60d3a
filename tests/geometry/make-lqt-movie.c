/* Writes a short QuickTime movie through libquicktime's C API: a moving
 * test picture in the codec named on the command line, the timecode track
 * libquicktime attaches to it and, when asked, a mono sound track.
 *
 *   make-lqt-movie OUT.mov CODEC WIDTH HEIGHT FRAMES [sound]
 *
 * libquicktime gives its timecode track a box of its own (as wide as the
 * picture, 20 rows high, placed below it); the geometry tests check that a
 * reader does not let that box change the picture. */
#include <lqt/colormodels.h>
#include <lqt/lqt.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kRate = 25, kSoundRate = 48000 };

static void Paint(unsigned char **rows, int width, int height, int frame) {
  for (int y = 0; y < height; ++y) {
    unsigned char *p = rows[y];
    for (int x = 0; x < width; ++x, p += 3) {
      /* Smooth gradients that move from frame to frame, so every frame
       * differs and a lossy codec still keeps them well. */
      p[0] = (unsigned char)((x * 255 / width + frame * 9) & 255);
      p[1] = (unsigned char)((y * 255 / height + frame * 5) & 255);
      p[2] = (unsigned char)(((x + y) * 128 / (width + height) + 64) & 255);
    }
  }
}

int main(int argc, char **argv) {
  if (argc < 6) {
    fprintf(stderr, "usage: %s OUT.mov CODEC WIDTH HEIGHT FRAMES [sound]\n", argv[0]);
    return 2;
  }
  const char *out = argv[1];
  const char *codecName = argv[2];
  const int width = atoi(argv[3]);
  const int height = atoi(argv[4]);
  const int frames = atoi(argv[5]);
  const int sound = argc > 6 && strcmp(argv[6], "sound") == 0;
  if (width <= 0 || height <= 0 || frames <= 0) {
    fprintf(stderr, "%s: width, height and frames must be positive\n", argv[0]);
    return 2;
  }

  lqt_codec_info_t **codec = lqt_find_video_codec_by_name(codecName);
  if (codec == NULL || codec[0] == NULL) {
    fprintf(stderr, "%s: libquicktime has no video codec \"%s\"\n", argv[0], codecName);
    return 1;
  }
  quicktime_t *file = lqt_open_write(out, LQT_FILE_QT);
  if (file == NULL) {
    fprintf(stderr, "%s: cannot write %s\n", argv[0], out);
    return 1;
  }
  if (lqt_set_video(file, 1, width, height, 1, kRate, codec[0]) != 0) {
    fprintf(stderr, "%s: libquicktime refused the video track\n", argv[0]);
    return 1;
  }
  lqt_destroy_codec_info(codec);
  lqt_set_cmodel(file, 0, BC_RGB888);
  lqt_add_timecode_track(file, 0, 0, kRate);
  lqt_set_timecode_tape_name(file, 0, "LQT01");

  if (sound) {
    lqt_codec_info_t **twos = lqt_find_audio_codec_by_name("twos");
    if (twos == NULL || twos[0] == NULL || lqt_set_audio(file, 1, kSoundRate, 16, twos[0]) != 0) {
      fprintf(stderr, "%s: libquicktime refused the sound track\n", argv[0]);
      return 1;
    }
    lqt_destroy_codec_info(twos);
  }

  int rowSpan = 0, uvSpan = 0;
  unsigned char **rows = lqt_rows_alloc(width, height, BC_RGB888, &rowSpan, &uvSpan);
  const int samplesPerFrame = kSoundRate / kRate;
  int16_t *samples = calloc((size_t)samplesPerFrame, sizeof *samples);
  if (rows == NULL || samples == NULL) return 1;
  for (int n = 0; n < frames; ++n) {
    Paint(rows, width, height, n);
    /* Timecodes count frames from ten hours. */
    lqt_write_timecode(file, 0, (uint32_t)(10 * 3600 * kRate + n));
    if (lqt_encode_video(file, rows, 0, (int64_t)n) != 0) {
      fprintf(stderr, "%s: encoding frame %d failed\n", argv[0], n);
      return 1;
    }
    if (sound) {
      for (int i = 0; i < samplesPerFrame; ++i) {
        samples[i] = (int16_t)(((n * samplesPerFrame + i) % 109) * 400 - 21600);
      }
      int16_t *channels[1] = {samples};
      if (lqt_encode_audio_track(file, channels, NULL, samplesPerFrame, 0) != 0) {
        fprintf(stderr, "%s: encoding sound for frame %d failed\n", argv[0], n);
        return 1;
      }
    }
  }
  lqt_rows_free(rows);
  free(samples);
  return quicktime_close(file) == 0 ? 0 : 1;
}
