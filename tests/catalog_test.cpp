// What a SATELLITE argument names: its kind, and the element set it finds
// among the sets loaded, by name, catalogue number or COSPAR id.
#include "dishpoint/model/catalog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using lookangle::dish::Catalog;
using lookangle::dish::classify_query;
using lookangle::dish::find_satellite;
using lookangle::dish::geosynchronous;
using lookangle::dish::LookupResult;
using lookangle::dish::QueryKind;
using lookangle::sky::ElementSet;
using lookangle::sky::Instant;

constexpr double kDay = 86400;
constexpr Instant kNow{1798113600};  // 2026-12-24T12:00:00Z

ElementSet set(std::string name, std::uint32_t norad, std::string cospar = "",
               double epoch_days = 0, double mean_motion = 1.0027) {
  ElementSet s;
  s.name = std::move(name);
  s.norad = norad;
  s.cospar = std::move(cospar);
  s.epoch = Instant{kNow.unix_seconds + epoch_days * kDay};
  s.mean_motion = mean_motion;
  return s;
}

// The number of the set found, or 0 with the message.
std::uint32_t found(const Catalog& catalog, std::string_view query, Instant time = kNow) {
  const LookupResult result = find_satellite(catalog, query, time);
  EXPECT_EQ(result.set == nullptr, !result.error.empty()) << query;
  return result.set != nullptr ? result.set->norad : 0;
}

std::string error(const Catalog& catalog, std::string_view query, Instant time = kNow) {
  const LookupResult result = find_satellite(catalog, query, time);
  EXPECT_EQ(result.set, nullptr) << query;
  return result.error;
}

TEST(Query, KindOfEachForm) {
  struct Case {
    std::string_view text;
    QueryKind kind;
  };
  for (const Case& c : {
           Case{"19.2E", QueryKind::longitude},
           Case{"19.2", QueryKind::longitude},
           Case{"75", QueryKind::longitude},
           Case{"360", QueryKind::longitude},
           Case{"0360", QueryKind::longitude},
           Case{"0:7:12W", QueryKind::longitude},
           Case{"19.20°E", QueryKind::longitude},
           Case{"-5", QueryKind::longitude},
           Case{"361", QueryKind::number},
           Case{"0400", QueryKind::number},
           Case{"29055", QueryKind::number},
           Case{"99999999999999999999", QueryKind::number},
           Case{"#5", QueryKind::number},
           Case{"#0005", QueryKind::number},
           Case{"#29055", QueryKind::number},
           Case{"2005-044A", QueryKind::cospar},
           Case{"1958-002b", QueryKind::cospar},
           Case{"2012-023ABC", QueryKind::cospar},
           Case{"2012-023ABCD", QueryKind::name},
           Case{"2012-023", QueryKind::name},
           Case{"12-023A", QueryKind::name},
           Case{"2012-23A", QueryKind::name},
           Case{"2012-0231", QueryKind::name},
           Case{"#", QueryKind::name},
           Case{"#5a", QueryKind::name},
           Case{"# 5", QueryKind::name},
           Case{"361.5", QueryKind::name},
           Case{"1234", QueryKind::number},
           Case{"19.2X", QueryKind::name},
           Case{"E", QueryKind::name},
           Case{"", QueryKind::name},
           Case{"ASTRA 1KR", QueryKind::name},
           Case{"GOES 16", QueryKind::name},
       }) {
    EXPECT_EQ(classify_query(c.text), c.kind) << '"' << c.text << '"';
  }
}

Catalog astras() {
  return {{
      set("ASTRA 1KR", 29055, "2006-012A"), set("ASTRA 1L", 31306, "2007-016A"),
      set("ASTRA-2E", 39285, "2013-056A"), set("HOT BIRD 13G (EUTELSAT 13G)", 54048, "2022-134A"),
      set("INTELSAT 10", 28358, "2004-022A"), set("INTELSAT 10-02", 28358 + 1, "2004-022B"),
      set("\xC3\x89"
          "CHO-STAR \xCE\xA9",
          61001),  // "ÉCHO-STAR Ω"
  }};
}

TEST(FindSatellite, NamesIgnoreCaseBlanksHyphensAndBrackets) {
  const Catalog catalog = astras();
  for (const std::string_view query :
       {"ASTRA 1KR", "astra 1kr", "Astra1KR", "astra-1-kr", "  astra\t1 kr ", "[Astra]{1}(KR)"}) {
    EXPECT_EQ(found(catalog, query), 29055U) << query;
  }
  EXPECT_EQ(found(catalog, "astra 2e"), 39285U);
  EXPECT_EQ(found(catalog, "ASTRA2E"), 39285U);
  // A part of the name that no other holds.
  EXPECT_EQ(found(catalog, "eutelsat 13g"), 54048U);
  EXPECT_EQ(found(catalog, "hotbird"), 54048U);
  EXPECT_EQ(found(catalog, "13G)"), 54048U);
}

TEST(FindSatellite, ExactNameBeforeSubstring) {
  const Catalog catalog = astras();
  // "INTELSAT 10" is also a part of "INTELSAT 10-02".
  EXPECT_EQ(found(catalog, "intelsat 10"), 28358U);
  EXPECT_EQ(found(catalog, "Intelsat-10"), 28358U);
  EXPECT_EQ(found(catalog, "intelsat 10 02"), 28359U);
  EXPECT_EQ(found(catalog, "10-02"), 28359U);
  EXPECT_EQ(error(catalog, "intelsat 1"),
            "satellite \"intelsat 1\": 2 satellites match: INTELSAT 10 (28358), INTELSAT 10-02 "
            "(28359)");
}

TEST(FindSatellite, Utf8NamesMatchByteForByte) {
  const Catalog catalog = astras();
  EXPECT_EQ(found(catalog,
                  "\xC3\x89"
                  "cho star \xCE\xA9"),
            61001U);                              // "Écho star Ω"
  EXPECT_EQ(found(catalog, "\xCE\xA9"), 61001U);  // "Ω"
  // Only A to Z are folded: "é" is not "É", nor "ω" "Ω".
  EXPECT_NE(found(catalog,
                  "\xC3\xA9"
                  "cho"),
            61001U);
  EXPECT_NE(found(catalog, "\xCF\x89"), 61001U);
  // Named in a message as they are.
  const Catalog twins{{set("\xC3\x89"
                           "CHO 1",
                           1),
                       set("\xC3\x89"
                           "CHO 2",
                           2)}};
  EXPECT_EQ(error(twins,
                  "\xC3\x89"
                  "cho"),
            "satellite \"\xC3\x89"
            "cho\": 2 satellites match: \xC3\x89"
            "CHO 1 (1), \xC3\x89"
            "CHO 2 (2)");
}

TEST(FindSatellite, ManyMatchesListTenAndHowManyMore) {
  Catalog catalog;
  // In the order of the catalogue numbers, not of the names.
  for (int i = 12; i >= 1; --i) {
    catalog.sets.push_back(set("SAT " + std::string(i < 10 ? "0" : "") + std::to_string(i),
                               static_cast<std::uint32_t>(40000 + (13 - i))));
  }
  EXPECT_EQ(error(catalog, "sat"),
            "satellite \"sat\": 12 satellites match: SAT 01 (40012), SAT 02 (40011), SAT 03 "
            "(40010), SAT 04 (40009), SAT 05 (40008), SAT 06 (40007), SAT 07 (40006), SAT 08 "
            "(40005), SAT 09 (40004), SAT 10 (40003) and 2 more");
  // Two objects of one exact name are as ambiguous.
  catalog.sets.push_back(set("sat 01", 123));
  EXPECT_EQ(error(catalog, "SAT-01"),
            "satellite \"SAT-01\": 2 satellites match: SAT 01 (40012), sat 01 (123)");
}

// Ten matches are listed whole, with no "and 0 more"; past ten, the rest
// are counted.
TEST(FindSatellite, TenMatchesAreAllListedAndMoreAreCounted) {
  const std::string ten =
      "satellite \"sat\": 10 satellites match: SAT 01 (40001), SAT 02 (40002), SAT 03 (40003), "
      "SAT 04 (40004), SAT 05 (40005), SAT 06 (40006), SAT 07 (40007), SAT 08 (40008), SAT 09 "
      "(40009), SAT 10 (40010)";
  struct Case {
    int count;
    std::string message;
  };
  const Case cases[] = {
      {9,
       "satellite \"sat\": 9 satellites match: SAT 01 (40001), SAT 02 (40002), SAT 03 "
       "(40003), SAT 04 (40004), SAT 05 (40005), SAT 06 (40006), SAT 07 (40007), SAT 08 "
       "(40008), SAT 09 (40009)"},
      {10, ten},
      {11, "satellite \"sat\": 11" + ten.substr(ten.find(" satellites match")) + " and 1 more"},
  };
  for (const Case& c : cases) {
    Catalog catalog;
    for (int i = 1; i <= c.count; ++i) {
      catalog.sets.push_back(set("SAT " + std::string(i < 10 ? "0" : "") + std::to_string(i),
                                 static_cast<std::uint32_t>(40000 + i)));
    }
    EXPECT_EQ(error(catalog, "sat"), c.message) << c.count;
  }
}

// Of four or more names as near, three are suggested: the first three.
TEST(FindSatellite, OfManyNearNamesThreeAreSuggested) {
  for (const int count : {4, 5}) {
    Catalog catalog;
    for (int i = 0; i < count; ++i) {
      catalog.sets.push_back(set(std::string("ORBIT ") + static_cast<char>('A' + i),
                                 static_cast<std::uint32_t>(700 + i)));
    }
    EXPECT_EQ(error(catalog, "orbit z"),
              "satellite \"orbit z\": no satellite of that name, number or COSPAR id in the "
              "elements loaded; did you mean ORBIT A, ORBIT B or ORBIT C?")
        << count;
  }
}

TEST(FindSatellite, SetsOfOneObjectAreOneObjectAtTheNearestEpoch) {
  Catalog catalog{{
      set("GALAXY 30", 46114, "2020-056C", -20), set("GALAXY 30", 46114, "2020-056C", -10),
      set("GALAXY 30", 46114, "2020-056C", 0),
      set("GALAXY 3O", 99001, "", -10),  // another object, named alike
  }};
  const auto epoch_of = [&](std::string_view query, double days) {
    const LookupResult r = find_satellite(catalog, query, Instant{kNow.unix_seconds + days * kDay});
    EXPECT_NE(r.set, nullptr) << query;
    return r.set == nullptr ? 999 : (r.set->epoch.unix_seconds - kNow.unix_seconds) / kDay;
  };
  EXPECT_EQ(epoch_of("galaxy 30", -12), -10);
  EXPECT_EQ(epoch_of("galaxy 30", -17), -20);
  EXPECT_EQ(epoch_of("galaxy 30", 40), 0);
  EXPECT_EQ(epoch_of("galaxy 30", -100), -20);
  // Halfway between two epochs: the later.
  EXPECT_EQ(epoch_of("galaxy 30", -15), -10);
  EXPECT_EQ(epoch_of("#46114", -4), 0);
  EXPECT_EQ(epoch_of("2020-056C", -16), -20);

  // A later file's set of the same epoch replaces the earlier one's.
  catalog.sets.push_back(set("GALAXY 30 (G-30)", 46114, "2020-056C", 0));
  const LookupResult r = find_satellite(catalog, "46114", kNow);
  ASSERT_NE(r.set, nullptr);
  EXPECT_EQ(r.set->name, "GALAXY 30 (G-30)");
  // Any of the object's names finds it, and its set nearest the time is used.
  const LookupResult old_name = find_satellite(catalog, "galaxy 30", kNow);
  ASSERT_NE(old_name.set, nullptr);
  EXPECT_EQ(old_name.set->name, "GALAXY 30 (G-30)");
}

TEST(FindSatellite, NumbersAndCosparIds) {
  const Catalog catalog = astras();
  EXPECT_EQ(found(catalog, "29055"), 29055U);
  EXPECT_EQ(found(catalog, "#029055"), 29055U);
  EXPECT_EQ(found(catalog, "2007-016A"), 31306U);
  EXPECT_EQ(found(catalog, "2007-016a"), 31306U);
  const Catalog small{{set("FIVE", 5, "1958-002B")}};
  EXPECT_EQ(found(small, "#5"), 5U);
  EXPECT_EQ(found(small, "1958-002B"), 5U);
  // Numbers up to 360 are longitudes.
  EXPECT_EQ(error(small, "5"),
            "satellite \"5\": a longitude, not a satellite's name, number or COSPAR id");

  EXPECT_EQ(error(catalog, "#5"),
            "satellite \"#5\": no satellite numbered 5 in the elements loaded");
  EXPECT_EQ(error(catalog, "#0"),
            "satellite \"#0\": no satellite numbered 0 in the elements loaded");
  EXPECT_EQ(error(catalog, "0099999"),
            "satellite \"0099999\": no satellite numbered 99999 in the elements loaded");
  EXPECT_EQ(error(catalog, "99999999999999999999"),
            "satellite \"99999999999999999999\": no satellite numbered 99999999999999999999 in "
            "the elements loaded");
  EXPECT_EQ(
      error(catalog, "2005-044a"),
      "satellite \"2005-044a\": no satellite with COSPAR id 2005-044A in the elements loaded");
  // An id given twice in the files is ambiguous.
  const Catalog twice{{set("ONE", 1, "2001-001A"), set("TWO", 2, "2001-001A")}};
  EXPECT_EQ(error(twice, "2001-001A"),
            "satellite \"2001-001A\": 2 satellites match: ONE (1), TWO (2)");
}

TEST(FindSatellite, NothingMatchesButNamesASlipAwayAreSuggested) {
  const Catalog catalog = astras();
  // "astra1m" is one change from "astra1k" (in ASTRA 1KR) and from
  // "astra1l", two from "astra2e"; any other name is further.
  EXPECT_EQ(error(catalog, "astra 1m"),
            "satellite \"astra 1m\": no satellite of that name, number or COSPAR id in the "
            "elements loaded; did you mean ASTRA 1KR, ASTRA 1L or ASTRA-2E?");
  // Two letters swapped and a digit changed: two steps from "intelsat1002";
  // three (the swap and "03" left out) from "intelsat10", within a third of
  // the query's 12 characters.
  EXPECT_EQ(error(catalog, "inetlsat 10-03"),
            "satellite \"inetlsat 10-03\": no satellite of that name, number or COSPAR id in the "
            "elements loaded; did you mean INTELSAT 10-02 or INTELSAT 10?");
}

TEST(FindSatellite, NothingMatches) {
  const Catalog catalog = astras();
  for (const std::string_view query : {"XYZ", "()", "-"}) {
    EXPECT_EQ(error(catalog, query), "satellite \"" + std::string(query) +
                                         "\": no satellite of that name, number or COSPAR id in "
                                         "the elements loaded");
  }
  EXPECT_EQ(error(Catalog{}, "astra"),
            "satellite \"astra\": no satellite of that name, number or COSPAR id in the elements "
            "loaded");
  // The query is quoted as messages quote what was typed.
  EXPECT_EQ(error(catalog, "a\"b\x01"),
            "satellite \"a\\x22b\\x01\": no satellite of that name, number or COSPAR id in the "
            "elements loaded");
}

TEST(Geosynchronous, OneSetAnObjectByNumber) {
  const Catalog catalog{{
      set("LATER", 300, "", 0, 1.0027),
      set("SLOW EDGE", 200, "", 0, 0.9),
      set("FAST EDGE", 201, "", 0, 1.1),
      set("TOO SLOW", 202, "", 0, 0.8999),
      set("TOO FAST", 203, "", 0, 1.1001),
      set("STATION", 25544, "", 0, 15.5),
      set("EARLIER", 100, "", -20, 1.0027),
      set("EARLIER", 100, "", -1, 1.0027),
      // Raised out of the geostationary orbit since its older set.
      set("GRAVEYARD", 400, "", -30, 1.0027),
      set("GRAVEYARD", 400, "", -2, 1.11),
  }};
  const auto list = geosynchronous(catalog, kNow);
  std::vector<std::uint32_t> numbers;
  numbers.reserve(list.size());
  for (const ElementSet* s : list) {
    numbers.push_back(s->norad);
  }
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{100, 200, 201, 300}));
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.front(), &catalog.sets[7]);
  // Thirty days back, the graveyard object's older set is the nearer.
  EXPECT_EQ(geosynchronous(catalog, Instant{kNow.unix_seconds - 30 * kDay}).back()->norad, 400U);
}

}  // namespace

// One index answers every lookup of a run: a name within another is found
// only inside one set's name, never across the join of two names that the
// index keeps end to end, and a query's answer does not depend on the
// queries before it.
TEST(CatalogIndex, OneIndexAnswersEveryLookupAlike) {
  Catalog catalog;
  catalog.sets = {set("AB", 500), set("CD", 501), set("ABC", 502, "2001-001A"),
                  set("XCD", 503, "2001-001b"), set("", 504)};
  const lookangle::dish::CatalogIndex index(catalog, kNow);
  const auto number = [&](std::string_view query) {
    const LookupResult result = index.find(query);
    return result.set != nullptr ? result.set->norad : 0;
  };
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(number("ab"), 500u);  // exact before within ABC
    EXPECT_EQ(number("bc"), 502u);  // within ABC, not across "AB" "CD"
    EXPECT_EQ(number("dx"), 0u);    // "CD" then "XCD" end to end
    EXPECT_EQ(number("#504"), 504u);
    EXPECT_EQ(number("2001-001B"), 503u);
    EXPECT_EQ(number("cd"), 501u);
    EXPECT_EQ(index.find("c").error,
              "satellite \"c\": 3 satellites match: ABC (502), CD (501), XCD (503)");
  }
}
