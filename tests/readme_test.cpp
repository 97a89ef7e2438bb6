// The README is a front door: short, a dishpoint look near its top, the
// Quick start's two commands. Its and docs/'s development commands name
// what the build has: every variable given with -D is one the build
// reads, and the long fuzz run runs every fuzz target the build makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> all(const std::string& text, const std::regex& pattern) {
  std::set<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    found.insert((*it)[1].str());
  }
  return found;
}

// The README and every document of docs/, read as one text.
std::string documents() {
  const std::filesystem::path root(PROJECT_SOURCE);
  std::string text = read(root / "README.md");
  for (const auto& entry : std::filesystem::directory_iterator(root / "docs")) {
    if (entry.path().extension() == ".md") {
      text += read(entry.path());
    }
  }
  return text;
}

// Every CMake file of the tree, read as one text.
std::string build_files() {
  std::string text;
  const std::filesystem::path root(PROJECT_SOURCE);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string relative = entry.path().lexically_relative(root).string();
    if (relative.starts_with("build") || relative.starts_with(".git")) {
      continue;
    }
    const std::string name = entry.path().filename().string();
    if (name == "CMakeLists.txt" || entry.path().extension() == ".cmake") {
      text += read(entry.path());
    }
  }
  return text;
}

TEST(ReadmeCommands, EveryVariableGivenIsOneTheBuildReads) {
  // CMake's own variables (CMAKE_...) aside.
  const std::set<std::string> given =
      all(documents(), std::regex(R"(-D((?!CMAKE_)[A-Z][A-Z0-9_]*)=)"));
  ASSERT_FALSE(given.empty());
  const std::string build = build_files();
  for (const std::string& variable : given) {
    const std::regex defined("(set|option)\\(" + variable + "[ )]");
    EXPECT_TRUE(std::regex_search(build, defined)) << variable << " is not a cache variable";
  }
}

TEST(ReadmeCommands, TheLongFuzzRunRunsEveryTarget) {
  const std::string fuzz = read(std::filesystem::path(PROJECT_SOURCE) / "fuzz" / "CMakeLists.txt");
  const std::set<std::string> targets = all(fuzz, std::regex(R"(\nlookangle_fuzz_target\((\w+) )"));
  ASSERT_GE(targets.size(), 4U);
  const std::set<std::string> run =
      all(documents(), std::regex(R"(build/fuzz/fuzz/(\w+)_fuzz -fork=4 -runs=10000000 )"));
  EXPECT_EQ(run, targets);
}

// At most 600 lines, a dishpoint look (a command block's `$ dishpoint`)
// within the first 120, and a Quick start of exactly two fenced blocks.
TEST(ReadmeCommands, TheReadmeIsAFrontDoor) {
  std::istringstream readme(read(std::filesystem::path(PROJECT_SOURCE) / "README.md"));
  int lines = 0;
  int first_look = 0;
  int quick_start_fences = 0;
  bool in_quick_start = false;
  for (std::string line; std::getline(readme, line);) {
    ++lines;
    if (first_look == 0 && line.starts_with("$ dishpoint ")) {
      first_look = lines;
    }
    if (line.starts_with("## ")) {
      in_quick_start = line == "## Quick start";
    }
    if (in_quick_start && line.starts_with("```")) {
      ++quick_start_fences;
    }
  }
  EXPECT_LE(lines, 600);
  EXPECT_GT(first_look, 0) << "no dishpoint look in the README";
  EXPECT_LE(first_look, 120) << "the first dishpoint look stands at line " << first_look;
  EXPECT_EQ(quick_start_fences, 4) << "the Quick start has not two blocks";
}

}  // namespace
