#pragma once
#include <cstdint>

#include "platform/tessel/CriticalSection.h"
#include "plugin/quicktime/Types.h"

// Starting and stopping the movie toolbox, the lock that serialises the
// plug-in's movie work, and how toolbox errors become host codes.
namespace reelwick::qt {

constexpr std::int32_t kInitializeQTMLFlags = 2;
constexpr std::uint16_t kMinimumVersion = 0x0700;

OSErr InitializeQTML(std::int32_t flags);
void TerminateQTML();
OSErr Gestalt(OSType selector, std::int32_t* response);
OSErr EnterMovies();
void ExitMovies();

}  // namespace reelwick::qt

namespace reelwick {

// Starts the toolbox for the plug-in: initialise, check that the graphics
// exporters are installed (a broken install lacks them), require version 7,
// enter movies. Every failure after initialising terminates again.
bool StartQuickTime();
void StopQuickTime();
// The toolbox version (0x0760 for 7.6) the latest successful start read.
std::uint16_t QuickTimeVersion();

// The plug-in's one critical section, recursive, living as long as the
// library. Taken for the whole run of every selector that touches a movie.
Tessel::CriticalSection& GlobalCriticalSection();

// Host code of a description failure from the toolbox's latest error.
std::int32_t MapDescribeError(qt::OSErr error);

}  // namespace reelwick
