#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "host/GuardBytes.h"
#include "host/HostSession.h"
#include "host/tool/CommandTable.h"

// What the tool's commands share. Each command lives in a file of its own
// and registers its table (CommandTable.h), so a new command touches no
// other file.
namespace reelwick::tool {

// Exit codes, the same for every command: 0 done, 1 the plug-in (or the
// movie engine behind it) answered a failure code, 2 the command line was
// wrong, 3 a file could not be read or written (missing, unreadable, not a
// regular file, a full disk, ...). Every failure message names the file
// and says in words what went wrong.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFile = 3;

void ApplyHostOptions(const HostOptions& options);

// Loads the plug-in module and runs its start-up selector, whose result goes
// to `startResult` when given. Returns false after printing why (prefixed
// with the command's name) when the module does not load, or when it does
// not start and `startResult` is null.
bool StartPlugin(refhost::HostSession& session, const char* command, std::int32_t* startResult = nullptr);

// A host four-character code (first character in the most significant
// byte) as text, with unprintable bytes as '.'.
std::string CodeText(std::uint32_t code);
// A host-record text field that may lack its terminator.
std::string BoundedText(const char* field, std::size_t size);

// The path as a host hands it to the plug-in: absolute, in UTF-16.
std::u16string AbsolutePath(const std::string& file);

// An importer object on a file, opened and described as a host does before
// asking anything else; closed and disposed of when it goes.
class DescribedFile {
 public:
  DescribedFile(refhost::HostSession& session, const std::u16string& path);
  ~DescribedFile();
  DescribedFile(const DescribedFile&) = delete;
  DescribedFile& operator=(const DescribedFile&) = delete;

  // Null when the open failed.
  void* Object() const { return object_; }
  std::int32_t OpenResult() const { return openResult_; }
  std::int32_t DescribeResult() const { return describeResult_; }
  const std::u16string& Path() const { return path_; }
  // What the description told the host (zero when it did not run).
  const host::FileInfoRecord& Info() const { return *info_; }

 private:
  refhost::HostSession& session_;
  std::u16string path_;
  void* object_ = nullptr;
  std::int32_t openResult_ = 0;
  std::int32_t describeResult_ = 0;
  refhost::Guarded<host::FileInfoRecord> info_{"the file information record"};
};

// Starts the plug-in with the command line's host options, opens and
// describes its file as a host does, hands the file to `use` and shuts the
// plug-in down. Returns what `use` returns, or kExitFailed after saying why
// (prefixed with the command's name) when the plug-in does not start or the
// file does not open.
int RunOnDescribedFile(const char* command, const FileCommandLine& line,
                       const std::function<int(refhost::HostSession&, DescribedFile&)>& use);

// One file's turn in a command over several: its name as given, and
// whether the command names each file (it has more than one).
struct FileTurn {
  const std::string& name;
  bool named;
};

// As RunOnDescribedFile, for each of the command line's files in order, in
// one start of the plug-in, as a host importing a folder does. Before each
// file's answer, when there are several, the plain form prints
// "file: NAME"; a file that does not open is said so on standard error
// and, among several with --json, also gets the line {"file": NAME,
// "openResult": N, "error": MESSAGE}, so the answers stay one per file. Returns the exit code
// of the last file that failed, or 0.
int RunOnEachDescribedFile(const char* command, const FileCommandLine& line,
                           const std::function<int(refhost::HostSession&, DescribedFile&, const FileTurn&)>& use);

// A progress line on standard error while a long command runs: "done/total
// units, rate, time left", redrawn at most ten times a second and erased
// when the command is done (or says anything else), so it never stays
// among the command's output. It is shown only when standard error is a
// terminal and the command was not told -q, and not when the command writes
// a line an item to standard output on a terminal: those lines show the
// progress themselves and would be broken by it.
class ProgressLine {
 public:
  ProgressLine(std::string units, std::int64_t total, bool quiet, bool writesLines = false);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Update(std::int64_t done);
  // Erases the line; the next Update draws it again.
  void Clear();
  bool Shown() const { return shown_; }

 private:
  void Draw(std::int64_t done);
  std::string units_;
  std::int64_t total_ = 0;
  bool shown_ = false;
  bool drawn_ = false;
  std::int64_t started_ = 0;    // steady clock, microseconds
  std::int64_t lastDrawn_ = 0;
};

// "1:05" or "1:02:03" for a count of seconds.
std::string ClockText(std::int64_t seconds);

// "(code N: what it means)" for a code the plug-in or the movie engine
// answers, or "(code N)" for one without a known meaning.
std::string DescribeCode(std::int32_t code);

// "reelwick <command>: <message>" on standard error; returns `code`.
int Fail(const char* command, const std::string& message, int code = kExitFailed);

// The exit code for a failure answered with `code`: kExitFile when the code
// says the file itself could not be read or written, else kExitFailed.
int ExitFor(std::int32_t code);
// "reelwick <command>: cannot open FILE (code N: what it means)"; returns
// ExitFor(code).
int FailOpen(const char* command, const std::string& file, std::int32_t code);

// A selector's answer says that a write failed, not why: the movie engine
// records the last file operation that failed on the calling thread. A
// command forgets that record before the call whose failure it explains...
void ForgetFileFailure();
// ...and then words the failure: the engine's step, file and reason when
// it recorded one since, else the selector's own code.
std::string FailureReason(std::int32_t result);
// "reelwick <command>: FILE: WHAT: REASON" on standard error; the exit
// code follows the engine's recorded code when there is one.
int FailStep(const char* command, const std::string& file, const std::string& what, std::int32_t result);

// Whether two names lead to one file: the same file on disk, or the same
// path once made absolute and normal (for names that do not exist yet).
bool SameFileName(const std::string& a, const std::string& b);

}  // namespace reelwick::tool
