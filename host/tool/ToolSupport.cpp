/*
 * Runs a command's work over its files within one start of the plug-in, and words whatever goes
 * wrong. RunOnEachDescribedFile applies the host options, starts the plug-in, then for each name
 * builds a DescribedFile, calls the command's function and lets the object close before the next.
 * Failures end in Fail, which writes to standard error and returns the exit code to pass on.
 * DescribeCode and ExitFor turn the same codes into words and exit codes. ProgressLine and Fail
 * share activeLine, so that a message does not land on a half-drawn progress line.
 */
#include "host/tool/ToolSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>

#include <unistd.h>

#include "host/PluginModule.h"
#include "host/tool/JsonOutput.h"
#include "media/movie/FileFailure.h"
#include "platform/quillon/Utf.h"
#include "plugin/hostsdk/Records.h"
#include "plugin/hostsdk/Selectors.h"
#include "platform/vlt/Application.h"
#include "platform/quillon/PathText.h"

namespace reelwick::tool {

// The options go to VLT's own functions, not to a session, so they are set before the plug-in
// starts: its start-up selector already runs under them.
void ApplyHostOptions(const HostOptions& options) {
  VLT::SetApplicationType(static_cast<VLT::ApplicationType>(options.appType));
  VLT::Feature::SetMultipleSequences(options.multipleSequences);
}

bool StartPlugin(refhost::HostSession& session, const char* command, std::int32_t* startResult) {
  std::string message;
  if (!session.Load(refhost::PluginModule::DefaultPath(), message)) {
    Fail(command, message);
    return false;
  }
  const std::int32_t started = session.Startup();
  // A caller that passes startResult gets true even for a failed start, with nothing printed, and
  // must look at the code itself. When the module does not load, the code is left unwritten.
  if (startResult != nullptr) {
    *startResult = started;
    return true;
  }
  if (started != 0) {
    Fail(command, "the plug-in did not start " + DescribeCode(started));
    return false;
  }
  return true;
}

// Normalising works on the text alone, so the file need not exist and links are not followed:
// /a/./b/../c.mov becomes /a/c.mov. If no absolute path can be made, the name is handed on as
// given.
std::u16string AbsolutePath(const std::string& file) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(quillon::utility::PathFromUtf8(file), error);
  return quillon::utility::UTF8to16(error ? file : quillon::utility::Utf8OfPath(absolute.lexically_normal()));
}

DescribedFile::DescribedFile(refhost::HostSession& session, const std::u16string& path)
    : session_(session), path_(path) {
  host::OpenRecord open{};
  // Taken from the member, not the parameter, so the pointer stays good for as long as this object
  // lives.
  open.path = path_.c_str();
  std::int32_t opened = 0;
  openResult_ = session_.Call(sel::SelOpenFile, &opened, &open);
  object_ = open.object;
  // Either sign of failure leaves object_ null, and the destructor then makes no calls. Callers
  // should test Object() rather than OpenResult(), since a result of 0 with no object also counts
  // as not opened.
  if (openResult_ != 0 || object_ == nullptr) {
    object_ = nullptr;
    return;
  }
  host::PathRecord pathRecord{};
  pathRecord.path = path_.c_str();
  info_->object = object_;
  // A failed description does not undo the open: the object stays usable and the code is kept for
  // DescribeResult().
  describeResult_ = session_.Call(sel::SelGetInfo, &pathRecord, info_.Get());
}

// Closes before disposing, as both calls need the object. The session is held by reference and
// must outlive this object while the plug-in is still running.
DescribedFile::~DescribedFile() {
  if (object_ == nullptr) return;
  host::DisposeRecord disposed{};
  session_.Call(sel::SelCloseFile, nullptr, object_);
  session_.Call(sel::SelDisposeFile, &disposed, object_);
}

// Takes the top byte first, so 0x61766331 gives "avc1". Bytes from 0x80 up become '.' whether char
// is signed or not, as one of the two comparisons fails either way.
std::string CodeText(std::uint32_t code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((code >> shift) & 0xFF);
    text += (c >= 0x20 && c < 0x7F) ? c : '.';
  }
  return text;
}

// Stops at the first zero byte or at `size`, whichever comes first: a full 8-byte field gives 8
// characters without reading a ninth, and a zeroed one gives an empty string.
std::string BoundedText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// Codes without a case, 0 included, come out as the bare number: -43 gives "(code -43: file not
// found)", 0 gives "(code 0)". A new code that speaks of the file itself also needs a case in
// ExitFor, or the command exits with kExitFailed.
std::string DescribeCode(std::int32_t code) {
  const char* meaning = nullptr;
  switch (code) {
    // The movie engine's codes, handed through by the open selector or
    // recorded by the engine when a file operation failed.
    case -34: meaning = "the disk is full"; break;
    case -36: meaning = "input/output error"; break;
    case -37: meaning = "bad file name, or a name too long"; break;
    case -39: meaning = "unexpected end of file"; break;
    case -43: meaning = "file not found"; break;
    case -44: meaning = "the volume is read-only"; break;
    case -45: meaning = "the file is locked against changes"; break;
    case -47: meaning = "the file is busy: another program is saving into it"; break;
    case -48: meaning = "that is a file the command reads from"; break;
    case -50: meaning = "bad parameter"; break;
    case -54: meaning = "permission denied"; break;
    case -108: meaning = "out of memory"; break;
    case -120: meaning = "the folder does not exist"; break;
    case -1302: meaning = "not a regular file (a folder, a pipe or a device)"; break;
    case -2000: meaning = "a data reference could not be resolved"; break;
    case -2010: meaning = "the movie is damaged"; break;
    case -2025: meaning = "another program changed the file since it was read; nothing was written"; break;
    case -2041: meaning = "a sample description is damaged"; break;
    case -2048: meaning = "not a movie file"; break;
    case -2053: meaning = "compressed or fragmented movies are not supported here"; break;
    // The plug-in's own answers.
    case 2: meaning = "the movie engine reported an error"; break;
    case 3: meaning = "not supported"; break;
    case 4: meaning = "out of memory"; break;
    case 6: meaning = "the file has neither picture nor usable sound"; break;
    case 9: meaning = "no decoder for the video"; break;
    case 13: meaning = "the movie engine did not start"; break;
    case 14: meaning = "the file operation failed"; break;
    case 16: meaning = "no such item"; break;
    case 99: meaning = "the importer could not be made"; break;
    case 300: meaning = "cancelled"; break;
    default: break;
  }
  return "(code " + std::to_string(code) + (meaning ? std::string(": ") + meaning : std::string()) + ")";
}

// Only drops the FileTurn argument; the loop is the shared one, so a line with several files would
// call `use` for each.
int RunOnDescribedFile(const char* command, const FileCommandLine& line,
                       const std::function<int(refhost::HostSession&, DescribedFile&)>& use) {
  return RunOnEachDescribedFile(command, line, [&](refhost::HostSession& session, DescribedFile& file,
                                                   const FileTurn&) { return use(session, file); });
}

int RunOnEachDescribedFile(const char* command, const FileCommandLine& line,
                           const std::function<int(refhost::HostSession&, DescribedFile&, const FileTurn&)>& use) {
  ApplyHostOptions(line.host);
  refhost::HostSession session;
  if (!StartPlugin(session, command)) return kExitFailed;
  const bool named = line.files.size() > 1;
  int code = 0;
  for (const std::string& name : line.files) {
    // Scoped to the loop body, so a file is closed and disposed of before the next opens, and the
    // last one before Shutdown.
    DescribedFile file(session, AbsolutePath(name));
    int result = 0;
    if (file.Object() == nullptr) {
      if (named && line.Has("--json")) {
        Json answer;
        answer["file"] = name;
        answer["openResult"] = file.OpenResult();
        answer["error"] = "cannot open " + name + " " + DescribeCode(file.OpenResult());
        PrintJson(answer);
      } else if (named) {
        std::cout << "file: " << name << "\nopen result: " << file.OpenResult() << "\n";
      }
      // Flushed before the message goes to standard error, so the two keep their order when they
      // share a terminal or a log.
      std::cout.flush();
      result = FailOpen(command, name, file.OpenResult());
    } else {
      // With --json there is no heading, so `use` must put the name in its own object when
      // FileTurn says `named`.
      if (named && !line.Has("--json")) std::cout << "file: " << name << "\n";
      result = use(session, file, FileTurn{name, named});
      std::cout.flush();
    }
    // A failure does not stop the loop, and a later success does not hide it: results 1, 3, 0 give
    // 3.
    if (result != 0) code = result;
  }
  session.Shutdown();
  return code;
}

namespace {

// The steady clock does not jump when the system time is set. Only differences between two
// readings mean anything.
std::int64_t Microseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Redraws are this far apart at least: often enough to look alive, rarely
// enough that a terminal over a slow link keeps up.
constexpr std::int64_t kRedrawMicroseconds = 100000;

// The line on screen, erased before any message goes to standard error.
ProgressLine* activeLine = nullptr;

}  // namespace

// Hours appear from 3600 seconds on: 3599 gives "59:59" and 3600 gives "1:00:00". A negative count
// reads as "0:00".
std::string ClockText(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

ProgressLine::ProgressLine(std::string units, std::int64_t total, bool quiet, bool writesLines)
    : units_(std::move(units)), total_(total), started_(Microseconds()) {
  // Decided once, here; when false, Update returns at once and nothing is drawn for the object's
  // whole life.
  shown_ = !quiet && isatty(STDERR_FILENO) != 0 && !(writesLines && isatty(STDOUT_FILENO) != 0);
  if (shown_) activeLine = this;
}

// Erases first, then unregisters so that Fail is not left with a pointer to a dead object. The
// check keeps a line made later registered.
ProgressLine::~ProgressLine() {
  Clear();
  if (activeLine == this) activeLine = nullptr;
}

void ProgressLine::Update(std::int64_t done) {
  if (!shown_) return;
  const std::int64_t now = Microseconds();
  // The first draw, the first after Clear and any with done at or past the total skip the wait.
  // Updates at 0, 40 and 120 ms draw at 0 and 120, but a finishing one at 40 ms is drawn too.
  if (drawn_ && now - lastDrawn_ < kRedrawMicroseconds && done < total_) return;
  lastDrawn_ = now;
  Draw(done);
}

void ProgressLine::Draw(std::int64_t done) {
  std::string text = std::to_string(done) + "/" + std::to_string(total_) + " " + units_;
  const double seconds = static_cast<double>(Microseconds() - started_) / 1e6;
  // A rate and what is left once there is enough to measure them by.
  if (seconds >= 0.5 && done > 0) {
    // The average since the start, not the current speed. With 30 of 120 done after 10 seconds the
    // rate is 3, shown as "3.0", and the 90 left take 30 seconds, shown as "0:30 left". Requiring
    // done above 0 keeps the division below from a zero rate.
    const double rate = done / seconds;
    char figure[64];
    std::snprintf(figure, sizeof figure, ", %.*f %s/s", rate < 10 ? 1 : 0, rate, units_.c_str());
    text += figure;
    if (done < total_) text += ", " + ClockText(static_cast<std::int64_t>((total_ - done) / rate + 0.5)) + " left";
  }
  // From the line's start, and whatever an older, longer text left erased.
  std::fprintf(stderr, "\r%s\033[K", text.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

// Writes nothing when no line is on screen, so Fail can call it at any time. The start time stays,
// so the rate carries on from the beginning.
void ProgressLine::Clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  drawn_ = false;
}

bool SameFileName(const std::string& a, const std::string& b) {
  std::error_code error;
  // Catches two names of one existing file, hard and symbolic links included. It reports an error
  // when a file is missing, and the comparison by path below takes over.
  if (std::filesystem::equivalent(a, b, error) && !error) return true;
  std::error_code first, second;
  const auto x = std::filesystem::weakly_canonical(std::filesystem::absolute(a, first), first);
  const auto y = std::filesystem::weakly_canonical(std::filesystem::absolute(b, second), second);
  return !first && !second && x == y;
}

// Without this call first, an older failure still on record would be taken by FailureReason and
// FailStep as the cause of the new one.
void ForgetFileFailure() { media::ClearFileFailure(); }

std::string FailureReason(std::int32_t result) {
  const media::FileFailure& failure = media::LastFileFailure();
  // A recorded code of 0 means the engine noted no failure, which leaves the selector's answer as
  // the only thing to go by.
  if (failure.code == 0) return DescribeCode(result);
  return failure.step + " " + failure.path + " failed " + DescribeCode(failure.code);
}

int FailStep(const char* command, const std::string& file, const std::string& what, std::int32_t result) {
  const media::FileFailure& failure = media::LastFileFailure();
  // The same choice FailureReason makes, so words and exit code agree: a result of 2 exits with
  // kExitFile when the engine recorded -34, and with kExitFailed when it recorded nothing.
  const int code = ExitFor(failure.code != 0 ? failure.code : result);
  return Fail(command, file + ": " + what + ": " + FailureReason(result), code);
}

// Only codes about reaching or storing the file count as kExitFile. A file that was read but makes
// no sense, such as -2048, falls to the default.
int ExitFor(std::int32_t code) {
  switch (code) {
    // What the system said about the file itself, as the engine hands it
    // on: the file is missing, unreadable or unwritable, or not a file.
    case -34:    // the disk is full
    case -36:    // input/output error
    case -37:    // bad file name
    case -39:    // unexpected end of file
    case -43:    // file not found
    case -44:    // read-only volume
    case -45:    // locked file
    case -47:    // busy: another program is saving into it
    case -54:    // permission denied
    case -120:   // the folder does not exist
    case -1302:  // not a regular file
      return kExitFile;
    default:
      return kExitFailed;
  }
}

int FailOpen(const char* command, const std::string& file, std::int32_t code) {
  return Fail(command, "cannot open " + file + " " + DescribeCode(code), ExitFor(code));
}

int Fail(const char* command, const std::string& message, int code) {
  // Erased first, or the message would start at the end of the progress text. The next Update
  // draws the line again below it.
  if (activeLine != nullptr) activeLine->Clear();
  std::cerr << "reelwick " << command << ": " << message << "\n";
  return code;
}

}  // namespace reelwick::tool
