#pragma once
// Gathered writes for the Windows build: one write per piece, each of which
// may be short, as writev's result may be.
#include <cstddef>

struct iovec {
  void* iov_base;
  std::size_t iov_len;
};

long long reelwick_writev(int fd, const struct iovec* pieces, int count);
#define writev reelwick_writev

// No limit on the pieces but the caller's own.
#define _SC_IOV_MAX 60
inline long reelwick_sysconf(int) { return 1024; }
#define sysconf reelwick_sysconf
