#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/quillon/ConsoleOutput.h"

namespace quillon::console {

// A command of the host's text console: its name, its help text and what it
// does.
class Command {
 public:
  Command(const std::u16string& name, const std::u16string& help) : name_(name), help_(help) {}
  virtual ~Command() = default;
  virtual void Execute(const std::vector<std::u16string>& arguments, OutputStream& output) = 0;

  const std::u16string& Name() const { return name_; }
  const std::u16string& Help() const { return help_; }

 private:
  std::u16string name_;
  std::u16string help_;
};

// The process-wide table of console commands. Components register their
// commands while they can serve them and unregister them before going away.
class CommandRegistry {
 public:
  using Factory = Command* (*)(const std::u16string& name, const std::u16string& help);

  // The process's table: the host's, which a plug-in's copy of this
  // library finds (platform/process/ProcessShare.h).
  static CommandRegistry& Instance();
  // This module's own table, what a host publishes.
  static CommandRegistry& Own();

  // Makes the command with the factory and keeps it under name. False (and
  // nothing made) when the name is taken or the factory is null or fails.
  bool RegisterCommand(const std::u16string& name, const std::u16string& help, Factory factory);
  // Takes the command out of the table and hands it back; it goes away when
  // the last holder lets go (a run in progress keeps it alive). Null when no
  // command has that name.
  std::shared_ptr<Command> UnregisterCommand(const std::u16string& name);

  bool IsRegistered(const std::u16string& name) const;
  std::vector<std::u16string> Names() const;
  // The help text, empty when no command has that name.
  std::u16string Help(const std::u16string& name) const;

  // Runs the command and flushes the output; the table is not locked while
  // it runs, so a command may register or unregister commands itself. False
  // when no command has that name.
  bool Run(const std::u16string& name, const std::vector<std::u16string>& arguments,
           OutputStream& output);

 private:
  CommandRegistry() = default;

  mutable std::mutex mutex_;
  std::map<std::u16string, std::shared_ptr<Command>> commands_;
};

}  // namespace quillon::console
