/*
 * Keeps console commands by name and runs them. Instance() picks the table of the chosen process
 * share, while Own() is the table this module contributes to its own share. One mutex guards the
 * map, and commands are held by shared_ptr so that a run can outlast its table entry.
 */
#include "platform/quillon/Console.h"

#include "platform/process/ProcessShare.h"

namespace quillon::console {

CommandRegistry& CommandRegistry::Own() {
  static CommandRegistry registry;
  return registry;
}

CommandRegistry& CommandRegistry::Instance() { return *reelwick::platform::Share().console; }

bool CommandRegistry::RegisterCommand(const std::u16string& name, const std::u16string& help,
                                      Factory factory) {
  if (factory == nullptr) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (commands_.count(name) != 0) return false;
  // The factory runs with the mutex held, so neither it nor the command's constructor may call
  // back into this registry: the mutex is not recursive. The shared_ptr takes ownership of the raw
  // pointer.
  std::shared_ptr<Command> command(factory(name, help));
  if (!command) return false;
  commands_.emplace(name, std::move(command));
  return true;
}

std::shared_ptr<Command> CommandRegistry::UnregisterCommand(const std::u16string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = commands_.find(name);
  if (it == commands_.end()) return nullptr;
  // Moved out before the erase, so the command is not destroyed under the lock and the caller
  // decides when it goes.
  auto command = std::move(it->second);
  commands_.erase(it);
  return command;
}

bool CommandRegistry::IsRegistered(const std::u16string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_.count(name) != 0;
}

std::vector<std::u16string> CommandRegistry::Names() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::u16string> names;
  names.reserve(commands_.size());
  // Names come out in the map's sorted order, not in order of registration.
  for (const auto& entry : commands_) names.push_back(entry.first);
  return names;
}

std::u16string CommandRegistry::Help(const std::u16string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = commands_.find(name);
  return it == commands_.end() ? std::u16string() : it->second->Help();
}

bool CommandRegistry::Run(const std::u16string& name, const std::vector<std::u16string>& arguments,
                          OutputStream& output) {
  std::shared_ptr<Command> command;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = commands_.find(name);
    if (it == commands_.end()) return false;
    // This copy keeps the command alive if it is unregistered while Execute runs.
    command = it->second;
  }
  command->Execute(arguments, output);
  // Commands flush at their line breaks; whatever follows the last one
  // reaches the console here.
  output.Flush();
  return true;
}

}  // namespace quillon::console
