#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// Runs a real program the way a shell would, with exactly the arguments,
// environment and standard input given, and collects what it wrote.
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

inline std::string slurp(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text.append(buffer, n);
  }
  std::fclose(file);
  return text;
}

inline Result run(const std::string& path, const Invocation& call) {
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::fwrite(call.input.data(), 1, call.input.size(), in);
  std::fflush(in);
  std::rewind(in);

  std::vector<std::string> argv_text{path};
  argv_text.insert(argv_text.end(), call.args.begin(), call.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = call.env;
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    if (call.input_closed) {
      close(0);
    } else {
      dup2(fileno(in), 0);
    }
    if (call.output == Output::captured) {
      dup2(fileno(out), 1);
    } else if (call.output == Output::dev_full) {
      const int full = open("/dev/full", O_WRONLY);
      dup2(full, 1);
      close(full);
    } else {
      close(1);
    }
    dup2(fileno(err), 2);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  Result result;
  int status = 0;
  waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::fclose(in);
  result.out = slurp(out);
  result.err = slurp(err);
  return result;
}

}  // namespace run_program
