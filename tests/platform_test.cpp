// The platform layer's files: replacement, the new text whole or the old
// file as it was; and reading a piece at a time, by a UTF-8 name.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of the test's own, empty, removed at the end.
struct Folder {
  Folder()
      : path(fs::temp_directory_path() /
             ("replace-file-" +
              std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
              std::to_string(std::random_device{}()))) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  Folder(Folder&&) = delete;
  Folder& operator=(Folder&&) = delete;
  [[nodiscard]] std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(path), {}));
  }
  fs::path path;
};

TEST(ReplaceFile, WritesANewFileAndReplacesAnOldOneWhole) {
  const Folder folder;
  const fs::path chart = folder.path / "sky.svg";
  ASSERT_EQ(lookangle::platform::replace_file(chart.string().c_str(), "first"), 0);
  EXPECT_EQ(contents(chart), "first");
  ASSERT_EQ(lookangle::platform::replace_file(chart.string().c_str(), "second, longer"), 0);
  EXPECT_EQ(contents(chart), "second, longer");
  EXPECT_EQ(folder.entries(), 1U);  // no temporary file left behind
}

TEST(ReplaceFile, AMissingFolderIsAnError) {
  const Folder folder;
  const fs::path chart = folder.path / "no" / "sky.svg";
  EXPECT_NE(lookangle::platform::replace_file(chart.string().c_str(), "x"), 0);
}

// All of an open file, read `piece` bytes at a time.
std::string read_whole(lookangle::platform::OpenFile& file, std::size_t piece) {
  std::string text;
  std::string buffer(piece, '\0');
  for (;;) {
    const std::ptrdiff_t got = lookangle::platform::read_file_piece(file, buffer.data(), piece);
    EXPECT_GE(got, 0);
    if (got <= 0) {
      return text;
    }
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

// The UTF-8 bytes of a path, as the programs hand names to the platform layer.
std::string utf8_name(const fs::path& path) {
  const std::u8string name = path.u8string();
  return {name.begin(), name.end()};
}

TEST(OpenFile, ReadsAFileByItsUtf8NameAPieceAtATime) {
  const Folder folder;
  fs::create_directories(folder.path / fs::path(u8"Z\u00FCrich"));
  const fs::path path = folder.path / fs::path(u8"Z\u00FCrich") / fs::path(u8"T\u00DCRKSAT.tle");
  // A Ctrl-Z (0x1A) ends a text file on Windows, as it ends standard input;
  // elsewhere it is a byte as any other.
  const std::string text =
      "first line\r\nsecond\n\x1A"
      "after the end\n";
  {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
#ifdef _WIN32
  const std::string_view expected = "first line\r\nsecond\n";
#else
  const std::string_view expected = text;
#endif
  for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{1} << 16}) {
    lookangle::platform::OpenFile file;
    ASSERT_EQ(lookangle::platform::open_file(utf8_name(path).c_str(), file), 0);
    EXPECT_EQ(read_whole(file, piece), expected) << piece;
    std::array<char, 8> more{};
    EXPECT_EQ(lookangle::platform::read_file_piece(file, more.data(), more.size()), 0);
    lookangle::platform::close_file(file);
    EXPECT_EQ(file.handle, -1);
    lookangle::platform::close_file(file);  // closed once only
  }
}

TEST(OpenFile, AMissingFileAndAFolderAreErrors) {
  const Folder folder;
  lookangle::platform::OpenFile file;
  EXPECT_EQ(lookangle::platform::open_file(utf8_name(folder.path / "missing.tle").c_str(), file),
            ENOENT);
  EXPECT_EQ(lookangle::platform::open_file(utf8_name(folder.path).c_str(), file), EISDIR);
  EXPECT_EQ(file.handle, -1);
}

// One file under other names is the same file; two files of one text are not.
TEST(SameFile, ComparesTheFileNotItsName) {
  using lookangle::platform::same_file;
  const Folder folder;
  const fs::path elements = folder.path / "geo.tle";
  const fs::path copy = folder.path / "copy.tle";
  std::ofstream(elements) << "elements";
  std::ofstream(copy) << "elements";
  fs::create_directories(folder.path / "sub");
  const std::string path = elements.string();
  EXPECT_TRUE(same_file(path.c_str(), path.c_str()));
  // Another spelling of the path.
  const std::string around = (folder.path / "sub" / ".." / "." / "geo.tle").string();
  EXPECT_TRUE(same_file(around.c_str(), path.c_str()));
  // A hard link is the file itself.
  const fs::path hard = folder.path / "sub" / "hard.tle";
  fs::create_hard_link(elements, hard);
  EXPECT_TRUE(same_file(hard.string().c_str(), path.c_str()));
  // Another file of the same bytes, a file not there and a folder are not it.
  EXPECT_FALSE(same_file(copy.string().c_str(), path.c_str()));
  EXPECT_FALSE(same_file((folder.path / "none.svg").string().c_str(), path.c_str()));
  EXPECT_FALSE(same_file(path.c_str(), (folder.path / "none.svg").string().c_str()));
  EXPECT_FALSE(same_file(folder.path.string().c_str(), path.c_str()));
#ifdef _WIN32
  // Windows names a file without regard to case.
  const std::string upper = (folder.path / "GEO.TLE").string();
  EXPECT_TRUE(same_file(upper.c_str(), path.c_str()));
#else
  // A symbolic link leads to the file (Windows lets few users make one).
  const fs::path soft = folder.path / "soft.tle";
  fs::create_symlink("geo.tle", soft);
  EXPECT_TRUE(same_file(soft.string().c_str(), path.c_str()));
#endif
}

#ifndef _WIN32
// The new file is made beside the target, in its own folder, so that its
// rename over the target stays within one file system: a target on another
// one than the working folder and the temporary folder (rename across file
// systems fails with EXDEV) is replaced, and nothing is left behind.
TEST(ReplaceFile, TheNewFileStandsInTheTargetsOwnFolder) {
  const fs::path mount = "/dev/shm";
  struct stat here {};
  struct stat there {};
  struct stat temporary {};
  if (stat(mount.c_str(), &there) != 0 || stat(".", &here) != 0 ||
      stat(fs::temp_directory_path().c_str(), &temporary) != 0 || there.st_dev == here.st_dev ||
      there.st_dev == temporary.st_dev || access(mount.c_str(), W_OK | X_OK) != 0) {
    GTEST_SKIP() << "needs a /dev/shm this user may write to, on a file system of its own";
  }
  const fs::path folder = mount / ("replace-file-" + std::to_string(std::random_device{}()));
  fs::create_directories(folder);
  const fs::path chart = folder / "sky.svg";
  const std::size_t here_before = std::distance(fs::directory_iterator("."), {});
  EXPECT_EQ(lookangle::platform::replace_file(chart.string().c_str(), "first"), 0);
  EXPECT_EQ(lookangle::platform::replace_file(chart.string().c_str(), "second"), 0);
  EXPECT_EQ(contents(chart), "second");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);
  EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator("."), {})), here_before);
  fs::remove_all(folder);
}

TEST(ReplaceFile, AFailedWriteLeavesTheOldFileAsItWas) {
  const Folder folder;
  const fs::path chart = folder.path / "old.svg";
  ASSERT_EQ(lookangle::platform::replace_file(chart.string().c_str(), "the old chart"), 0);
  // A file-size limit fails the write as a full file system would.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int error =
      lookangle::platform::replace_file(chart.string().c_str(), std::string(100000, 'x'));
  static_cast<void>(setrlimit(RLIMIT_FSIZE, &saved));
  static_cast<void>(std::signal(SIGXFSZ, previous));
  EXPECT_NE(error, 0);
  EXPECT_EQ(contents(chart), "the old chart");
  EXPECT_EQ(folder.entries(), 1U);
}

TEST(ReplaceFile, AnOldFileKeepsItsModeAndANewOneFollowsTheUmask) {
  const Folder folder;
  const fs::path old_chart = folder.path / "old.svg";
  ASSERT_EQ(lookangle::platform::replace_file(old_chart.string().c_str(), "x"), 0);
  ASSERT_EQ(chmod(old_chart.c_str(), 0640), 0);
  ASSERT_EQ(lookangle::platform::replace_file(old_chart.string().c_str(), "y"), 0);
  struct stat seen {};
  ASSERT_EQ(stat(old_chart.c_str(), &seen), 0);
  EXPECT_EQ(seen.st_mode & 07777, 0640U);

  const mode_t mask = umask(027);
  const fs::path new_chart = folder.path / "new.svg";
  const int error = lookangle::platform::replace_file(new_chart.string().c_str(), "z");
  static_cast<void>(umask(mask));
  ASSERT_EQ(error, 0);
  ASSERT_EQ(stat(new_chart.c_str(), &seen), 0);
  EXPECT_EQ(seen.st_mode & 07777, 0640U);  // 0666 less 027
}
#endif

}  // namespace

namespace {

#ifndef _WIN32
// The zone TZ names, from the tz database: the offsets and abbreviations
// the zones' published rules give (the EU's summer time from 01:00 UTC on
// the last Sunday of March to 01:00 UTC on the last Sunday of October; South
// Africa's none), and a POSIX rule of its own.
TEST(LocalZone, TzNamesTheZoneAndItsSummerTime) {
  struct Case {
    const char* tz;
    double unix_seconds;
    int offset;
    const char* abbreviation;
  };
  const Case cases[] = {
      {"Europe/Berlin", 1803895693, 3600, "CET"},         // 2027-03-01T10:08:13Z
      {"Europe/Berlin", 1806195599, 3600, "CET"},         // 2027-03-28T00:59:59Z
      {"Europe/Berlin", 1806195600, 7200, "CEST"},        // 2027-03-28T01:00:00Z
      {"Europe/Berlin", 1824944399, 7200, "CEST"},        // 2027-10-31T00:59:59Z
      {"Europe/Berlin", 1824944400, 3600, "CET"},         // 2027-10-31T01:00:00Z
      {"Africa/Johannesburg", 1800014400, 7200, "SAST"},  // 2027-01-15T12:00Z
      {"Africa/Johannesburg", 1815652800, 7200, "SAST"},  // 2027-07-15T12:00Z
      {"EST5EDT,M3.2.0,M11.1.0", 1800014400, -18000, "EST"},
      {"EST5EDT,M3.2.0,M11.1.0", 1815652800, -14400, "EDT"},
      {"UTC0", 1815652800, 0, "UTC"},
  };
  const char* saved = std::getenv("TZ");
  const std::string before = saved != nullptr ? saved : "";
  for (const auto& c : cases) {
    ASSERT_EQ(::setenv("TZ", c.tz, 1), 0);
    const lookangle::ZoneOffset zone = lookangle::platform::local_zone(c.unix_seconds);
    EXPECT_EQ(zone.seconds, c.offset) << c.tz << " at " << c.unix_seconds;
    EXPECT_EQ(zone.abbreviation, c.abbreviation) << c.tz << " at " << c.unix_seconds;
  }
  if (saved != nullptr) {
    ::setenv("TZ", before.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
}
#endif

}  // namespace
