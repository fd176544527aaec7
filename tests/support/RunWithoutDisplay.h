#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace zelm::test {

/// Starts the program line[0] with the rest of the line as its arguments and waits for it: its
/// environment is this process's without DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM (and
/// without the variables named in `dropped`), with `added` ("NAME=value") behind it; its standard
/// output and error go to the files named (created or emptied). Its exit status, or -1 when it
/// could not be started or did not exit.
inline int RunWithoutDisplay(std::vector<std::string> line, const std::string& outputTo,
                             const std::string& errorsTo = "/dev/null",
                             const std::vector<std::string>& dropped = {},
                             const std::vector<std::string>& added = {}) {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    const std::string name = entry.substr(0, entry.find('='));
    bool keep = name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM";
    for (const std::string& drop : dropped)
      keep = keep && name != drop;
    if (keep) environment.push_back(entry);
  }
  environment.insert(environment.end(), added.begin(), added.end());
  const auto pointers = [](std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings)
      result.push_back(s.data());
    result.push_back(nullptr);
    return result;
  };
  std::vector<char*> argv = pointers(line);
  std::vector<char*> envp = pointers(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errorsTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace zelm::test
