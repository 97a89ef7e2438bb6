#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

// Runs a real program the way a shell would, with exactly the arguments,
// environment and standard input given, and collects what it wrote. A
// failure of the machinery itself (a temporary file, fork, wait) throws, so
// the test fails rather than quietly running something else.
//
// LOOKANGLE_EMULATOR, when set, is a command (words split at blanks) that the
// program is started through, such as qemu or wine; the emulator's own
// variables (PATH, WINE*) are then passed on beside the given ones, with a
// HOME and an XDG_CACHE_HOME of the test's own.
namespace run_program {

enum class Output { captured, dev_full, closed };

struct Invocation {
  std::vector<std::string> args;  // after the program's name
  std::vector<std::string> env;   // "NAME=value", the whole environment
  std::string input;
  bool input_closed = false;
  Output output = Output::captured;
};

struct Result {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or 128 + the signal that ended it
};

// How long a run may take before it is killed and reported.
inline constexpr auto kTimeLimit = std::chrono::seconds(30);

[[noreturn]] inline void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The path of a program under test: the variable's value when it is set, else `built`.
inline std::string program_path(const char* variable, const char* built) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0' ? value : built;
}

inline std::vector<std::string> emulator_words() {
  std::vector<std::string> words;
  const char* value = std::getenv("LOOKANGLE_EMULATOR");
  std::istringstream split(value != nullptr ? value : "");
  for (std::string word; split >> word;) {
    words.push_back(word);
  }
  return words;
}

inline std::FILE* temporary_file() {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) {
    fail("tmpfile");
  }
  return file;
}

inline std::string slurp(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text.append(buffer, n);
  }
  const bool failed = std::ferror(file) != 0;
  static_cast<void>(std::fclose(file));
  if (failed) {
    fail("reading a captured stream");
  }
  return text;
}

// Waits for `child`, killing it once kTimeLimit has passed. Returns its status.
inline int wait_for(pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (done < 0 && errno != EINTR) {
      fail("waitpid");
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      throw std::runtime_error("the program did not end within the time limit");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// An empty folder made for this test process and removed at its end: the
// HOME of the programs started through an emulator, which would otherwise
// see the user's own (a developer's ~/.cache/dishpoint among it).
inline const std::string& emulator_home() {
  struct Folder {
    std::string path;
    Folder() {
      const char* base = std::getenv("TMPDIR");
      std::string pattern =
          std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/lookangle-home-XXXXXX";
      if (mkdtemp(pattern.data()) == nullptr) {
        fail("mkdtemp");
      }
      path = pattern;
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    Folder(Folder&&) = delete;
    Folder& operator=(Folder&&) = delete;
    ~Folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Folder folder;
  return folder.path;
}

// Whether `env` sets the variable `name`.
inline bool sets(const std::vector<std::string>& env, const std::string& name) {
  const std::string prefix = name + "=";
  // std::any_of, not std::ranges::any_of, which libc++ 14 lacks.
  return std::any_of(env.begin(), env.end(), [&prefix](const std::string& entry) {
    return entry.compare(0, prefix.size(), prefix) == 0;
  });
}

// The environment of a run: the given one and, through an emulator, the
// emulator's own variables (PATH, WINE*) with a temporary HOME and
// XDG_CACHE_HOME where the given ones name none.
inline std::vector<std::string> environment_for(const Invocation& call, bool through_emulator) {
  std::vector<std::string> env = call.env;
  if (through_emulator) {
    for (const char* name : {"PATH", "WINEPREFIX", "WINEDEBUG", "WINESERVER"}) {
      if (const char* value = std::getenv(name)) {
        env.push_back(std::string(name) + "=" + value);
      }
    }
    if (!sets(env, "HOME")) {
      env.push_back("HOME=" + emulator_home());
    }
    if (!sets(env, "XDG_CACHE_HOME")) {
      env.push_back("XDG_CACHE_HOME=" + emulator_home() + "/.cache");
    }
  }
  return env;
}

// The arguments a child is started with: the emulator's words (unless the
// program is one of the build machine's), the path, the arguments.
inline std::vector<std::string> command_for(const std::string& path, const Invocation& call,
                                            bool through_emulator) {
  std::vector<std::string> command;
  if (through_emulator) {
    command = emulator_words();
  }
  command.push_back(path);
  command.insert(command.end(), call.args.begin(), call.args.end());
  return command;
}

// `name` as found on PATH, when it holds no slash.
inline std::string find_command(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (name.find('/') != std::string::npos || path == nullptr) {
    return name;
  }
  std::istringstream dirs(path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return name;
}

inline std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> list;
  list.reserve(texts.size() + 1);
  for (auto& text : texts) {
    list.push_back(text.data());
  }
  list.push_back(nullptr);
  return list;
}

// Runs `path`, through the emulator when `through_emulator` and one is set.
inline Result run_with(const std::string& path, const Invocation& call, bool through_emulator) {
  std::FILE* in = temporary_file();
  std::FILE* out = temporary_file();
  std::FILE* err = temporary_file();
  if (std::fwrite(call.input.data(), 1, call.input.size(), in) != call.input.size() ||
      std::fflush(in) != 0) {
    fail("writing the input file");
  }
  std::rewind(in);
  int full = -1;
  if (call.output == Output::dev_full && (full = open("/dev/full", O_WRONLY)) < 0) {
    fail("open /dev/full");
  }

  const bool emulated = through_emulator && !emulator_words().empty();
  auto command = command_for(path, call, emulated);
  const std::string program = find_command(command.front());
  auto env = environment_for(call, emulated);
  auto argv = pointers(command);
  auto envp = pointers(env);

  const pid_t child = fork();
  if (child < 0) {
    fail("fork");
  }
  if (child == 0) {
    if (call.input_closed) {
      close(0);
    } else {
      dup2(fileno(in), 0);
    }
    if (call.output == Output::captured) {
      dup2(fileno(out), 1);
    } else if (call.output == Output::dev_full) {
      dup2(full, 1);
    } else {
      close(1);
    }
    dup2(fileno(err), 2);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (full >= 0) {
    close(full);
  }
  Result result;
  result.status = wait_for(child);
  static_cast<void>(std::fclose(in));
  result.out = slurp(out);
  result.err = slurp(err);
  return result;
}

inline Result run(const std::string& path, const Invocation& call) {
  Result result = run_with(path, call, true);
  // Now and then wine fails to start a program at all: it exits with 1 and
  // says nothing. No program under test ends that way, so such a run is tried
  // again, twice at most.
  for (int retry = 0; retry < 2 && !emulator_words().empty() && result.status != 0 &&
                      result.out.empty() && result.err.empty();
       ++retry) {
    result = run_with(path, call, true);
  }
  return result;
}

// Runs a program of the build machine, never through the emulator.
inline Result run_native(const std::string& path, const Invocation& call) {
  return run_with(path, call, false);
}

}  // namespace run_program
