// make_reference_movie SOURCE OUT [--use N] [--media-of FILE] REFERENCE...
//   REFERENCE: url URL | alias NAME [/POSIX-PATH] | self
// Writes a reference movie of SOURCE at OUT whose tracks take their samples
// from the files the references name (see ReferenceMovies.h), for tests
// that drive the tool on reference movies. Every sample description names
// the N-th reference (default 1); with --media-of, OUT holds FILE's media
// data at the offsets it has in FILE, for references to the movie itself.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/ReferenceMovies.h"

int main(int argc, char** argv) {
  using namespace reelwick::testfiles;
  const auto usage = [] {
    std::fprintf(stderr,
                 "usage: make_reference_movie SOURCE OUT [--use N] [--media-of FILE] "
                 "(url URL | alias NAME [/POSIX-PATH] | self)...\n");
    return 2;
  };
  if (argc < 4) return usage();
  ReferenceLayout layout;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--use" && i + 1 < argc) {
      layout.use = static_cast<std::uint16_t>(std::atoi(argv[++i]));
    } else if (arg == "--media-of" && i + 1 < argc) {
      layout.mediaOf = argv[++i];
    } else if (arg == "url" && i + 1 < argc) {
      layout.references.push_back(UrlReference(argv[++i]));
    } else if (arg == "alias" && i + 1 < argc) {
      const std::string name = argv[++i];
      // An alias's POSIX path is absolute; anything else is the next
      // reference.
      std::string posixPath;
      if (i + 1 < argc && argv[i + 1][0] == '/') posixPath = argv[++i];
      layout.references.push_back(AliasReference(name, posixPath));
    } else if (arg == "self") {
      layout.references.push_back(SelfReference());
    } else {
      std::fprintf(stderr, "make_reference_movie: unknown reference kind or arguments at %s\n", arg.c_str());
      return usage();
    }
  }
  if (layout.references.empty()) return usage();
  if (!WriteReferenceMovie(argv[1], layout, argv[2])) {
    std::fprintf(stderr, "make_reference_movie: cannot make %s from %s\n", argv[2], argv[1]);
    return 1;
  }
  return 0;
}
