/*
 * The Reelwick importer module as a host sees it: the entry point, the
 * selector numbers, the return codes, and the records and tables a host
 * passes through the entry. Plain C (C99 or later, or C++), so a host in any
 * language with a C interface can be written against it.
 *
 * Records are packed (1-byte alignment). A pointer field is pointer-sized,
 * so on a 64-bit build the offsets after a pointer move; the offsets in the
 * comments are those of the 32-bit build, the host's own. Fields a record
 * keeps for the host are opaque 32-bit words; the module never touches them.
 *
 * Four-character codes: a movie type, codec or vendor code has its first
 * character in the most significant byte ('2vuy' is 0x32767579); a host
 * pixel format has it in the least significant byte, so its bytes in memory
 * spell the text ("bgra" is 0x61726762). RW_HOST_FORMAT builds the latter.
 *
 * Paths are NUL-terminated UTF-16 (uint16_t units).
 */
#ifndef REELWICK_HOST_API_H
#define REELWICK_HOST_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RW_HOST_FORMAT(a, b, c, d) \
  ((uint32_t)(uint8_t)(a) | ((uint32_t)(uint8_t)(b) << 8) | ((uint32_t)(uint8_t)(c) << 16) | \
   ((uint32_t)(uint8_t)(d) << 24))

/* The one symbol the module exports. */
#define RW_ENTRY_NAME "xImportEntry"

/* A host's ticks per second; frame times cross the entry in ticks. */
#define RW_TICKS_PER_SECOND INT64_C(254016000000)

/* ---- Selectors (the first argument of the entry). ---------------------- */
enum RwSelector {
  RwSelStartup = 0,            /* param1 RwCapabilityRecord*                 */
  RwSelShutdown = 1,
  RwSelCloseFile = 8,          /* param2 the importer object                 */
  RwSelDisposeFile = 9,        /* param1 RwDisposeRecord*, param2 the object */
  RwSelGetAnalysis = 12,
  RwSelGetSampleTable = 13,
  RwSelGetIndFormat = 14,      /* param1 the index, param2 RwFormatRecord*   */
  RwSelGetUserData = 23,
  RwSelSetUserData = 24,
  RwSelGetAudio = 25,          /* param2 RwAudioRequestRecord*               */
  RwSelGetIndPixelFormat = 27, /* param1 the index, param2 RwPixelFormatRecord* */
  RwSelResetAudio = 29,        /* param2 RwAudioRequestRecord*               */
  RwSelGetNextAudio = 30,      /* param2 RwAudioRequestRecord*               */
  RwSelGetInfo = 37,           /* param1 RwPathRecord*, param2 RwFileInfoRecord* */
  RwSelOpenFile = 39,          /* param2 RwOpenRecord*                       */
  RwSelFileOperation = 40,
  RwSelCheckExtension = 43,
  RwSelTrimFile = 44,
  RwSelGetFrameSize = 45,      /* param1 RwFrameSizeRecord*                  */
  RwSelCreateAsyncImporter = 46,
  RwSelGetFrame = 47,          /* param2 RwFrameRequestRecord*               */
  RwSelGetTimecode = 52,       /* param2 RwTimecodeRecord*                   */
  RwSelSetTimecode = 53,       /* param2 RwTimecodeRecord*                   */
  RwSelGetCodecList = 54,
  RwSelGetDVInfo = 55
};

/* ---- Return codes. Negative codes are the movie engine's 16-bit codes,
 * sign-extended (-43 file not found, -2048 not a movie file, ...). ------- */
enum RwResult {
  RwSuccess = 0,
  RwNoVideoSamples = 1,
  RwDescribeError = 2,
  RwUnsupported = 3,
  RwNoObject = 5,
  RwNoPictureOrSound = 6,
  RwNoDecompressor = 9,
  RwStartupFailed = 13,
  RwMoreSequences = 18, /* described; the file holds further sequences */
  RwLastSequence = 19,  /* described; this was the last sequence */
  RwMpeg4Extension = 20,
  RwCreateFailed = 99,
  RwUserCancelled = 300,
  RwEndOfList = 301
};

/* gcc, clang and MSVC all take this form. */
#pragma pack(push, 1)

/* ---- The per-call context and the host's services. --------------------- */
typedef char** RwHostHandle; /* a relocatable block: a pointer to its bytes' address */

typedef struct RwSharedRegistryTable {
  void (*store)(uint32_t key, void* value); /* slot 0 */
  void* (*fetch)(uint32_t key);             /* slot 1 */
} RwSharedRegistryTable;

typedef struct RwMemoryServices {
  void* reserved0[4];
  RwHostHandle (*newHandle)(int32_t size);                     /* +16 */
  int32_t (*setHandleSize)(RwHostHandle handle, int32_t size); /* +20, 0 = done */
  int32_t (*getHandleSize)(RwHostHandle handle);               /* +24 */
  void (*disposeHandle)(RwHostHandle handle);                  /* +28 */
  void* (*newPtr)(int32_t size);                               /* +32, zero-filled */
  void (*disposePtr)(void* block);                             /* +36 */
  char* (*lockHandle)(RwHostHandle handle);                    /* +40 */
  void (*unlockHandle)(RwHostHandle handle);                   /* +44 */
} RwMemoryServices;

typedef struct RwWindowServices {
  void* reserved0;
  void* (*getMainWindow)(void); /* +4 */
} RwWindowServices;

/* Acquire answers 0 and stores the suite, or a negative code and leaves
 * the out pointer alone. */
typedef struct RwSuiteBroker {
  int32_t (*acquireSuite)(const char* name, int32_t version, const void** suite); /* slot 0 */
  int32_t (*releaseSuite)(const char* name, int32_t version);                     /* slot 1 */
} RwSuiteBroker;

typedef struct RwUtilityServices {
  void* reserved0[7];
  RwSuiteBroker* (*getSuiteBroker)(void); /* +28 */
} RwUtilityServices;

typedef struct RwServiceTables {
  void* reserved0;
  RwMemoryServices* memory;   /* +4 */
  RwWindowServices* window;   /* +8 */
  void* reserved3;
  RwUtilityServices* utility; /* +16 */
} RwServiceTables;

typedef struct RwHostContext {
  uint32_t reserved0;
  RwSharedRegistryTable** sharedRegistry; /* +4: points to the table pointer */
  RwServiceTables* services;              /* +8 */
} RwHostContext;

/* The entry point: selector, context, two selector-specific arguments. */
typedef int32_t (*RwEntryFn)(int32_t selector, RwHostContext* context, void* param1, void* param2);

/* ---- Frame buffers: the suites the host hands out by name. ------------- */
typedef struct RwFrame* RwFrameHandle; /* the host's own frame object */

#define RW_VPIX_SUITE "Veltrane VPix Suite"
#define RW_VPIX_SUITE_VERSION 1
#define RW_VPIX2_SUITE "Veltrane VPix 2 Suite"
#define RW_VPIX2_SUITE_VERSION 2
#define RW_VPIX_CREATOR2_SUITE "Veltrane VPix Creator 2 Suite"
#define RW_VPIX_CREATOR2_SUITE_VERSION 2
#define RW_LEGACY_SUITE "Veltrane Legacy Suite"
#define RW_LEGACY_SUITE_VERSION 1
#define RW_VPIX_CACHE_SUITE "Veltrane VPix Cache Suite"
#define RW_VPIX_CACHE_SUITE_VERSION 1

/* Access modes the module passes: 0 copying a stored sample in, 2 writing a
 * rendered picture. Suite calls answer 0 on success, negative otherwise. */
typedef struct RwVPixSuite {
  int32_t (*releaseFrame)(RwFrameHandle frame);                             /* slot 0 */
  int32_t (*getPixels)(RwFrameHandle frame, int32_t access, char** pixels); /* slot 1: the bottom row of BGRA */
  void* reserved2;                                                          /* slot 2 */
  int32_t (*getRowBytes)(RwFrameHandle frame, int32_t* rowBytes);           /* slot 3: 0 for one block */
} RwVPixSuite;

typedef struct RwVPix2Suite {
  int32_t (*getSize)(RwFrameHandle frame, int32_t* size); /* slot 0 */
} RwVPix2Suite;

typedef struct RwVPixCreator2Suite {
  int32_t (*createFrame)(RwFrameHandle* frame, int32_t access, uint32_t pixelFormat, int32_t width, int32_t height,
                         int32_t reserved1, int32_t reserved2, uint32_t aspectNum, uint32_t aspectDen); /* slot 0 */
  int32_t (*createRawBuffer)(RwFrameHandle* buffer, int32_t access, int32_t size, int32_t alignment);    /* slot 1 */
} RwVPixCreator2Suite;

typedef struct RwLegacySuite {
  /* The host's ticks for one frame of rateScale / frameDuration per second. */
  int32_t (*ticksPerFrame)(int32_t rateScale, int32_t frameDuration, int64_t* ticks); /* slot 0 */
} RwLegacySuite;

typedef struct RwVPixFormat {
  int32_t width;        /* +0 */
  int32_t height;       /* +4 */
  uint32_t pixelFormat; /* +8 */
} RwVPixFormat;

typedef struct RwVPixCacheSuite {
  int32_t (*addFrame)(int32_t fileRef, int32_t streamIndex, RwFrameHandle frame, int32_t frameNumber); /* slot 0 */
  int32_t (*findFrame)(int32_t fileRef, int32_t streamIndex, int32_t frameNumber, int32_t formatCount,
                       const RwVPixFormat* formats, RwFrameHandle* frame); /* slot 1 */
} RwVPixCacheSuite;

/* ---- Selector records. ------------------------------------------------- */

/* param1 of RwSelStartup: what the module tells the host it can do. */
typedef struct RwCapabilityRecord {
  uint32_t word0[2];
  int32_t at8; /* +8 */
  uint32_t word3[9];
  int32_t at48; /* +48 */
  uint32_t word13;
  int32_t at56; /* +56 */
  uint32_t word15[2];
  int32_t at68; /* +68 */
  int32_t at72; /* +72 */
} RwCapabilityRecord;

/* param2 of RwSelGetIndFormat. */
typedef struct RwFormatRecord {
  uint32_t format; /* +0, a movie-style four-character code */
  uint32_t flags;  /* +4 */
  uint32_t word2;
  char name[256];       /* +12, zero-terminated */
  char shortName[32];   /* +268, zero-terminated */
  char extensions[256]; /* +300, each followed by one zero byte */
} RwFormatRecord;

/* param2 of RwSelOpenFile. */
typedef struct RwOpenRecord {
  uint32_t word0[2];
  const uint16_t* path; /* +8 */
  uint32_t word3[2];
  void* object; /* +20: receives the importer object */
  uint32_t word6[2];
  int32_t fileRef; /* +32: the host's reference for the file */
} RwOpenRecord;

/* param1 of RwSelGetInfo. */
typedef struct RwPathRecord {
  uint32_t word0[2];
  const uint16_t* path; /* +8 */
} RwPathRecord;

/* param2 of RwSelGetInfo: the host sets object (and sequence), the module
 * fills the rest. */
typedef struct RwFileInfoRecord {
  uint8_t hasPicture; /* +0 */
  uint8_t hasSound;   /* +1 */
  int32_t width;      /* +2 */
  int32_t height;     /* +6 */
  uint8_t gap10[2];
  int16_t depth;      /* +12 */
  uint32_t codec;     /* +14 */
  uint8_t fieldOrder; /* +18 */
  uint8_t gap19[3];
  uint8_t alpha; /* +22 */
  uint8_t gap23[8];
  uint8_t noFrameRate; /* +31 */
  uint8_t gap32[2];
  uint32_t pixelAspectNum; /* +34 */
  uint32_t pixelAspectDen; /* +38 */
  uint32_t word42[2];
  int32_t frameTable;    /* +50 */
  int32_t at54;          /* +54 */
  int32_t pulldownValid; /* +58 */
  int32_t pulldown;      /* +62 */
  int32_t posterFrame;   /* +66 */
  uint32_t word70[23];
  int32_t rateScale;     /* +162 */
  int32_t frameDuration; /* +166 */
  int32_t duration;      /* +170, in rateScale units */
  int32_t channels;      /* +174 */
  float sampleRate;      /* +178 */
  int32_t sampleType;    /* +182 */
  int64_t audioFrames;   /* +186 */
  int32_t compressed;    /* +194 */
  void* object;          /* +198 */
  uint32_t word202;
  uint8_t frameRateKnown; /* +206 */
  int32_t sequence;       /* +207 */
} RwFileInfoRecord;

/* param1 of RwSelDisposeFile. */
typedef struct RwDisposeRecord {
  int32_t first; /* receives -1 */
} RwDisposeRecord;

/* param1 of RwSelGetFrameSize. */
typedef struct RwFrameSizeRecord {
  void* object; /* +0 */
  uint32_t word1[3];
  int32_t width;  /* +16 */
  int32_t height; /* +20 */
} RwFrameSizeRecord;

/* param2 of RwSelGetIndPixelFormat. */
typedef struct RwPixelFormatRecord {
  void* object;         /* +0 */
  uint32_t pixelFormat; /* +4: a host pixel format */
} RwPixelFormatRecord;

/* One acceptable format of a frame request. */
typedef struct RwFrameFormatEntry {
  uint32_t word0;
  uint32_t word1;
  uint32_t pixelFormat; /* +8 */
} RwFrameFormatEntry;

/* param2 of RwSelGetFrame. */
typedef struct RwFrameRequestRecord {
  void* object; /* +0 */
  uint32_t word1;
  int64_t time;                      /* +8: host ticks */
  const RwFrameFormatEntry* formats; /* +16: in the host's order of preference */
  int32_t formatCount;               /* +20 */
  uint32_t word6;
  RwFrameHandle* frame; /* +28: receives the new frame, which the host releases */
} RwFrameRequestRecord;

/* param2 of RwSelGetAudio, RwSelResetAudio and RwSelGetNextAudio. */
typedef struct RwAudioRequestRecord {
  int64_t position; /* +0: sample frame, -1 = where the last request stopped */
  uint32_t size;    /* +8: sample frames wanted */
  float** buffers;  /* +12: one buffer of `size` floats per channel */
  void* object;     /* +16 */
} RwAudioRequestRecord;

/* param2 of RwSelGetTimecode (filled) and RwSelSetTimecode (read). The host
 * zeroes it first; texts are 8-bit. */
typedef struct RwTimecodeRecord {
  void* object; /* +0 */
  uint32_t word1;
  char startText[18];         /* +8 */
  int32_t startTimeScale;     /* +26 */
  int32_t startFrameDuration; /* +30 */
  char trackStartText[18];    /* +34 */
  int32_t trackTimeScale;     /* +52 */
  int32_t trackFrameDuration; /* +56 */
  char reelName[40];          /* +60 */
  char trackReelName[40];     /* +100 */
  char comment[256];          /* +140 */
} RwTimecodeRecord;

#pragma pack(pop)

#ifdef __cplusplus
}
#endif

#endif /* REELWICK_HOST_API_H */
