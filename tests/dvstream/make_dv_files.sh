#!/bin/sh
# Makes the raw DV streams the dvstream tests read, with the ffmpeg command,
# into the directory given (the build tree; nothing here is committed).
# Each file is a fraction of a second: a few frames of each kind of stream.
set -eu
out="$1"
mkdir -p "$out"
cd "$out"

video() {  # size rate
  echo "testsrc=size=$1:rate=$2"
}

make() {  # name, then ffmpeg arguments
  name="$1"; shift
  ffmpeg -nostdin -v error -y "$@" "$name.part.dv"
  mv "$name.part.dv" "$name.dv"
}

ntsc=30000/1001
tone="-f lavfi -i sine=frequency=1000:sample_rate=48000"
pcm="-c:a pcm_s16le -ar 48000 -ac 2"

make ntsc       -f lavfi -i "$(video 720x480 $ntsc)" $tone -t 0.2 -target ntsc-dv
make pal        -f lavfi -i "$(video 720x576 25)" $tone -t 0.2 -target pal-dv
make ntsc_mute  -f lavfi -i "$(video 720x480 $ntsc)" -t 0.2 -target ntsc-dv -an
make dvcpro_pal -f lavfi -i "$(video 720x576 25)" $tone -t 0.2 \
  -c:v dvvideo -pix_fmt yuv411p $pcm -f dv
make dv50_ntsc  -f lavfi -i "$(video 720x480 $ntsc)" $tone -t 0.2 \
  -c:v dvvideo -pix_fmt yuv422p $pcm -f dv
make dv50_pal   -f lavfi -i "$(video 720x576 25)" $tone -t 0.2 \
  -c:v dvvideo -pix_fmt yuv422p $pcm -f dv
make hd1080_60  -f lavfi -i "$(video 1280x1080 $ntsc)" $tone -t 0.1 \
  -c:v dvvideo -pix_fmt yuv422p $pcm -f dv
make hd1080_50  -f lavfi -i "$(video 1440x1080 25)" $tone -t 0.12 \
  -c:v dvvideo -pix_fmt yuv422p $pcm -f dv
# ffmpeg's DV writer carries no audio at 720 lines.
make hd720_60   -f lavfi -i "$(video 960x720 60000/1001)" -t 0.1 \
  -c:v dvvideo -pix_fmt yuv422p -an -f dv
make hd720_50   -f lavfi -i "$(video 960x720 50)" -t 0.1 \
  -c:v dvvideo -pix_fmt yuv422p -an -f dv
