// Linked into every module of a ThreadSanitizer build. FFmpeg's libraries
// are not instrumented: their threads hand buffers over through atomics
// that ThreadSanitizer cannot see, so the allocations and frees they make
// (a frame allocated by one of libavcodec's threads, freed by ours when the
// picture goes) look unordered. Ignoring the allocator calls made from
// inside those libraries keeps every access our own code makes checked.
// Weak, as static libraries carry a copy into the modules made from them.
extern "C" __attribute__((weak)) const char* __tsan_default_suppressions() {
  return "called_from_lib:libavutil.so\n"
         "called_from_lib:libavcodec.so\n"
         "called_from_lib:libswscale.so\n";
}
