// frame_psnr: compares two files of raw BGRA frames picture by picture, for
// the frame tests that hold the plug-in's pictures against the ffmpeg
// command's decode of the same file.
//
//   frame_psnr OURS PEER WIDTH HEIGHT OURS_LAYOUT PEER_LAYOUT [EXPONENT]
//
// Layouts: bgra (8-bit B G R A), argb (8-bit A R G B), Bgra (the host's
// 16-bit B G R A, 0..32768), bgra64 (16-bit little-endian B G R A,
// 0..65535, ffmpeg's bgra64le). The
// peer's colour components are raised to EXPONENT first (default 1), which
// is how a gamma conversion the plug-in made is applied to the peer. Prints
// one line per frame: index, PSNR of the colour components, PSNR of alpha
// (in dB over the full range; 999 for identical), then "frames N M" with
// the frame counts of both files.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Layout {
  int bytesPerComponent;
  double full;       // the value of full intensity
  int order[4];      // where B, G, R and A sit in a pixel
};

bool ParseLayout(const std::string& name, Layout& out) {
  if (name == "bgra") out = {1, 255.0, {0, 1, 2, 3}};
  else if (name == "argb") out = {1, 255.0, {3, 2, 1, 0}};
  else if (name == "Bgra") out = {2, 32768.0, {0, 1, 2, 3}};
  else if (name == "bgra64") out = {2, 65535.0, {0, 1, 2, 3}};
  else return false;
  return true;
}

double Component(const std::uint8_t* p, const Layout& layout) {
  if (layout.bytesPerComponent == 1) return *p / layout.full;
  std::uint16_t v = 0;
  std::memcpy(&v, p, 2);
  return v / layout.full;
}

double Psnr(double squaredError, std::size_t count) {
  if (count == 0) return 999.0;
  const double mse = squaredError / static_cast<double>(count);
  return mse <= 0 ? 999.0 : 10.0 * std::log10(1.0 / mse);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: frame_psnr OURS PEER WIDTH HEIGHT OURS_LAYOUT PEER_LAYOUT [EXPONENT]\n");
    return 2;
  }
  std::ifstream oursFile(argv[1], std::ios::binary), peerFile(argv[2], std::ios::binary);
  const std::vector<std::uint8_t> ours((std::istreambuf_iterator<char>(oursFile)), {});
  const std::vector<std::uint8_t> peer((std::istreambuf_iterator<char>(peerFile)), {});
  const long width = std::atol(argv[3]), height = std::atol(argv[4]);
  Layout a{}, b{};
  if (width <= 0 || height <= 0 || !ParseLayout(argv[5], a) || !ParseLayout(argv[6], b)) return 2;
  const double exponent = argc > 7 ? std::atof(argv[7]) : 1.0;
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const std::size_t frameA = pixels * 4 * static_cast<std::size_t>(a.bytesPerComponent);
  const std::size_t frameB = pixels * 4 * static_cast<std::size_t>(b.bytesPerComponent);
  const std::size_t framesA = ours.size() / frameA, framesB = peer.size() / frameB;
  for (std::size_t f = 0; f < framesA && f < framesB; ++f) {
    double colour = 0, alpha = 0;
    for (std::size_t i = 0; i < pixels; ++i) {
      for (int c = 0; c < 4; ++c) {
        const double x = Component(ours.data() + f * frameA + (i * 4 + a.order[c]) * a.bytesPerComponent, a);
        double y = Component(peer.data() + f * frameB + (i * 4 + b.order[c]) * b.bytesPerComponent, b);
        if (c < 3 && exponent != 1.0) y = std::pow(y, exponent);
        (c < 3 ? colour : alpha) += (x - y) * (x - y);
      }
    }
    std::printf("%zu %.2f %.2f\n", f, Psnr(colour, pixels * 3), Psnr(alpha, pixels));
  }
  std::printf("frames %zu %zu\n", framesA, framesB);
  return 0;
}
