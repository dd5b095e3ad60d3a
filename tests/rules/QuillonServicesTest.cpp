// The host core library's folder, file, stream, XML and console services the
// rule sets are built on.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>

#include <chrono>
#include <sstream>

#include "platform/quillon/ByteStream.h"
#include "platform/quillon/Console.h"
#include "platform/quillon/Dir.h"
#include "platform/quillon/File.h"
#include "platform/quillon/FileException.h"
#include "platform/quillon/Xml.h"
#include "tests/rules/RuleTestSupport.h"

namespace {

using quillon::filesupport::Dir;
using quillon::filesupport::File;
using quillon::filesupport::file_exception;
using quillon::filesupport::OPlatformByteStream;
using rulestest::ReadAll;
using rulestest::WriteAll;

// Adds nothing to the shared fixture; the name only groups the tests that work below its root
// folder.
class QuillonServicesTest : public rulestest::RulesFixture {};

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  // Remembers the present value before changing it. A null value removes the variable, which is
  // not the same as setting it to an empty string.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string, since the pointer from getenv may no longer be good
    // once the environment changes.
    if (const char* old = getenv(name)) {
      had_ = true;
      old_ = old;
    }
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Puts back the old value, or removes the variable if there was none. Scopes on the same name
  // may be nested: locals are destroyed in reverse order, so the outermost one restores last.
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests here pass string
  // literals.
  const char* name_;
  // Tells a variable that was not set from one that was set to an empty string, which old_ alone
  // could not.
  bool had_ = false;
  std::string old_;
};

// Checks the order of choice: the folder set by the host, then XDG_CONFIG_HOME, then .config below
// HOME.
TEST_F(QuillonServicesTest, PreferenceFolderFollowsTheHostSettingThenTheConfigurationFolder) {
  EXPECT_EQ(Dir::PrefDir().Path(), root / "Host" / "Prefs");
  EXPECT_EQ(Dir::PrefDir().Parent().Parent().Path(), root);

  // An empty host setting counts as no setting, so from here on the environment decides.
  Dir::SetPrefDir(u"");
  {
    // The temporary path lives until the end of this statement, which is long enough because
    // setenv copies the value.
    ScopedEnv xdg("XDG_CONFIG_HOME", (root / "xdg").c_str());
    EXPECT_EQ(Dir::PrefDir().Path(), root / "xdg" / "reelwick" / "Preferences" / "Reelwick");
  }
  {
    // The variable is removed, not emptied, so that HOME is what decides next.
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", (root / "home").c_str());
    EXPECT_EQ(Dir::PrefDir().Path(), root / "home" / ".config" / "reelwick" / "Preferences" / "Reelwick");
    // A relative XDG_CONFIG_HOME is not a configuration folder.
    ScopedEnv relative("XDG_CONFIG_HOME", "relative/dir");
    EXPECT_EQ(Dir::PrefDir().Path(), root / "home" / ".config" / "reelwick" / "Preferences" / "Reelwick");
  }
}

TEST_F(QuillonServicesTest, FoldersGoUpDownAndAreCreated) {
  const Dir base(root);
  // Names go in as UTF-16 and reach the disk as UTF-8: U+00E9 becomes the two bytes C3 A9 expected
  // below.
  const Dir deep(Dir(base, u"a"), u"b\u00e9");
  EXPECT_EQ(deep.Path(), root / "a" / "b\xc3\xa9");
  EXPECT_EQ(deep.FullPath(), (root / "a" / "b\xc3\xa9").u16string());
  // Building a Dir only names a folder; nothing is made on disk until Create.
  EXPECT_FALSE(deep.Exists());
  // Nothing here has made "a" beforehand, so this one call has to make the missing parent as well
  // as the folder itself.
  deep.Create();
  EXPECT_TRUE(deep.Exists());
  EXPECT_EQ(deep.Parent().Parent().Path(), root);
  // A trailing separator names the same folder.
  EXPECT_EQ(Dir(root.string() + "/").Parent().Path(), root.parent_path());
  // The root stays the root.
  EXPECT_EQ(Dir("/").Parent().Path(), std::filesystem::path("/"));
  // A file in the way: the folder cannot be made and does not exist.
  WriteAll(root / "blocker", "x");
  const Dir blocked(Dir(root), u"blocker");
  // Create reports no failure by itself: it returns normally here, and a caller has to ask Exists
  // to learn whether the folder is there.
  blocked.Create();
  EXPECT_FALSE(blocked.Exists());
}

TEST_F(QuillonServicesTest, FilesAreCreatedEmptyKeptAndDeleted) {
  // As with Dir, the object is only a name at first; Create makes the file, with no bytes in it.
  const File file(Dir(root), u"rules.xml");
  EXPECT_FALSE(file.Exists());
  file.Create();
  ASSERT_TRUE(file.Exists());
  EXPECT_EQ(std::filesystem::file_size(file.Path()), 0u);
  WriteAll(file.Path(), "content");
  file.Create();  // an existing file is left as it is
  EXPECT_EQ(ReadAll(file.Path()), "content");
  EXPECT_EQ(file.FullPath(), (root / "rules.xml").u16string());
  file.Delete();
  EXPECT_FALSE(file.Exists());
  file.Delete();  // a missing file is not an error

  // A folder of that name is no file, cannot be made one, and cannot be
  // deleted as one.
  std::filesystem::create_directories(root / "folder.xml");
  const File folder(Dir(root), u"folder.xml");
  EXPECT_FALSE(folder.Exists());
  // Create does not throw when a folder has taken the name. Exists staying false is the only sign,
  // so callers that need the file must check it.
  folder.Create();
  EXPECT_FALSE(folder.Exists());
  // The folder is empty, so it is refused for being a folder and not for what it holds. This
  // differs from a missing file, which Delete accepts without complaint.
  EXPECT_THROW(folder.Delete(), file_exception);
}

TEST_F(QuillonServicesTest, ByteStreamReplacesTheFileOnlyWhenComplete) {
  const File file(Dir(root), u"out.xml");
  WriteAll(file.Path(), "old");
  {
    // This stream is never closed by hand: leaving the block closes it, and the check after the
    // block shows that the destructor puts the new content in place.
    OPlatformByteStream stream(file);
    stream.WriteBlock("new ", 4);
    stream.WriteBlock("content", 7);
    // Until the stream closes, the old content stands.
    EXPECT_EQ(ReadAll(file.Path()), "old");
  }
  EXPECT_EQ(ReadAll(file.Path()), "new content");

  {
    OPlatformByteStream stream(file);
    stream.WriteBlock("abc", 3);
    // An explicit Close makes the content visible while the stream object still exists. The second
    // Close, and the destructor after it, must then leave the file alone.
    stream.Close();
    EXPECT_EQ(ReadAll(file.Path()), "abc");
    stream.Close();  // once is enough
  }
  // Nothing is left beside the file.
  std::size_t entries = 0;
  // Counts what lies directly in root, so a temporary file forgotten beside the target would raise
  // the number.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(root)) ++entries;
  EXPECT_EQ(entries, 2u);  // out.xml and the test's Host folder

  // A folder that refuses new files: the stream cannot start.
  std::filesystem::create_directories(root / "locked");
  // Mode 0500 takes away the owner's right to write, so no new file can be made in the folder,
  // although it can still be listed and entered.
  chmod((root / "locked").c_str(), 0500);
  // The superuser is not held back by permission bits, so the check would fail without cause when
  // the tests run as root.
  if (geteuid() != 0) {
    EXPECT_THROW(OPlatformByteStream(File(Dir(root / "locked"), u"x.xml")), file_exception);
  }
  chmod((root / "locked").c_str(), 0700);
  // A target that is a folder: the content cannot be put in place.
  std::filesystem::create_directories(root / "target.xml" / "inside");
  // Opening succeeds here, because the target's own state matters only when the content is moved
  // into place. The failure therefore comes from Close and not from the constructor. The folder
  // inside the target makes it non-empty, and the last check shows that it survives.
  OPlatformByteStream stream(File(Dir(root), u"target.xml"));
  stream.WriteBlock("x", 1);
  EXPECT_THROW(stream.Close(), file_exception);
  EXPECT_TRUE(std::filesystem::is_directory(root / "target.xml" / "inside"));
}

// Checks that a write which fails part of the way neither damages the old file nor leaves a new
// one beside it.
TEST_F(QuillonServicesTest, WriteFailureLeavesTheTargetAsItWas) {
  const File file(Dir(root), u"limited.xml");
  WriteAll(file.Path(), "kept");
  // A file size limit makes the write itself fail (EFBIG), as a full disk
  // would.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process when a write passes the limit. With the signal ignored,
  // the write returns an error, which the stream can turn into an exception.
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = old;
  // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be
  // restored without special rights.
  limited.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  bool threw = false;
  {
    OPlatformByteStream stream(file);
    // 4096 bytes are far above the limit of 16, so the block cannot be written whole.
    const std::string big(4096, 'x');
    // The exception is caught inside the stream's block, so the stream is destroyed afterwards
    // with the failed write behind it. That destructor must drop the content, where in the test
    // above it put it in place.
    try {
      stream.WriteBlock(big.data(), big.size());
    } catch (const file_exception&) {
      threw = true;
    }
  }
  // Limit and signal handling belong to the whole process, so both are put back before any check;
  // a failing check may itself write to a log file.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  EXPECT_TRUE(threw);
  EXPECT_EQ(ReadAll(file.Path()), "kept");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(root)) ++entries;
  EXPECT_EQ(entries, 2u);  // no temporary file is left behind
}

// Gathers what a parser reports.
class Recorder : public quillon::xml::AbstractParseHandler {
 public:
  void StartDocument() override { events.push_back(u"document"); }
  // Turns an element into one string, such as "<A x=1". The attributes come in a sorted map, so
  // their order in the string follows their names and not their order in the file.
  void StartElement(const std::u16string& name,
                    const std::map<std::u16string, std::u16string>& attributes) override {
    std::u16string event = u"<" + name;
    for (const auto& [key, value] : attributes) event += u" " + key + u"=" + value;
    events.push_back(event);
  }
  void EndElement(const std::u16string& name) override { events.push_back(u"/" + name); }
  // Text is gathered into one string, apart from the events, because a parser may hand over one
  // run of text in several pieces; the tests then do not depend on where it is split.
  void Characters(const std::u16string& text) override { text_ += text; }
  void EndDocument() override { events.push_back(u"end"); }

  std::vector<std::u16string> events;
  std::u16string text_;
};

// Holds copies, so the result stays usable after the recorder and the parser are gone.
struct ParseResult {
  bool ok;
  std::vector<std::u16string> events;
  std::u16string text;
};

// Runs one file through a parser with a fresh Recorder and returns what was reported, also when
// parsing fails.
ParseResult Parse(const std::filesystem::path& path) {
  auto recorder = std::make_unique<Recorder>();
  // Ownership moves to a pointer of the base type on the next line, and the base type has no
  // events to read; this plain pointer keeps the way to them.
  Recorder* seen = recorder.get();
  std::unique_ptr<quillon::xml::AbstractParseHandler> handler = std::move(recorder);
  auto parser = quillon::xml::GetParser(handler);
  EXPECT_NE(parser, nullptr);
  const bool ok = parser->Parse(path.u16string());
  // The parser goes first, while the handler still exists. The check after it shows that
  // destroying the parser takes no ownership with it.
  parser.reset();
  EXPECT_NE(handler, nullptr);  // the handler stays with the caller
  // The recorder is still owned by the local handler here, so its members can be copied before the
  // function's locals are destroyed.
  return {ok, seen->events, seen->text_};
}

TEST_F(QuillonServicesTest, XmlReportsElementsWithUtf16NamesAndAttributes) {
  WriteAll(root / "doc.xml",
           "<?xml version='1.0' encoding=\"UTF-8\"?>\n<!-- note -->\n"
           "<Root version='8'><Row codec='dvc ' name=\"caf\xc3\xa9 &amp; &#x263a;\"/>text</Root>\n");
  const auto result = Parse(root / "doc.xml");
  EXPECT_TRUE(result.ok);
  // The XML comment gives no event, and the empty Row element gives both a start and an end. The
  // space in 'dvc ' is kept, hence two spaces before name. The bytes C3 A9, the entity and the
  // character reference each arrive as one UTF-16 unit.
  const std::vector<std::u16string> expected = {
      u"document", u"<Root version=8", u"<Row codec=dvc  name=caf\u00e9 & \u263a", u"/Row",
      u"/Root", u"end"};
  EXPECT_EQ(result.events, expected);
  EXPECT_EQ(result.text, u"text");  // the line feed after the root is no content

  // Without a handler there is no parser at all, and a missing file below gives a false result,
  // not an exception.
  std::unique_ptr<quillon::xml::AbstractParseHandler> none;
  EXPECT_EQ(quillon::xml::GetParser(none), nullptr);
  EXPECT_FALSE(Parse(root / "missing.xml").ok);
}

TEST_F(QuillonServicesTest, XmlKeepsWhatCameBeforeAFault) {
  // The fault is the closing tag of Root while B is still open. Root, A and B come before it and C
  // after it.
  WriteAll(root / "bad.xml", "<Root><A x='1'/><B y='2'></Root><C/>");
  const auto result = Parse(root / "bad.xml");
  // The result is false although events were already delivered, so a handler that collects rows
  // cannot tell from the events alone whether the file was sound.
  EXPECT_FALSE(result.ok);
  ASSERT_GE(result.events.size(), 4u);
  EXPECT_EQ(result.events[1], u"<Root");
  EXPECT_EQ(result.events[2], u"<A x=1");
  EXPECT_EQ(result.events[4], u"<B y=2");
  for (const auto& e : result.events) EXPECT_NE(e, u"<C");
}

TEST_F(QuillonServicesTest, XmlRefusesEntityExpansionAndExternalEntities) {
  // The classic exponential document: ten levels of ten references each.
  std::string laughs = "<?xml version='1.0'?>\n<!DOCTYPE lolz [\n<!ENTITY lol0 \"lol\">\n";
  // Each entity holds ten references to the one before, so lol9 stands for 10^9 copies of "lol",
  // about 3 GB of text from a file of well under 1 KB.
  for (int i = 1; i <= 9; ++i) {
    laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&lol" + std::to_string(i - 1) + ";";
    laughs += "\">\n";
  }
  // The reference stands both in an attribute and in the text, as a parser expands the two at
  // different points.
  laughs += "]>\n<lolz a='&lol9;'>&lol9;</lolz>\n";
  WriteAll(root / "laughs.xml", laughs);
  // A steady clock is used because the wall clock may be adjusted during the test. The time limit
  // also catches a parser that expands the entities first and refuses the document afterwards.
  const auto start = std::chrono::steady_clock::now();
  const auto result = Parse(root / "laughs.xml");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(result.ok);
  EXPECT_LT(result.text.size(), 1000u);
  for (const auto& e : result.events) EXPECT_EQ(e.find(u"lolz"), std::u16string::npos);

  WriteAll(root / "secret.txt", "secret");
  // The entity points at a file that really exists, so if it were loaded, its content would turn
  // up in the gathered text.
  WriteAll(root / "external.xml",
           "<?xml version='1.0'?>\n<!DOCTYPE r [<!ENTITY s SYSTEM \"file://" +
               (root / "secret.txt").string() + "\">]>\n<r>&s;</r>\n");
  const auto external = Parse(root / "external.xml");
  EXPECT_FALSE(external.ok);
  EXPECT_EQ(external.text.find(u"secret"), std::u16string::npos);

  // An external DTD is never fetched either; the document itself still reads.
  WriteAll(root / "dtd.xml",
           "<?xml version='1.0'?>\n<!DOCTYPE r SYSTEM \"file://" + (root / "secret.txt").string() +
               "\">\n<r a='1'/>\n");
  const auto dtd = Parse(root / "dtd.xml");
  EXPECT_NE(std::find(dtd.events.begin(), dtd.events.end(), u"<r a=1"), dtd.events.end());
  EXPECT_EQ(dtd.text.find(u"secret"), std::u16string::npos);
}

// A console command that writes its arguments.
class Echo : public quillon::console::Command {
 public:
  using Command::Command;
  // Writes each argument followed by a semicolon. With the switch set, it also takes its own
  // command out of the registry and drops the pointer it gets back. Name() after that works only
  // because Run keeps its own hold on the command until Execute returns.
  void Execute(const std::vector<std::u16string>& arguments,
               quillon::console::OutputStream& out) override {
    ++runs;
    for (const auto& a : arguments) out << a << u";";
    if (unregisterWhileRunning) {
      auto self = quillon::console::CommandRegistry::Instance().UnregisterCommand(Name());
      self.reset();
      out << Name();  // still alive: the run holds it
    }
  }
  // The counters and the switch are static because the registry makes the command through
  // MakeEcho, so the test has no object of its own to set up beforehand.
  static inline int runs = 0;
  static inline int made = 0;
  static inline bool unregisterWhileRunning = false;
};

// The factory given to the registry. The new object belongs to whoever calls it, and the count
// shows whether a registration got as far as making one.
quillon::console::Command* MakeEcho(const std::u16string& name, const std::u16string& help) {
  ++Echo::made;
  return new Echo(name, help);
}

TEST(ConsoleRegistryTest, RegisterRunAndUnregister) {
  // There is one registry for the whole process, so the test has to remove the names it adds.
  auto& registry = quillon::console::CommandRegistry::Instance();
  // Static counters keep their values between runs in one process, as with --gtest_repeat, so they
  // start from zero here.
  Echo::made = Echo::runs = 0;
  ASSERT_TRUE(registry.RegisterCommand(u"test.echo", u"test.echo - echoes", &MakeEcho));
  EXPECT_EQ(Echo::made, 1);
  EXPECT_FALSE(registry.RegisterCommand(u"test.echo", u"again", &MakeEcho));
  EXPECT_EQ(Echo::made, 1);  // a taken name makes nothing
  // A null factory is refused at registration, before anything could try to call it.
  EXPECT_FALSE(registry.RegisterCommand(u"test.null", u"", nullptr));
  EXPECT_TRUE(registry.IsRegistered(u"test.echo"));
  // The refused second registration has not replaced the first help text with "again".
  EXPECT_EQ(registry.Help(u"test.echo"), u"test.echo - echoes");
  // The list is searched, not compared whole, since other code in the process may have registered
  // commands too.
  const auto names = registry.Names();
  EXPECT_NE(std::find(names.begin(), names.end(), u"test.echo"), names.end());

  quillon::console::OutputStream out;
  EXPECT_TRUE(registry.Run(u"test.echo", {u"a", u"b\u00e9"}, out));
  EXPECT_EQ(out.Text(), u"a;b\u00e9;");
  EXPECT_FALSE(registry.Run(u"test.none", {}, out));

  // Unregistering hands the command over to the caller, so it can still be used although its name
  // is free again. A second call finds nothing and returns null.
  const auto command = registry.UnregisterCommand(u"test.echo");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->Name(), u"test.echo");
  EXPECT_FALSE(registry.IsRegistered(u"test.echo"));
  EXPECT_EQ(registry.UnregisterCommand(u"test.echo"), nullptr);
  EXPECT_FALSE(registry.Run(u"test.echo", {}, out));

  // A command that goes away while it runs finishes its run.
  ASSERT_TRUE(registry.RegisterCommand(u"test.echo", u"", &MakeEcho));
  Echo::unregisterWhileRunning = true;
  quillon::console::OutputStream second;
  EXPECT_TRUE(registry.Run(u"test.echo", {}, second));
  Echo::unregisterWhileRunning = false;
  // There are no arguments, so the name is the whole output, and it was written after the command
  // had left the registry.
  EXPECT_EQ(second.Text(), u"test.echo");
  EXPECT_FALSE(registry.IsRegistered(u"test.echo"));
}

TEST(ConsoleOutputTest, NumbersFollowTheStreamBase) {
  quillon::console::OutputStream out;
  // Hexadecimal output has no prefix, uses small letters and shows a negative number as its 32-bit
  // pattern, so -1 reads ffffffff. Zero prints as a single 0.
  out << std::int32_t{255} << u" " << quillon::console::hex << std::int32_t{255} << u" "
      << std::int32_t{-1} << u" " << std::int32_t{0x20002} << u" " << std::uint32_t{0};
  // The base stays hexadecimal until switched back.
  out << u" " << std::int32_t{16} << quillon::console::dec << u" " << std::int32_t{-16} << u" "
      << std::int64_t{-9000000000} << u" " << std::int32_t{std::numeric_limits<std::int32_t>::min()};
  // The 16 written before the switch back appears as 10, while -16 after it has its sign again.
  // -9000000000 does not fit in 32 bits, so it shows that the 64-bit value is not cut, and the
  // last number is the smallest 32-bit one, whose positive counterpart does not fit.
  EXPECT_EQ(out.Text(), u"255 ff ffffffff 20002 0 10 -16 -9000000000 -2147483648");

  std::ostringstream sink;
  // With a sink, text is held back until Flush, then converted from UTF-16 to UTF-8 and handed on.
  // The line end passes through unchanged.
  quillon::console::OutputStream toSink(sink);
  toSink << u"caf\u00e9\r\n";
  EXPECT_TRUE(sink.str().empty());
  toSink.Flush();
  EXPECT_EQ(sink.str(), "caf\xc3\xa9\r\n");
  EXPECT_TRUE(toSink.Text().empty());  // handed on, not kept
}

}  // namespace
