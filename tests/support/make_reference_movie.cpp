// make_reference_movie SOURCE OUT url URL
// make_reference_movie SOURCE OUT alias NAME [POSIX-PATH]
// Writes a reference movie of SOURCE at OUT whose tracks take their samples
// from the file the URL or alias names (see ReferenceMovies.h), for tests
// that drive the tool on reference movies.
#include <cstdio>
#include <string>

#include "tests/support/ReferenceMovies.h"

int main(int argc, char** argv) {
  using namespace reelwick::testfiles;
  if (argc < 5) {
    std::fprintf(stderr, "usage: make_reference_movie SOURCE OUT (url URL | alias NAME [POSIX-PATH])\n");
    return 2;
  }
  const std::string kind = argv[3];
  media::DataReference reference;
  if (kind == "url" && argc == 5) {
    reference = UrlReference(argv[4]);
  } else if (kind == "alias" && (argc == 5 || argc == 6)) {
    reference = AliasReference(argv[4], argc == 6 ? argv[5] : "");
  } else {
    std::fprintf(stderr, "make_reference_movie: unknown reference kind or arguments\n");
    return 2;
  }
  if (!WriteReferenceMovie(argv[1], reference, argv[2])) {
    std::fprintf(stderr, "make_reference_movie: cannot make %s from %s\n", argv[2], argv[1]);
    return 1;
  }
  return 0;
}
