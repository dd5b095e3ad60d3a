/*
 * minimal_host: the smallest complete host of the Reelwick importer module.
 *
 *   minimal_host MODULE FILE
 *
 * It loads MODULE (reelwick.so, or Reelwick.dll on Windows), starts it, counts the file formats it
 * claims, opens and describes FILE, pulls frame 0 as 8-bit BGRA and the
 * first second of sound as float samples, and prints:
 *
 *   size: WIDTHxHEIGHT
 *   rate: RATESCALE/FRAMEDURATION
 *   frame 0: MD5 of the picture's rows, top row first, WIDTH*4 bytes each
 *   sound: CHANNELS channels, RATE Hz, FRAMES frames, MD5 of the samples
 *          interleaved as little-endian float32
 *
 * Everything a host must provide is here: the per-call context with its
 * shared registry and memory, window and utility services, the suite broker
 * and the four suites the module asks for to make frames and time them.
 * Written against <reelwick/host_api.h> alone; build it with
 *
 *   cc -std=c99 -I/usr/include minimal_host.c -ldl -o minimal_host
 *   i686-w64-mingw32-gcc -std=c99 -I. minimal_host.c -lshell32 -o minimal_host.exe
 *
 * (for the second, host_api.h in a reelwick/ folder beside it). On Windows
 * the module is loaded as most hosts load plug-ins, by a plain LoadLibraryW
 * of its full path, and the arguments are read from the wide command line,
 * so paths in any letters work.
 *
 * It exits 0 when everything it asked for came back, 1 when the module
 * answered a failure code (printed), 2 for a wrong command line and 3 when
 * the module cannot be loaded.
 */
#ifdef _WIN32
#include <windows.h>
/* After windows.h: CommandLineToArgvW. */
#include <shellapi.h>
#else
#define _XOPEN_SOURCE 700
#include <dlfcn.h>
#endif
#include <limits.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <reelwick/host_api.h>

/* ---- MD5 (RFC 1321), for the checksums the reelwick tool prints too. -- */
typedef struct {
  uint32_t state[4];
  uint64_t length;
  uint8_t block[64];
  size_t used;
} Md5;

static uint32_t Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

static void Md5Block(Md5* md5, const uint8_t* p) {
  static const uint32_t k[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
      0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
      0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
      0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
      0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
      0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
      0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
  static const int r[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
  uint32_t w[16], a = md5->state[0], b = md5->state[1], c = md5->state[2], d = md5->state[3];
  int i;
  for (i = 0; i < 16; ++i) {
    w[i] = (uint32_t)p[4 * i] | (uint32_t)p[4 * i + 1] << 8 | (uint32_t)p[4 * i + 2] << 16 |
           (uint32_t)p[4 * i + 3] << 24;
  }
  for (i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    f += a + k[i] + w[g];
    a = d;
    d = c;
    c = b;
    b += Rotate(f, r[i]);
  }
  md5->state[0] += a;
  md5->state[1] += b;
  md5->state[2] += c;
  md5->state[3] += d;
}

static void Md5Init(Md5* md5) {
  md5->state[0] = 0x67452301;
  md5->state[1] = 0xefcdab89;
  md5->state[2] = 0x98badcfe;
  md5->state[3] = 0x10325476;
  md5->length = 0;
  md5->used = 0;
}

static void Md5Update(Md5* md5, const void* data, size_t size) {
  const uint8_t* p = (const uint8_t*)data;
  md5->length += size;
  while (size > 0) {
    size_t take = 64 - md5->used;
    if (take > size) take = size;
    memcpy(md5->block + md5->used, p, take);
    md5->used += take;
    p += take;
    size -= take;
    if (md5->used == 64) {
      Md5Block(md5, md5->block);
      md5->used = 0;
    }
  }
}

static void Md5Hex(Md5* md5, char out[33]) {
  static const uint8_t pad = 0x80, zero = 0;
  const uint64_t bits = md5->length * 8;
  uint8_t tail[8];
  int i;
  Md5Update(md5, &pad, 1);
  while (md5->used != 56) Md5Update(md5, &zero, 1);
  for (i = 0; i < 8; ++i) tail[i] = (uint8_t)(bits >> (8 * i));
  Md5Update(md5, tail, 8);
  for (i = 0; i < 16; ++i) sprintf(out + 2 * i, "%02x", (unsigned)(md5->state[i / 4] >> (8 * (i % 4))) & 0xFF);
}

/* ---- The host's services. --------------------------------------------- */

/* The shared registry: a few keys the module keeps process-wide objects
 * under (its drawing port among them). */
enum { kRegistrySize = 16 };
static struct {
  uint32_t key;
  void* value;
} registry[kRegistrySize];

static void RegistryStore(uint32_t key, void* value) {
  int i;
  for (i = 0; i < kRegistrySize; ++i) {
    if (registry[i].key == key || registry[i].key == 0) {
      registry[i].key = key;
      registry[i].value = value;
      return;
    }
  }
}

static void* RegistryFetch(uint32_t key) {
  int i;
  for (i = 0; i < kRegistrySize && registry[i].key != 0; ++i) {
    if (registry[i].key == key) return registry[i].value;
  }
  return NULL;
}

/* A relocatable block: the handle is the address of the pointer to its
 * bytes, which a resize may move; the size lives beside that pointer. */
typedef struct {
  int32_t size;
  char* bytes;
} Block;

static RwHostHandle NewHandle(int32_t size) {
  Block* block;
  if (size < 0 || (block = (Block*)malloc(sizeof *block)) == NULL) return NULL;
  block->size = size;
  block->bytes = (char*)calloc(1, size > 0 ? (size_t)size : 1);
  if (block->bytes == NULL) {
    free(block);
    return NULL;
  }
  /* The handle is the address of the `bytes` field, as hosts hand them out. */
  return &block->bytes;
}

static Block* BlockOf(RwHostHandle handle) { return (Block*)((char*)handle - offsetof(Block, bytes)); }

static int32_t SetHandleSize(RwHostHandle handle, int32_t size) {
  Block* block;
  char* moved;
  if (handle == NULL) return -109;
  if (size < 0) return -108;
  block = BlockOf(handle);
  moved = (char*)realloc(block->bytes, size > 0 ? (size_t)size : 1);
  if (moved == NULL) return -108;
  if (size > block->size) memset(moved + block->size, 0, (size_t)(size - block->size));
  block->bytes = moved;
  block->size = size;
  return 0;
}

static int32_t GetHandleSize(RwHostHandle handle) { return handle ? BlockOf(handle)->size : 0; }

static void DisposeHandle(RwHostHandle handle) {
  if (handle == NULL) return;
  free(BlockOf(handle)->bytes);
  free(BlockOf(handle));
}

static void* NewPtr(int32_t size) { return size < 0 ? NULL : calloc(1, size > 0 ? (size_t)size : 1); }
static void DisposePtr(void* block) { free(block); }
static char* LockHandle(RwHostHandle handle) { return handle ? *handle : NULL; }
static void UnlockHandle(RwHostHandle handle) { (void)handle; }

static char mainWindow[32] = "minimal host";
static void* GetMainWindow(void) { return mainWindow; }

/* Frames: a picture of one pixel format, or a raw block. This host makes
 * 8-bit BGRA pictures (bottom row first, as the module expects) and raw
 * blocks; it refuses every other format, so the module draws into BGRA. */
struct RwFrame {
  int refs;
  uint32_t pixelFormat;
  int32_t width, height, rowBytes, size;
  char* bytes;
};

static const uint32_t kBgra = RW_HOST_FORMAT('b', 'g', 'r', 'a');

static int32_t NewFrame(RwFrameHandle* out, uint32_t format, int32_t width, int32_t height, int32_t rowBytes,
                        int32_t size) {
  RwFrameHandle frame;
  if (out == NULL || size <= 0) return -1;
  frame = (RwFrameHandle)calloc(1, sizeof *frame);
  if (frame == NULL) return -5;
  frame->bytes = (char*)calloc(1, (size_t)size);
  if (frame->bytes == NULL) {
    free(frame);
    return -5;
  }
  frame->refs = 1;
  frame->pixelFormat = format;
  frame->width = width;
  frame->height = height;
  frame->rowBytes = rowBytes;
  frame->size = size;
  *out = frame;
  return 0;
}

static int32_t CreateFrame(RwFrameHandle* frame, int32_t access, uint32_t pixelFormat, int32_t width, int32_t height,
                           int32_t reserved1, int32_t reserved2, uint32_t aspectNum, uint32_t aspectDen) {
  (void)access, (void)reserved1, (void)reserved2, (void)aspectNum, (void)aspectDen;
  if (pixelFormat != kBgra) return -3;
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return -4;
  return NewFrame(frame, pixelFormat, width, height, width * 4, width * 4 * height);
}

static int32_t CreateRawBuffer(RwFrameHandle* buffer, int32_t access, int32_t size, int32_t alignment) {
  (void)access, (void)alignment; /* calloc's alignment covers what the module asks for */
  return NewFrame(buffer, 0, 0, 0, 0, size);
}

static int32_t ReleaseFrame(RwFrameHandle frame) {
  if (frame == NULL) return -2;
  if (--frame->refs == 0) {
    free(frame->bytes);
    free(frame);
  }
  return 0;
}

static int32_t GetPixels(RwFrameHandle frame, int32_t access, char** pixels) {
  (void)access;
  if (frame == NULL || pixels == NULL) return -1;
  *pixels = frame->bytes;
  return 0;
}

static int32_t GetRowBytes(RwFrameHandle frame, int32_t* rowBytes) {
  if (frame == NULL || rowBytes == NULL) return -1;
  *rowBytes = frame->rowBytes;
  return 0;
}

static int32_t GetSize(RwFrameHandle frame, int32_t* size) {
  if (frame == NULL || size == NULL) return -1;
  *size = frame->size;
  return 0;
}

/* Ticks of one frame, rounded to the nearest: T x d / r, split so that no
 * product passes 64 bits. */
static int32_t TicksPerFrame(int32_t rateScale, int32_t frameDuration, int64_t* ticks) {
  uint64_t whole, rest;
  if (rateScale <= 0 || frameDuration <= 0 || ticks == NULL) return -1;
  whole = (uint64_t)RW_TICKS_PER_SECOND / (uint64_t)rateScale * (uint64_t)frameDuration;
  rest = (uint64_t)RW_TICKS_PER_SECOND % (uint64_t)rateScale * (uint64_t)frameDuration;
  *ticks = (int64_t)(whole + rest / (uint64_t)rateScale + (2 * (rest % (uint64_t)rateScale) >= (uint64_t)rateScale));
  return 0;
}

static const RwVPixSuite vpixSuite = {ReleaseFrame, GetPixels, NULL, GetRowBytes};
static const RwVPix2Suite vpix2Suite = {GetSize};
static const RwVPixCreator2Suite creatorSuite = {CreateFrame, CreateRawBuffer};
static const RwLegacySuite legacySuite = {TicksPerFrame};

static int32_t AcquireSuite(const char* name, int32_t version, const void** suite) {
  const void* found = NULL;
  if (name == NULL || suite == NULL) return -1;
  if (strcmp(name, RW_VPIX_SUITE) == 0 && version == RW_VPIX_SUITE_VERSION) found = &vpixSuite;
  if (strcmp(name, RW_VPIX2_SUITE) == 0 && version == RW_VPIX2_SUITE_VERSION) found = &vpix2Suite;
  if (strcmp(name, RW_VPIX_CREATOR2_SUITE) == 0 && version == RW_VPIX_CREATOR2_SUITE_VERSION) found = &creatorSuite;
  if (strcmp(name, RW_LEGACY_SUITE) == 0 && version == RW_LEGACY_SUITE_VERSION) found = &legacySuite;
  if (found == NULL) return -1; /* the frame cache and the file manager are not offered */
  *suite = found;
  return 0;
}

static int32_t ReleaseSuite(const char* name, int32_t version) {
  (void)name, (void)version;
  return 0;
}

static RwSuiteBroker broker = {AcquireSuite, ReleaseSuite};
static RwSuiteBroker* GetSuiteBroker(void) { return &broker; }

static RwSharedRegistryTable registryTable = {RegistryStore, RegistryFetch};
static RwSharedRegistryTable* registryPointer = &registryTable;
static RwMemoryServices memory = {{0}, NewHandle, SetHandleSize, GetHandleSize, DisposeHandle,
                                  NewPtr, DisposePtr, LockHandle, UnlockHandle};
static RwWindowServices window = {0, GetMainWindow};
static RwUtilityServices utility = {{0}, GetSuiteBroker};
static RwServiceTables services = {0, &memory, &window, 0, &utility};
static RwHostContext context = {0, &registryPointer, &services};

/* ---- Driving the module. ---------------------------------------------- */

static RwEntryFn entry;

static int32_t Call(int32_t selector, void* param1, void* param2) { return entry(selector, &context, param1, param2); }

#ifdef _WIN32
/* The program's argument `index` as the system holds it, in UTF-16; the C
 * runtime's argv is in the ANSI code page, which cannot hold every name. */
static wchar_t* WideArgument(int index) {
  static wchar_t** arguments = NULL;
  static int count = 0;
  if (arguments == NULL) arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  return arguments != NULL && index < count ? arguments[index] : NULL;
}

/* The path as UTF-16, absolute, as hosts hand paths over; NULL when it
 * does not exist. */
static uint16_t* Utf16Path(int index, const char* file) {
  const wchar_t* given = WideArgument(index);
  DWORD length;
  uint16_t* out;
  (void)file;
  if (given == NULL || GetFileAttributesW(given) == INVALID_FILE_ATTRIBUTES) return NULL;
  length = GetFullPathNameW(given, 0, NULL, NULL);
  if (length == 0) return NULL;
  out = (uint16_t*)calloc(length + 1, sizeof *out);
  if (out == NULL) return NULL;
  /* wchar_t is UTF-16 on Windows. */
  if (GetFullPathNameW(given, length + 1, (wchar_t*)out, NULL) == 0) {
    free(out);
    return NULL;
  }
  return out;
}

/* A plain LoadLibraryW of the full path, as most hosts load plug-ins. */
static int LoadEntry(int index, const char* name) {
  const wchar_t* given = WideArgument(index);
  wchar_t full[32768];
  HMODULE module;
  FARPROC symbol;
  if (given == NULL || GetFullPathNameW(given, sizeof full / sizeof full[0], full, NULL) == 0) return 0;
  module = LoadLibraryW(full);
  if (module == NULL) {
    fprintf(stderr, "minimal_host: cannot load %s: error %lu\n", name, (unsigned long)GetLastError());
    return 0;
  }
  symbol = GetProcAddress(module, RW_ENTRY_NAME);
  if (symbol == NULL) {
    fprintf(stderr, "minimal_host: %s has no %s\n", name, RW_ENTRY_NAME);
    return 0;
  }
  /* Between function pointer types, as Windows hands them over. */
  entry = (RwEntryFn)(void (*)(void))symbol;
  return 1;
}
#else
/* The path as UTF-16, absolute, as hosts hand paths over; NULL when it
 * does not exist or is not UTF-8. */
static uint16_t* Utf16Path(int index, const char* file) {
  char absolute[PATH_MAX];
  const unsigned char* p;
  uint16_t *out, *at;
  if (realpath(file, absolute) == NULL) return NULL;
  out = at = (uint16_t*)calloc(strlen(absolute) + 1, 2 * sizeof *out);
  if (out == NULL) return NULL;
  for (p = (const unsigned char*)absolute; *p;) {
    uint32_t c;
    int more, i;
    if (*p < 0x80) c = *p, more = 0;
    else if ((*p & 0xE0) == 0xC0) c = *p & 0x1F, more = 1;
    else if ((*p & 0xF0) == 0xE0) c = *p & 0x0F, more = 2;
    else if ((*p & 0xF8) == 0xF0) c = *p & 0x07, more = 3;
    else break;
    ++p;
    for (i = 0; i < more; ++i, ++p) {
      if ((*p & 0xC0) != 0x80) {
        free(out);
        return NULL;
      }
      c = c << 6 | (*p & 0x3F);
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      *at++ = (uint16_t)(0xD800 | (c >> 10));
      *at++ = (uint16_t)(0xDC00 | (c & 0x3FF));
    } else {
      *at++ = (uint16_t)c;
    }
  }
  if (*p) {
    free(out);
    return NULL;
  }
  (void)index;
  return out;
}

static int LoadEntry(int index, const char* name) {
  void* module = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  (void)index;
  if (module == NULL) {
    fprintf(stderr, "minimal_host: cannot load %s: %s\n", name, dlerror());
    return 0;
  }
  /* A function pointer through a data pointer: POSIX guarantees it. */
  *(void**)&entry = dlsym(module, RW_ENTRY_NAME);
  if (entry == NULL) {
    fprintf(stderr, "minimal_host: %s has no %s\n", name, RW_ENTRY_NAME);
    return 0;
  }
  return 1;
}
#endif

static int Failed(const char* file, const char* what, int32_t code) {
  fprintf(stderr, "minimal_host: %s: %s failed (code %d)\n", file, what, (int)code);
  return 1;
}

/* Frame 0 as BGRA; prints its checksum. */
static int PullFrame(const char* file, void* object, const RwFileInfoRecord* info) {
  RwFrameFormatEntry wanted;
  RwFrameRequestRecord request;
  RwFrameHandle frame = NULL;
  int32_t result, y;
  Md5 md5;
  char hex[33];
  memset(&wanted, 0, sizeof wanted);
  wanted.pixelFormat = kBgra;
  memset(&request, 0, sizeof request);
  request.object = object;
  request.time = 0;
  request.formats = &wanted;
  request.formatCount = 1;
  request.frame = &frame;
  result = Call(RwSelGetFrame, NULL, &request);
  if (result != 0 || frame == NULL) return Failed(file, "frame 0", result);
  if (frame->pixelFormat != kBgra || frame->width != info->width || frame->height != info->height) {
    ReleaseFrame(frame);
    fprintf(stderr, "minimal_host: %s: frame 0 came back in another format or size\n", file);
    return 1;
  }
  Md5Init(&md5);
  for (y = 0; y < frame->height; ++y) {
    Md5Update(&md5, frame->bytes + (size_t)(frame->height - 1 - y) * (size_t)frame->rowBytes,
              (size_t)frame->width * 4);
  }
  Md5Hex(&md5, hex);
  printf("frame 0: bgra %dx%d %s\n", (int)frame->width, (int)frame->height, hex);
  ReleaseFrame(frame);
  return 0;
}

/* The first second of sound (or all of it, when shorter); prints its
 * checksum. */
static int PullSound(const char* file, void* object, const RwFileInfoRecord* info) {
  enum { kPiece = 4096 };
  const int32_t channels = info->channels;
  const int64_t rate = (int64_t)info->sampleRate;
  int64_t wanted = rate < info->audioFrames ? rate : info->audioFrames, done = 0;
  float** buffers;
  RwAudioRequestRecord request;
  Md5 md5;
  char hex[33];
  int32_t c, result = 0;
  if (channels < 1 || channels > 64 || rate < 1) {
    fprintf(stderr, "minimal_host: %s: the module described %d channels at %d Hz\n", file, (int)channels, (int)rate);
    return 1;
  }
  buffers = (float**)calloc((size_t)channels, sizeof *buffers);
  for (c = 0; buffers && c < channels; ++c) buffers[c] = (float*)calloc(kPiece, sizeof(float));
  memset(&request, 0, sizeof request);
  request.buffers = buffers;
  request.object = object;
  Md5Init(&md5);
  Call(RwSelResetAudio, NULL, &request);
  while (buffers && done < wanted) {
    const uint32_t size = (uint32_t)(wanted - done < kPiece ? wanted - done : kPiece);
    uint32_t i;
    request.size = size;
    result = Call(RwSelGetNextAudio, NULL, &request);
    if (result != 0) break;
    for (i = 0; i < size; ++i) {
      for (c = 0; c < channels; ++c) {
        /* Little-endian float32, as a WAV file holds them. */
        uint32_t bits;
        uint8_t bytes[4];
        memcpy(&bits, &buffers[c][i], 4);
        bytes[0] = (uint8_t)bits, bytes[1] = (uint8_t)(bits >> 8), bytes[2] = (uint8_t)(bits >> 16),
        bytes[3] = (uint8_t)(bits >> 24);
        Md5Update(&md5, bytes, 4);
      }
    }
    done += size;
  }
  for (c = 0; buffers && c < channels; ++c) free(buffers[c]);
  free(buffers);
  if (result != 0 || done < wanted) return Failed(file, "the sound", result);
  Md5Hex(&md5, hex);
  printf("sound: %d channels, %d Hz, %lld frames %s\n", (int)channels, (int)rate, (long long)done, hex);
  return 0;
}

int main(int argc, char** argv) {
  RwCapabilityRecord capabilities;
  RwOpenRecord open;
  RwPathRecord pathRecord;
  RwFileInfoRecord info;
  RwDisposeRecord disposed;
  uint16_t* path;
  void* object;
  int32_t result, formats;
  int code = 0;

  if (argc != 3) {
    fprintf(stderr, "usage: minimal_host MODULE FILE\n");
    return 2;
  }
  if (!LoadEntry(1, argv[1])) return 3;

  /* Start-up, once per process. A failed start-up is still shut down. */
  memset(&capabilities, 0, sizeof capabilities);
  result = Call(RwSelStartup, &capabilities, NULL);
  if (result != 0) {
    Call(RwSelShutdown, NULL, NULL);
    return Failed(argv[1], "start-up", result);
  }
  for (formats = 0; formats < 64; ++formats) {
    RwFormatRecord format;
    memset(&format, 0, sizeof format);
    if (Call(RwSelGetIndFormat, (void*)(intptr_t)formats, &format) != 0) break;
  }
  printf("formats: %d\n", (int)formats);

  path = Utf16Path(2, argv[2]);
  if (path == NULL) {
    Call(RwSelShutdown, NULL, NULL);
    fprintf(stderr, "minimal_host: %s: no such file, or a name that is not UTF-8\n", argv[2]);
    return 3;
  }

  /* Open: the module answers its importer object, which every later call
   * for the file carries. */
  memset(&open, 0, sizeof open);
  open.path = path;
  open.fileRef = 1;
  result = Call(RwSelOpenFile, NULL, &open);
  object = open.object;
  if (result != 0 || object == NULL) {
    free(path);
    Call(RwSelShutdown, NULL, NULL);
    return Failed(argv[2], "opening", result);
  }

  /* Describe: 0, or 18/19 for a file of several sequences. */
  memset(&pathRecord, 0, sizeof pathRecord);
  pathRecord.path = path;
  memset(&info, 0, sizeof info);
  info.object = object;
  result = Call(RwSelGetInfo, &pathRecord, &info);
  if (result != 0 && result != RwMoreSequences && result != RwLastSequence) {
    code = Failed(argv[2], "describing", result);
  } else {
    printf("size: %dx%d\n", (int)info.width, (int)info.height);
    printf("rate: %d/%d\n", (int)info.rateScale, (int)info.frameDuration);
    if (info.hasPicture && code == 0) code = PullFrame(argv[2], object, &info);
    if (info.hasSound && code == 0) code = PullSound(argv[2], object, &info);
  }

  /* Close releases the movie; dispose deletes the importer object. */
  Call(RwSelCloseFile, NULL, object);
  memset(&disposed, 0, sizeof disposed);
  Call(RwSelDisposeFile, &disposed, object);
  Call(RwSelShutdown, NULL, NULL);
  free(path);
  /* The module stays loaded: its static objects live until the process ends. */
  return code;
}
