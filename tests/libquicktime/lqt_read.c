/* libquicktime as a reader of the first sound track: its rate, channels
 * and length in sample frames, and (given OUT) every frame decoded as
 * interleaved native 32-bit floats, the peer beside ffmpeg.
 *
 *   lqt_read FILE [OUT]     prints "RATE CHANNELS FRAMES" */
#include <lqt/lqt.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  quicktime_t *file = quicktime_open(argv[1], 1, 0);
  if (file == NULL || quicktime_audio_tracks(file) < 1) return 1;
  const long rate = quicktime_sample_rate(file, 0);
  const int channels = quicktime_track_channels(file, 0);
  const long frames = quicktime_audio_length(file, 0);
  printf("%ld %d %ld\n", rate, channels, frames);
  int result = 0;
  if (argc > 2 && channels > 0 && frames > 0) {
    FILE *out = fopen(argv[2], "wb");
    float **buffers = calloc((size_t)channels, sizeof *buffers);
    float *interleaved = malloc(sizeof(float) * (size_t)channels * (size_t)frames);
    result = out == NULL || buffers == NULL || interleaved == NULL;
    for (int c = 0; !result && c < channels; ++c) {
      buffers[c] = malloc(sizeof(float) * (size_t)frames);
      result = buffers[c] == NULL;
    }
    if (!result) result = lqt_decode_audio_track(file, NULL, buffers, frames, 0) != 0;
    for (long i = 0; !result && i < frames; ++i)
      for (int c = 0; c < channels; ++c) interleaved[i * channels + c] = buffers[c][i];
    if (!result) result = fwrite(interleaved, sizeof(float) * (size_t)channels, (size_t)frames, out) != (size_t)frames;
    for (int c = 0; buffers != NULL && c < channels; ++c) free(buffers[c]);
    free(buffers);
    free(interleaved);
    if (out != NULL) fclose(out);
  }
  quicktime_close(file);
  return result;
}
