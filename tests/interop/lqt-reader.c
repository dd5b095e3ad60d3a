/* Reads a movie through libquicktime's C API and prints, as one line of
 * JSON, what that library sees: its tracks (frames and rate of each video
 * track, samples of each audio track), the timecode of each video track's
 * first frame with its flags, rate and tape (reel) name, and the movie's
 * metadata texts. The interoperability tests compare it with what
 * Reelwick wrote.
 *
 *   lqt-reader FILE */
#include <lqt/lqt.h>
#include <malloc.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

/* A JSON string, or null. */
static void Text(const char *name, const char *value, int comma) {
  printf("\"%s\": ", name);
  if (!value) {
    printf("null");
  } else {
    putchar('"');
    for (const unsigned char *p = (const unsigned char *)value; *p; ++p) {
      if (*p == '"' || *p == '\\') {
        printf("\\%c", *p);
      } else if (*p < 0x20) {
        printf("\\u%04x", *p);
      } else {
        putchar(*p);
      }
    }
    putchar('"');
  }
  if (comma) printf(", ");
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  /* libquicktime 1.2.4 copies a text item whose language has no known
   * character set ('und' among them) into malloc(size + 1) without writing
   * the terminator, so the strings it returns end wherever a zero byte
   * happens to lie. glibc fills each new block with perturb ^ 0xff, so a
   * perturb byte of 0xff makes every block start zeroed: the byte past the
   * text is then always the terminator. */
  mallopt(M_PERTURB, 0xff);
  quicktime_t *file = quicktime_open(argv[1], 1, 0);
  if (!file) {
    fprintf(stderr, "%s: libquicktime cannot open it\n", argv[1]);
    return 1;
  }
  printf("{\"video\": [");
  const int videoTracks = quicktime_video_tracks(file);
  for (int t = 0; t < videoTracks; ++t) {
    uint32_t flags = 0;
    int rate = 0;
    uint32_t timecode = 0;
    const int hasTimecode = lqt_has_timecode_track(file, t, &flags, &rate);
    const int readTimecode = hasTimecode && lqt_read_timecode(file, t, &timecode);
    printf("%s{\"frames\": %ld, \"rate\": %.4f, ", t ? ", " : "", quicktime_video_length(file, t),
           quicktime_frame_rate(file, t));
    if (readTimecode) {
      printf("\"timecode\": %u, \"timecodeFlags\": %u, \"timecodeRate\": %d, ", timecode, flags, rate);
    } else {
      printf("\"timecode\": null, ");
    }
    Text("tape", hasTimecode ? lqt_get_timecode_tape_name(file, t) : NULL, 0);
    printf("}");
  }
  printf("], \"audio\": [");
  const int audioTracks = quicktime_audio_tracks(file);
  for (int t = 0; t < audioTracks; ++t) {
    printf("%s{\"samples\": %ld, \"rate\": %d}", t ? ", " : "", quicktime_audio_length(file, t),
           quicktime_sample_rate(file, t));
  }
  printf("], ");
  Text("name", quicktime_get_name(file), 1);
  Text("copyright", quicktime_get_copyright(file), 1);
  Text("info", quicktime_get_info(file), 1);
  Text("comment", lqt_get_comment(file), 1);
  Text("artist", lqt_get_artist(file), 1);
  Text("album", lqt_get_album(file), 1);
  Text("author", lqt_get_author(file), 0);
  printf("}\n");
  quicktime_close(file);
  return 0;
}
