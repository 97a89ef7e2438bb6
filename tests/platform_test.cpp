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
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <utility>
#include <vector>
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

// Through a symbolic link the file it leads to is replaced, in that file's
// own folder, and every link stays a link: a chart's "latest.svg" pointing
// at the dated one, relative or absolute, a chain of links, a link to a
// file not made yet, a link into another folder.
TEST(ReplaceFile, ThroughASymbolicLinkTheFileItLeadsToIsReplaced) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // link, what it holds
    const char* written;                                     // the name written to
    const char* file;                                        // the file that gets the text
    bool exists;                                             // the file is there before
  };
  const std::vector<Case> cases{
      {"relative", {{"latest.svg", "dated.svg"}}, "latest.svg", "dated.svg", true},
      {"absolute", {{"latest.svg", "@/dated.svg"}}, "latest.svg", "dated.svg", true},
      {"a chain",
       {{"latest.svg", "middle.svg"}, {"middle.svg", "charts/dated.svg"}},
       "latest.svg",
       "charts/dated.svg",
       true},
      {"into another folder",
       {{"charts/latest.svg", "../dated.svg"}},
       "charts/latest.svg",
       "dated.svg",
       true},
      {"to a file not there",
       {{"latest.svg", "charts/new.svg"}},
       "latest.svg",
       "charts/new.svg",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Folder folder;
    fs::create_directories(folder.path / "charts");
    if (c.exists) {
      std::ofstream(folder.path / c.file) << "the old chart";
    }
    for (const auto& [link, target] : c.links) {
      const std::string held = target;
      fs::create_symlink(held.starts_with('@') ? (folder.path / held.substr(2)).string() : held,
                         folder.path / link);
    }
    const fs::path written = folder.path / c.written;
    ASSERT_EQ(lookangle::platform::replace_file(written.string().c_str(), "the new chart"), 0);
    EXPECT_EQ(contents(folder.path / c.file), "the new chart");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder.path / c.file)));
    for (const auto& [link, target] : c.links) {
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder.path / link))) << link;
    }
    // Nothing else left behind: the links, the file and the folder.
    std::size_t entries = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path)) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".dishpoint-")) << entry.path();
      ++entries;
    }
    EXPECT_EQ(entries, c.links.size() + 2);
  }
}

// The new file stands in the folder of the file it replaces, never in
// another: not in a read-only parent of that folder, nor in the read-only
// folder of a link that leads there, nor in a link's folder on another file
// system (where the rename would fail with EXDEV).
TEST(ReplaceFile, TheNewFileStandsInTheReplacedFilesOwnFolder) {
  const Folder folder;
  const fs::path locked = folder.path / "locked";
  fs::create_directories(locked / "charts");
  fs::create_directories(folder.path / "open");
  std::ofstream(folder.path / "open" / "sky.svg") << "the old chart";
  fs::create_symlink("../open/sky.svg", locked / "latest.svg");
  struct Case {
    fs::path written;
    fs::path file;
  };
  std::vector<Case> cases;
  if (::geteuid() != 0) {  // the super-user writes where the permissions say no
    cases.push_back({locked / "charts" / "sky.svg", locked / "charts" / "sky.svg"});
    cases.push_back({locked / "latest.svg", folder.path / "open" / "sky.svg"});
  }
  struct stat shm {};
  struct stat here {};
  std::optional<fs::path> other_system;
  if (::stat("/dev/shm", &shm) == 0 && ::stat(folder.path.c_str(), &here) == 0 &&
      shm.st_dev != here.st_dev && ::access("/dev/shm", W_OK) == 0) {
    other_system =
        fs::path("/dev/shm") / ("replace-link-" + std::to_string(std::random_device{}()));
    fs::create_directories(*other_system);
    fs::create_symlink(folder.path / "open" / "sky.svg", *other_system / "latest.svg");
    cases.push_back({*other_system / "latest.svg", folder.path / "open" / "sky.svg"});
  }
  if (cases.empty()) {
    GTEST_SKIP() << "run as the super-user, without /dev/shm on a file system of its own";
  }
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  for (const Case& c : cases) {
    EXPECT_EQ(lookangle::platform::replace_file(c.written.string().c_str(), "the new chart"), 0)
        << c.written;
    EXPECT_EQ(contents(c.file), "the new chart") << c.written;
  }
  fs::permissions(locked, fs::perms::owner_all);
  if (other_system) {
    EXPECT_EQ(std::distance(fs::directory_iterator(*other_system), {}), 1);
    fs::remove_all(*other_system);
  }
}

// What is not a regular file gets the text as a shell's "> name" gives it
// and stays what it was: a FIFO's reader reads the chart, a pipe behind
// /dev/fd/N (as /dev/stdout is) carries it, a device takes it. A folder is
// an error.
TEST(ReplaceFile, WhatIsNotARegularFileIsWrittenAsARedirectionWrites) {
  const Folder folder;
  const std::string text = "<svg>the chart</svg>\n";
  // A FIFO, its reader already there (not waiting, so that a fault fails
  // the test rather than hanging it).
  const fs::path fifo = folder.path / "chart.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(lookangle::platform::replace_file(fifo.c_str(), text), 0);
  std::string got(256, '\0');
  const auto count = ::read(reader, got.data(), got.size());
  got.resize(static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
  EXPECT_EQ(got, text);
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));

  // A pipe, named as /dev/stdout names the process's output.
  std::array<int, 2> pipe_ends{};
  ASSERT_EQ(::pipe(pipe_ends.data()), 0);
  const std::string through = "/dev/fd/" + std::to_string(pipe_ends[1]);
  EXPECT_EQ(lookangle::platform::replace_file(through.c_str(), text), 0);
  ::close(pipe_ends[1]);
  std::string piped(256, '\0');
  const auto piped_count = ::read(pipe_ends[0], piped.data(), piped.size());
  piped.resize(static_cast<std::size_t>(std::max<ssize_t>(piped_count, 0)));
  EXPECT_EQ(piped, text);
  ::close(pipe_ends[0]);

  // A device: the super-user's own node of the null device (the system's
  // /dev/null is never put at stake), else /dev/null itself.
  fs::path device = "/dev/null";
  if (::geteuid() == 0) {
    device = folder.path / "null";
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
      device.clear();  // a container that makes no devices
    }
  }
  if (!device.empty()) {
    EXPECT_EQ(lookangle::platform::replace_file(device.c_str(), text), 0) << device;
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status(device))) << device;
  }
  EXPECT_EQ(lookangle::platform::replace_file(folder.path.c_str(), text), EISDIR);
}

// What a killed run left: the new files of replace_file older than the age
// go, a younger one (a run under way) and every other file stay.
TEST(ReplaceFile, StaleNewFilesOfAKilledRunAreRemoved) {
  const Folder folder;
  const auto age = [&](const char* name, std::chrono::hours hours) {
    std::ofstream(folder.path / name) << std::string(1000, 'x');
    fs::last_write_time(folder.path / name, fs::file_time_type::clock::now() - hours);
  };
  age(".dishpoint-Ab12Cd", std::chrono::hours(3));
  age(".dishpoint-Ef34Gh", std::chrono::hours(2));
  age(".dishpoint-young1", std::chrono::hours(0));
  age("elements.json", std::chrono::hours(5));
  age(".other-Ab12Cd", std::chrono::hours(5));
  fs::create_directories(folder.path / ".dishpoint-folder");
  fs::last_write_time(folder.path / ".dishpoint-folder",
                      fs::file_time_type::clock::now() - std::chrono::hours(5));
  EXPECT_EQ(lookangle::platform::remove_stale_temporaries(folder.path.string().c_str(), 3600), 2);
  EXPECT_FALSE(fs::exists(folder.path / ".dishpoint-Ab12Cd"));
  EXPECT_FALSE(fs::exists(folder.path / ".dishpoint-Ef34Gh"));
  for (const char* kept :
       {".dishpoint-young1", "elements.json", ".other-Ab12Cd", ".dishpoint-folder"}) {
    EXPECT_TRUE(fs::exists(folder.path / kept)) << kept;
  }
  EXPECT_EQ(
      lookangle::platform::remove_stale_temporaries((folder.path / "none").string().c_str(), 0), 0);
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
