// The rules of dishpoint --update that need no network: where the cache
// lives, its record, which URLs are asked, how often, and the texts.
#include "dishpoint/model/update.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dishpoint/cli/plan.h"
#include "dishpoint/out/figures.h"
#include "dishpoint/run/files.h"
#include "dishpoint/run/run.h"
#include "fake_console.h"

namespace {

using lookangle::dish::FetchRecord;
namespace dish = lookangle::dish;

// One row of arguments to cache_paths, in its order. A nullptr stands for a variable that is not
// set, which is not the same input as an empty string.
struct PlaceCase {
  const char* xdg;
  const char* home;
  const char* local_app_data;
  bool windows;
  const char* folder;  // nullptr: none
};

// The environment and the system are passed as arguments, so the Windows rows run on any system.
// An absolute XDG_CACHE_HOME wins even there, while HOME alone gives no folder on Windows. In the
// last row the separator follows the flag, not the style of the path: /xdg becomes /xdg\dishpoint.
TEST(CacheFolder, FollowsTheBaseDirectoryRulesAndWindowsLocalAppData) {
  const PlaceCase cases[] = {
      {"/xdg", "/home/ann", nullptr, false, "/xdg/dishpoint"},
      {nullptr, "/home/ann", nullptr, false, "/home/ann/.cache/dishpoint"},
      // A relative XDG_CACHE_HOME is not one (the base directory rules).
      {"cache", "/home/ann", nullptr, false, "/home/ann/.cache/dishpoint"},
      {"", "/home/ann", nullptr, false, "/home/ann/.cache/dishpoint"},
      {nullptr, nullptr, nullptr, false, nullptr},
      {nullptr, "relative", nullptr, false, nullptr},
      {nullptr, nullptr, R"(C:\Users\ann\AppData\Local)", true,
       R"(C:\Users\ann\AppData\Local\dishpoint)"},
      {nullptr, "/home/ann", nullptr, true, nullptr},
      {"/xdg", nullptr, R"(C:\Users\ann\AppData\Local)", true, R"(/xdg\dishpoint)"},
  };
  for (const auto& c : cases) {
    const auto paths = dish::cache_paths(c.xdg, c.home, c.local_app_data, c.windows);
    if (c.folder == nullptr) {
      // The folder is read only if the expectation fails, and then `paths` does hold a value.
      EXPECT_FALSE(paths) << paths->folder;
      continue;
    }
    ASSERT_TRUE(paths) << c.folder;
    EXPECT_EQ(paths->folder, c.folder);
    // The file names are joined with the same separator as the folder.
    const std::string separator = c.windows ? "\\" : "/";
    EXPECT_EQ(paths->elements, std::string(c.folder) + separator + "elements.json");
    EXPECT_EQ(paths->record, std::string(c.folder) + separator + "elements.fetched");
  }
}

// Checks the written text as well as the way back. A round trip alone would still pass if writer
// and reader changed together, and then records already on disk could no longer be read.
TEST(FetchRecordFile, ReadsBackWhatItWrote) {
  // The two times differ by 7200 seconds, so swapping fetched and checked would show. The etag
  // includes its quotes, which belong to the value and must survive.
  const FetchRecord record{"https://example.org/geo.json", 1798113600, 1798120800,
                           "Thu, 24 Dec 2026 11:00:00 GMT", "\"5f-abc\""};
  const std::string text = dish::format_record(record);
  EXPECT_EQ(text,
            "# dishpoint --update: the last request for elements.json (times in Unix seconds)\n"
            "source https://example.org/geo.json\n"
            "fetched 1798113600\n"
            "checked 1798120800\n"
            "last-modified Thu, 24 Dec 2026 11:00:00 GMT\n"
            "etag \"5f-abc\"\n");
  const auto back = dish::parse_record(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->source, record.source);
  EXPECT_EQ(back->fetched, record.fetched);
  EXPECT_EQ(back->checked, record.checked);
  EXPECT_EQ(back->last_modified, record.last_modified);
  EXPECT_EQ(back->etag, record.etag);
}

// Both times must be present, numeric and not negative; otherwise the record counts as none. The
// last line shows what is tolerated: CR LF line ends, an unknown key, and no source, etag or
// last-modified.
TEST(FetchRecordFile, WithoutBothTimesIsNone) {
  EXPECT_FALSE(dish::parse_record(""));
  EXPECT_FALSE(dish::parse_record("fetched 1\n"));
  EXPECT_FALSE(dish::parse_record("fetched 1\nchecked x\n"));
  EXPECT_FALSE(dish::parse_record("fetched -5\nchecked 1\n"));
  EXPECT_TRUE(dish::parse_record("fetched 1\r\nchecked 2\r\nother thing\r\n"));
}

TEST(SourceUrl, HttpsAlwaysPlainHttpOnlyOnLoopback) {
  const std::pair<const char*, bool> cases[] = {
      {"https://celestrak.org/NORAD/elements/gp.php?GROUP=geo&FORMAT=json", true},
      {"https://mirror.example:8443/geo.json", true},
      {"http://127.0.0.1:8080/geo.json", true},
      {"http://127.1.2.3/geo.json", true},
      {"http://[::1]:8080/geo.json", true},
      {"http://localhost/geo.json", true},
      {"http://celestrak.org/geo.json", false},
      {"http://127.0.0.1.example.org/geo.json", false},
      {"http://192.168.1.1/geo.json", false},
      {"ftp://127.0.0.1/geo.json", false},
      {"file:///etc/passwd", false},
      {"https:///nohost", false},
      {"celestrak.org", false},
  };
  for (const auto& [url, good] : cases) {
    // An empty result from check_source means the URL is accepted.
    EXPECT_EQ(dish::check_source(url).empty(), good) << url;
  }
  // User, port, path and query are cut away; an IPv6 address keeps its brackets, so the colons
  // inside it are not taken for a port.
  EXPECT_EQ(dish::url_host("https://user@host.example:99/a?b"), "host.example");
  EXPECT_EQ(dish::url_host("http://[::1]:80/"), "[::1]");
}

// The wait holds per source: another source is asked at once, and the
// record keeps a source with its password hidden, as it is compared.
TEST(RequestInterval, AtMostOneRequestEveryTwoHoursToASourceUnlessForced) {
  FetchRecord record;
  record.source = "https://a.example/geo";
  record.checked = 100000;
  const std::optional<FetchRecord> kept = record;
  struct Case {
    const char* source;
    double now;
    bool force;
    std::optional<double> next;
  };
  const Case cases[] = {
      {"https://a.example/geo", 100000 + 60, false, 100000 + 7200},
      {"https://a.example/geo", 100000 + 7199, false, 100000 + 7200},
      {"https://a.example/geo", 100000 + 7200, false, std::nullopt},
      {"https://a.example/geo", 100000 + 60, true, std::nullopt},
      // A clock set back by more than a minute does not hold requests off.
      {"https://a.example/geo", 100000 - 3600, false, std::nullopt},
      // Another source is new.
      {"https://b.example/geo", 100000 + 60, false, std::nullopt},
      {"https://a.example/geo?GROUP=other", 100000 + 60, false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dish::next_request_at(kept, c.source, c.now, c.force), c.next)
        << c.source << " at " << c.now;
  }
  EXPECT_FALSE(dish::next_request_at(std::nullopt, "https://a.example/geo", 0, false));
  FetchRecord secret = record;
  secret.source = "https://***@a.example/geo";
  EXPECT_EQ(dish::next_request_at(secret, "https://ann:pw@a.example/geo", 100000 + 60, false),
            100000 + 7200);
}

// Validators mean something only to the service that issued them, so a record from another URL
// adds no headers.
TEST(ConditionalRequest, SendsTheValidatorsOfTheSameSourceOnly) {
  const FetchRecord record{"https://a/geo", 1, 1, "Thu, 24 Dec 2026 11:00:00 GMT", "\"v1\""};
  using Headers = std::vector<std::pair<std::string, std::string>>;
  // The comparison covers the order too: If-None-Match first, then If-Modified-Since.
  EXPECT_EQ(dish::conditional_headers(record, "https://a/geo", true),
            (Headers{{"If-None-Match", "\"v1\""},
                     {"If-Modified-Since", "Thu, 24 Dec 2026 11:00:00 GMT"}}));
  EXPECT_TRUE(dish::conditional_headers(record, "https://b/geo", true).empty());
  // The same source with the last argument false: still no headers.
  EXPECT_TRUE(dish::conditional_headers(record, "https://a/geo", false).empty());
  EXPECT_TRUE(dish::conditional_headers(std::nullopt, "https://a/geo", true).empty());
}

TEST(UpdateTexts, AgesProgressAndTheServicesFirstLine) {
  // Ages are cut down, not rounded: 59.9 s gives 59 s, and 3599 s gives 59 min. Hours run on to
  // 47, and days begin at 48 hours, so "1 day ago" does not occur.
  const std::pair<double, const char*> ages[] = {
      {0, "0 s ago"},
      {59.9, "59 s ago"},
      {60, "1 min ago"},
      {3599, "59 min ago"},
      {3 * 3600 + 5, "3 h ago"},
      {47 * 3600 + 3599, "47 h ago"},
      {48 * 3600, "2 days ago"},
      {-1, "in the future"},
  };
  for (const auto& [seconds, text] : ages) {
    EXPECT_EQ(dish::ago_text(seconds), text) << seconds;
  }
  // A total of 0 means the size is not known, so there is no bar. Units are decimal: 1234567 bytes
  // are 1.2 MB.
  EXPECT_EQ(dish::progress_text(512, 0), "512 B");
  EXPECT_EQ(dish::progress_text(1234567, 0), "1.2 MB");
  // The bar has 30 cells; 500000 of 1000000 fills half, 15.
  EXPECT_EQ(dish::progress_text(500000, 1000000),
            "500.0 kB of 1.0 MB [###############...............]");
  // Lines with nothing but blanks are passed over.
  EXPECT_EQ(dish::first_line("\n  \nNo GP data found\nmore\n"), "No GP data found");
  // Tags are dropped, so the first text left is that of the title.
  EXPECT_EQ(dish::first_line("<!DOCTYPE html>\n<html><head><title>Forbidden</title></head>"),
            "Forbidden");
  // Cut at 200 characters, with dots to show it.
  EXPECT_EQ(dish::first_line(std::string(300, 'x')), std::string(200, 'x') + "...");
  // A control character from the service is written as an escape, so it cannot act on the
  // terminal.
  EXPECT_EQ(dish::first_line("bell\a"), "bell\\x07");
}

// The whole command over a console that stands in for the system: the
// request it makes and what it keeps.
int update(FakeConsole& console, const std::vector<std::string_view>& extra = {}) {
  std::vector<std::string_view> args{"--update"};
  args.insert(args.end(), extra.begin(), extra.end());
  lookangle::ProgramOutput output(console, "dishpoint");
  const auto command = dish::parse_command_line(args);
  EXPECT_EQ(command.error, "");
  dish::Plan plan;
  EXPECT_EQ(dish::plan_from(command.options, 0, plan), "");
  return dish::run_update(console, output, plan.update);
}

// The request is what is tested. A 500 ends the command right after it, so nothing needs to be a
// usable download.
TEST(UpdateCommand, AsksTheDefaultServiceAsItsOwnAgentWithinTheLimits) {
  FakeConsole console;
  console.client = "test";
  // Gives the command a cache folder; with no files in it there is no record, so neither the time
  // limit nor validators come into play.
  console.variables["XDG_CACHE_HOME"] = "/home/ann/.cache";
  console.http_reply.status = 500;
  EXPECT_EQ(update(console), 1);
  ASSERT_EQ(console.http_requests.size(), 1U);
  const auto& request = console.http_requests[0];
  EXPECT_EQ(request.url, "https://celestrak.org/NORAD/elements/gp.php?GROUP=geo&FORMAT=json");
  EXPECT_TRUE(request.user_agent.starts_with("dishpoint/")) << request.user_agent;
  EXPECT_EQ(request.connect_timeout_s, 30);
  EXPECT_EQ(request.idle_timeout_s, 60);
  // 64 shifted left by 20 is 67108864 bytes, the limit the end-to-end cases pass by one byte.
  EXPECT_EQ(request.max_bytes, 64U << 20);
  EXPECT_TRUE(request.headers.empty());
  EXPECT_TRUE(request.ca_file.empty());
  // A failed request writes neither elements nor a record.
  EXPECT_TRUE(console.files.empty());
}

// The variables apply when the options are missing, and the options win when both are given. The
// 404 leaves no record, so the second update is not held back by the first.
TEST(UpdateCommand, SourceAndCertificateAuthorityFromTheEnvironment) {
  FakeConsole console;
  console.client = "test";
  console.variables["XDG_CACHE_HOME"] = "/home/ann/.cache";
  console.variables["DISHPOINT_SOURCE"] = "https://mirror.example/geo.json";
  console.variables["DISHPOINT_CA_FILE"] = "/etc/proxy-ca.pem";
  console.http_reply.status = 404;
  EXPECT_EQ(update(console), 1);
  ASSERT_EQ(console.http_requests.size(), 1U);
  EXPECT_EQ(console.http_requests[0].url, "https://mirror.example/geo.json");
  EXPECT_EQ(console.http_requests[0].ca_file, "/etc/proxy-ca.pem");
  EXPECT_EQ(update(console, {"--source=https://other.example/g", "--ca-file=/ca.pem"}), 1);
  // The console keeps adding to its list, so the second run's request is at index 1.
  EXPECT_EQ(console.http_requests[1].url, "https://other.example/g");
  EXPECT_EQ(console.http_requests[1].ca_file, "/ca.pem");
}

// The command fails before any request but still tells the user the full URL. The quotes in the
// message matter: a shell would otherwise split the command at the & in the query.
TEST(UpdateCommand, WithoutAClientNamesTheUrlToFetchAnotherWay) {
  FakeConsole console;  // with no client
  console.variables["XDG_CACHE_HOME"] = "/home/ann/.cache";
  EXPECT_EQ(update(console), 1);
  EXPECT_TRUE(console.http_requests.empty());
  EXPECT_NE(console.errors.find("has no HTTP client"), std::string::npos);
  EXPECT_NE(
      console.errors.find("curl -o geo.json "
                          "'https://celestrak.org/NORAD/elements/gp.php?GROUP=geo&FORMAT=json'"),
      std::string::npos)
      << console.errors;
}

TEST(UpdateCommand, ShowsProgressOnATerminalAndOneLineOtherwise) {
  const std::string json =
      R"([{"OBJECT_NAME":"ONE","OBJECT_ID":"2026-901A","EPOCH":"2026-12-20T06:00:00.000000","MEAN_MOTION":1.0027,"ECCENTRICITY":0.0001,"INCLINATION":0.04,"RA_OF_ASC_NODE":80,"ARG_OF_PERICENTER":200,"MEAN_ANOMALY":100,"NORAD_CAT_ID":99901,"BSTAR":0,"MEAN_MOTION_DOT":0,"MEAN_MOTION_DDOT":0}])";
  // A fresh console each time, so the second pass has no record from the first to hold its request
  // back.
  for (const bool terminal : {false, true}) {
    FakeConsole console;
    console.client = "test";
    console.variables["XDG_CACHE_HOME"] = "/home/ann/.cache";
    console.error_terminal = terminal;
    console.http_reply.status = 200;
    console.http_reply.body = json;
    console.http_reply.etag = "\"v2\"";
    EXPECT_EQ(update(console), 0) << console.errors;
    // Asked of the same console, so the test need not repeat the folder rules.
    const auto paths = dish::console_cache_paths(console);
    ASSERT_TRUE(paths);
    // A single set is written "1 set", without the plural, and only the host of the URL is named.
    EXPECT_EQ(console.output, "1 set, fetched from celestrak.org into " + paths->elements + ".\n");
    EXPECT_EQ(console.files[paths->elements], json);
    const auto record = dish::parse_record(console.files[paths->record]);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->etag, "\"v2\"");
    // The time comes from the console's clock, which the test can compare exactly.
    EXPECT_EQ(record->fetched, console.clock);
    if (terminal) {
      // Redrawn on one line, and cleared before the summary.
      const std::string bar = "\rdishpoint: 500.0 kB of 1.0 MB [###############...............]";
      EXPECT_TRUE(console.errors.starts_with(bar)) << console.errors;
      EXPECT_TRUE(console.errors.ends_with("\r")) << console.errors;
    } else {
      // When errors do not go to a terminal, no progress is written at all, so a log holds no
      // carriage returns.
      EXPECT_EQ(console.errors, "");
    }
  }
}

}  // namespace

namespace {

// An OMM JSON entry of a geostationary satellite; `eccentricity` 2 makes it bad.
std::string entry(const std::string& name, int norad, double eccentricity = 0.0001) {
  return R"({"OBJECT_NAME":")" + name +
         R"(","OBJECT_ID":"2026-901A","EPOCH":"2026-12-20T06:00:00.000000","MEAN_MOTION":1.0027,"ECCENTRICITY":)" +
         std::to_string(eccentricity) +
         R"(,"INCLINATION":0.04,"RA_OF_ASC_NODE":80,"ARG_OF_PERICENTER":200,"MEAN_ANOMALY":100,"NORAD_CAT_ID":)" +
         std::to_string(norad) + R"(,"BSTAR":0,"MEAN_MOTION_DOT":0,"MEAN_MOTION_DDOT":0})";
}

const std::string kGoodCache = "[" + entry("ONE", 99901) + "," + entry("TWO", 99902) + "]\n";

// A console with a client, a cache of `cache` (none when empty) and a record
// of the default source's download an hour ago.
struct Cached {
  explicit Cached(const std::string& cache,
                  const std::string& source = std::string(dish::kDefaultSource)) {
    console.client = "test";
    console.variables["XDG_CACHE_HOME"] = "/home/ann/.cache";
    paths = *dish::console_cache_paths(console);
    if (!cache.empty()) {
      console.files[paths.elements] = cache;
    }
    const FetchRecord record{source, console.clock - 3600, console.clock - 3600,
                             "Thu, 24 Dec 2026 11:00:00 GMT", "\"v1\""};
    console.files[paths.record] = dish::format_record(record);
  }
  FakeConsole console;
  dish::CachePaths paths;
};

TEST(UpdateCommand, TheWaitAndTheConditionalRequestHoldPerSourceForAUsableCacheOnly) {
  struct Case {
    const char* name;
    std::string cache;
    std::vector<std::string_view> options;
    bool asked;        // a request is made
    bool conditional;  // with the record's validators
  };
  const std::string bad_only = "[" + entry("BAD", 99903, 2) + "]";
  const std::vector<Case> cases{
      {"a good cache", kGoodCache, {}, false, false},
      {"forced", kGoodCache, {"--force"}, true, true},
      {"another source", kGoodCache, {"--source=https://mirror.example/geo.json"}, true, false},
      {"no cache", "", {}, true, false},
      {"not JSON", "this is not JSON\n", {}, true, false},
      {"an empty array", "[]\n", {}, true, false},
      {"only bad sets", bad_only, {}, true, false},
      {"a TLE",
       "ISS (ZARYA)\n1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\n"
       "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\n",
       {},
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cached cached(c.cache);
    cached.console.http_reply.status = 500;
    const int status = update(cached.console, c.options);
    ASSERT_EQ(cached.console.http_requests.size(), c.asked ? 1U : 0U);
    if (!c.asked) {
      EXPECT_EQ(status, 0);
      EXPECT_NE(cached.console.output.find("at most one request every two hours"),
                std::string::npos)
          << cached.console.output;
      continue;
    }
    EXPECT_EQ(cached.console.http_requests[0].headers.empty(), !c.conditional);
  }
}

// A 304 moves the record's checked time to now; the fetched time stays
// when the elements were downloaded.
TEST(UpdateCommand, A304MovesTheCheckedTimeAndKeepsTheFetchedTime) {
  Cached cached(kGoodCache);
  cached.console.http_reply.status = 304;
  EXPECT_EQ(update(cached.console, {"--force"}), 0) << cached.console.errors;
  EXPECT_EQ(cached.console.output, "The cached elements are current (fetched 1 h ago).\n");
  const auto record = dish::parse_record(cached.console.files[cached.paths.record]);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->checked, cached.console.clock);
  EXPECT_EQ(record->fetched, cached.console.clock - 3600);
  EXPECT_EQ(record->etag, "\"v1\"");
  EXPECT_EQ(cached.console.files[cached.paths.elements], kGoodCache);
}

// An answer whose entries are mostly bad keeps a good cache; with no good
// cache to keep, its good sets are better than none.
TEST(UpdateCommand, AnAnswerOfMostlyBadSetsDoesNotReplaceAGoodCache) {
  const std::string mostly_bad = "[" + entry("ONE", 99901) + "," + entry("BAD", 99903, 2) + "," +
                                 entry("WORSE", 99904, 3) + "]";
  const std::string half_bad = "[" + entry("ONE", 99901) + "," + entry("BAD", 99903, 2) + "]";
  struct Case {
    const char* name;
    std::string cache;
    std::string answer;
    int status;
    const char* said;
  };
  const std::vector<Case> cases{
      {"mostly bad, a good cache", kGoodCache, mostly_bad, 1,
       "dishpoint: the answer of celestrak.org is not usable: 2 of its 3 entries are bad, and "
       "the cache's are good; the cache is kept as it was\n"},
      {"half bad, a good cache", kGoodCache, half_bad, 0, ""},
      {"mostly bad, no cache", "", mostly_bad, 0, ""},
      {"mostly bad, a cache of no set", "[]", mostly_bad, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cached cached(c.cache);
    cached.console.http_reply.status = 200;
    cached.console.http_reply.body = c.answer;
    EXPECT_EQ(update(cached.console, {"--force"}), c.status);
    EXPECT_EQ(cached.console.errors, c.said);
    EXPECT_EQ(cached.console.files[cached.paths.elements], c.status == 0 ? c.answer : c.cache);
  }
}

// A user name and password in --source reach the request, never a message
// nor the record.
TEST(UpdateCommand, CredentialsInTheSourceAreNeverShownNorKept) {
  const std::string source = "https://zed-user:s3cret@mirror.example/geo.json";
  struct Case {
    const char* name;
    int status;
    std::string client;
    std::string source;
  };
  const std::vector<Case> cases{
      {"refused", 403, "test", source},
      {"moved", 301, "test", source},
      {"kept", 200, "test", source},
      {"no client", 200, "", source},
      {"not https", 200, "test", "http://zed-user:s3cret@192.0.2.1/geo.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cached cached("");
    cached.console.client = c.client;
    cached.console.http_reply.status = c.status;
    cached.console.http_reply.body = kGoodCache;
    cached.console.http_reply.location = "https://elsewhere.example/";
    update(cached.console, {"--source=" + c.source});
    const std::string said = cached.console.errors + cached.console.output;
    EXPECT_EQ(said.find("s3cret"), std::string::npos) << said;
    EXPECT_EQ(said.find("zed-user"), std::string::npos) << said;
    const std::string record = cached.console.files[cached.paths.record];
    EXPECT_EQ(record.find("s3cret"), std::string::npos) << record;
    EXPECT_EQ(record.find("zed-user"), std::string::npos) << record;
    if (c.status == 200 && !c.client.empty() && c.source == source) {
      ASSERT_EQ(cached.console.http_requests.size(), 1U);
      EXPECT_EQ(cached.console.http_requests[0].url, source);
      EXPECT_NE(record.find("source https://***@mirror.example/geo.json\n"), std::string::npos)
          << record;
    }
  }
  EXPECT_EQ(dish::shown_url("https://ann:pw@host.example:99/a?b=c@d"),
            "https://***@host.example:99/a?b=c@d");
  EXPECT_EQ(dish::shown_url("https://host.example/a@b"), "https://host.example/a@b");
}

// The test hooks shorten the waits within 1 s to the usual, and nothing else.
TEST(UpdateCommand, TheTimeoutHooksTakeWholeSecondsFromOneToTheUsual) {
  struct Case {
    const char* value;
    int idle;
    int total;
  };
  const Case cases[] = {
      {"1", 1, 1},        {"0", 60, 1800},    {"-1", 60, 1800}, {"60", 60, 60}, {"61", 60, 61},
      {"1800", 60, 1800}, {"1801", 60, 1800}, {"5s", 60, 1800}, {"", 60, 1800}, {" 5", 60, 1800},
  };
  for (const Case& c : cases) {
    Cached cached("");
    cached.console.variables["DISHPOINT_IDLE_TIMEOUT"] = c.value;
    cached.console.variables["DISHPOINT_TOTAL_TIMEOUT"] = c.value;
    cached.console.http_reply.status = 500;
    update(cached.console);
    ASSERT_EQ(cached.console.http_requests.size(), 1U);
    EXPECT_EQ(cached.console.http_requests[0].idle_timeout_s, c.idle) << c.value;
    EXPECT_EQ(cached.console.http_requests[0].total_timeout_s, c.total) << c.value;
    EXPECT_EQ(cached.console.http_requests[0].least_bytes_per_s, 1000U);
  }
}

TEST(UpdateTexts, EachFailureInWordsAndNoCaFileAdviceOnWindows) {
  struct Case {
    lookangle::HttpFailure failure;
    bool windows;
    const char* text;
  };
  using lookangle::HttpFailure;
  const Case cases[] = {
      {HttpFailure::too_slow, false,
       "host.example sent less than 1.0 kB/s for the time allowed: the download was abandoned"},
      {HttpFailure::deadline, false,
       "the download from host.example took longer than 30 min in all: it was abandoned"},
      {HttpFailure::certificate, false,
       "the certificate of host.example cannot be verified (why) (behind a proxy with its own "
       "certificate authority, name the authority's certificate with --ca-file or "
       "DISHPOINT_CA_FILE)"},
      {HttpFailure::certificate, true,
       "the certificate of host.example cannot be verified (why) (behind a proxy with its own "
       "certificate authority, add the authority's certificate to the Windows certificate "
       "store)"},
  };
  for (const Case& c : cases) {
    lookangle::HttpResponse response;
    response.failure = c.failure;
    response.detail = "why";
    const std::string text =
        dish::failure_text(response, "https://ann:pw@host.example/geo.json", c.windows);
    EXPECT_EQ(text, c.text);
  }
}

}  // namespace
