/*
 * Checks the look-up of place names in a table of tab-separated places, from the folding of a name
 * into its key to the text printed for the place found. Two sources feed the tests: committed()
 * gives the real file, shared by the suite, for names and coordinates as they stand there, and
 * small() builds a table of a few rows where a rule needs chosen populations or a bad line. An
 * operand goes through look_up_place, whose result is one, ambiguous, none or bad_file, with
 * candidates, nearest names or a line's problem beside it. The last tests cover splitting an
 * operand and finding the file.
 */
#include "readers/places.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/name_key.h"

namespace {

using lookangle::places::Gazetteer;
using lookangle::places::look_up_place;
using lookangle::places::PlaceFound;

// Binary mode keeps the bytes and line ends as they are on disk. A file that does not open gives
// an empty text, which read_gazetteer refuses.
std::string file_text(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The committed gazetteer, read once for the whole suite.
const Gazetteer& committed() {
  // The lambda runs at the first call. If it throws, the static stays unset and the next call
  // tries again, so each test that needs the file fails with the reason.
  static const Gazetteer gazetteer = [] {
    std::string refused;
    std::optional<Gazetteer> read =
        lookangle::places::read_gazetteer(file_text(PLACES_PATH), refused);
    if (!read) {
      throw std::runtime_error(std::string(PLACES_PATH) + ": " + refused);
    }
    return std::move(*read);
  }();
  return gazetteer;
}

Gazetteer small(std::string lines) {
  std::string refused;
  std::optional<Gazetteer> read = lookangle::places::read_gazetteer(
      "# A test's places, after GeoNames' form\n" + std::move(lines), refused);
  EXPECT_TRUE(read) << refused;
  return std::move(*read);
}

TEST(NameKey, FoldsCaseAccentsAndPunctuation) {
  // The byte case is written as two literals because a hex escape takes in every hex digit after
  // it, and "b" is one. "Ko\xcc\x88ln" needs no such break, since "l" is not a hex digit.
  const struct {
    const char* name;
    const char* key;
  } cases[] = {
      {"Köln", "koln"},
      {"KÖLN", "koln"},
      {"Ko\xcc\x88ln", "koln"},  // o and a combining diaeresis, as a decomposed name types it
      {"Straße", "strasse"},
      {"STRAẞE", "strasse"},
      {"Saint-Étienne", "saintetienne"},
      {"saint etienne", "saintetienne"},
      {"St. John's", "stjohns"},
      {"Ærøskøbing", "aeroskobing"},
      {"Łódź", "lodz"},
      {"Hà Nội", "hanoi"},
      {"Þórshöfn", "thorshofn"},
      {"ʻEwa Beach", "ewabeach"},  // the ʻokina is left out
      {"Sant Julià de Lòria", "santjuliadeloria"},
      {"L’Aquila", "laquila"},
      {"100 Mile House", "100milehouse"},
      {"Москва", "Москва"},  // another script stays as it is
      {"a\xff"
       "b",
       "a\xff"
       "b"},  // a byte that is not UTF-8 too
      {" -'. ", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lookangle::name_key(c.name), c.key) << c.name;
  }
}

TEST(Gazetteer, EveryLineOfTheCommittedFileReadsInOrder) {
  // The order checked by this program's key proves the script's key the same.
  const auto problems = lookangle::places::check_gazetteer(committed(), 10);
  for (const auto& [line, what] : problems) {
    ADD_FAILURE() << PLACES_PATH << ":" << line << ": " << what;
  }
  // A file cut short could still be in order, so its size is checked too.
  EXPECT_GT(committed().size(), 200000U);
}

// The coordinates are the file's own rows' (data/places/places.tsv).
TEST(Gazetteer, TakesAccentsOtherNamesAndQualifiers) {
  // `called` is the other name that matched, and is empty when the operand folds to the key of the
  // place's own name: "Koln" and "Köln" both give "koln", while "Koeln" gives "koeln" and is found
  // as another name.
  const struct {
    const char* operand;
    std::uint32_t id;
    const char* name;
    const char* country;
    double latitude;
    double longitude;
    const char* called;
  } cases[] = {
      {"Köln", 2886242, "Köln", "DE", 50.9333, 6.95, ""},
      {"Koln", 2886242, "Köln", "DE", 50.9333, 6.95, ""},
      {"  kÖLN ", 2886242, "Köln", "DE", 50.9333, 6.95, ""},
      {"Koeln", 2886242, "Köln", "DE", 50.9333, 6.95, "Koeln"},      // the ASCII name
      {"Cologne", 2886242, "Köln", "DE", 50.9333, 6.95, "Cologne"},  // before Cologne, IT (7,032)
      {"Cologne, DE", 2886242, "Köln", "DE", 50.9333, 6.95, "Cologne"},
      {"Cologne, it", 3178287, "Cologne", "IT", 45.5786, 9.9418, ""},
      {"München", 2867714, "Munich", "DE", 48.1374, 11.5755, "München"},
      {"Manchester, GB", 2643123, "Manchester", "GB", 53.4809, -2.2374, ""},
      {"Manchester, ENG", 2643123, "Manchester", "GB", 53.4809, -2.2374, ""},
      {"Manchester,NH", 5089178, "Manchester", "US", 42.9956, -71.4548, ""},
      {"Springfield, IL", 4250542, "Springfield", "US", 39.8017, -89.6437, ""},
      {"Springfield, IL, US", 4250542, "Springfield", "US", 39.8017, -89.6437, ""},
      {"Springfield, AU", 9957703, "Springfield", "AU", -27.6536, 152.9172, ""},
      {"Giessen", 2920512, "Gießen", "DE", 50.5873, 8.6755, ""},
      {"saint etienne", 2980291, "Saint-Étienne", "FR", 45.4339, 4.39, ""},
      {"Lodz", 3093133, "Łódź", "PL", 51.7706, 19.4739, ""},
      {"Sao Paulo", 3448439, "São Paulo", "BR", -23.5475, -46.6361, ""},  // south and west
      {"Wellington, NZ", 2179537, "Wellington", "NZ", -41.2866, 174.7756, ""},
      {"Labasa", 2204582, "Labasa", "FJ", -16.4332, 179.3645, ""},       // by the antimeridian
      {"Egvekinot", 4031742, "Egvekinot", "RU", 66.3217, -179.122, ""},  // across it
  };
  for (const auto& c : cases) {
    const auto lookup = look_up_place(committed(), c.operand);
    // Both asserts stop the test before candidates[0] is read from a list that may be empty.
    ASSERT_EQ(lookup.found, PlaceFound::one) << c.operand;
    ASSERT_EQ(lookup.candidates.size(), 1U) << c.operand;
    const auto& place = lookup.candidates[0].place;
    EXPECT_EQ(place.geonames_id, c.id) << c.operand;
    EXPECT_EQ(place.name, c.name) << c.operand;
    EXPECT_EQ(place.country, c.country) << c.operand;
    // Exact comparison holds because the same decimal text is expected to read as the same double
    // as the literal in the table; a reader that rounds differently fails here.
    EXPECT_EQ(place.latitude, c.latitude) << c.operand;
    EXPECT_EQ(place.longitude, c.longitude) << c.operand;
    EXPECT_EQ(lookup.candidates[0].called, c.called) << c.operand;
  }
}

TEST(Gazetteer, AmbiguousNamesListTheMostPopulousWithTheirPicks) {
  // Manchester, GB (395,515) leads Manchester, NH (110,229) by less than ten times.
  const auto manchester = look_up_place(committed(), "Manchester");
  ASSERT_EQ(manchester.found, PlaceFound::ambiguous);
  // `matches` counts all the places of the name, while the candidates are cut to the first five.
  EXPECT_EQ(manchester.matches, 17U);
  ASSERT_EQ(manchester.candidates.size(), 5U);
  const char* picks[] = {"Manchester, GB", "Manchester, NH", "Manchester, CT", "Manchester, MO",
                         "Manchester, TN"};
  // GB is enough for the first pick, but the other four share the country US, which alone stays
  // ambiguous, so their picks give the state.
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(manchester.candidates[i].pick, picks[i]);
    // Each pick takes its place alone.
    const auto again = look_up_place(committed(), picks[i]);
    ASSERT_EQ(again.found, PlaceFound::one) << picks[i];
    EXPECT_EQ(again.candidates[0].place.geonames_id, manchester.candidates[i].place.geonames_id);
  }
  EXPECT_EQ(manchester.candidates[1].place.population, 110229U);
  EXPECT_EQ(manchester.candidates[1].place.admin1, "NH");
  // In the United States alone, no Manchester leads either.
  EXPECT_EQ(look_up_place(committed(), "Manchester, US").found, PlaceFound::ambiguous);
  // Springfield, Missouri (166,810) and Massachusetts (154,341).
  const auto springfield = look_up_place(committed(), "Springfield, US");
  // 166,810 is only about 1.08 times 154,341, far from a clear lead.
  ASSERT_EQ(springfield.found, PlaceFound::ambiguous);
  EXPECT_EQ(springfield.candidates[0].pick, "Springfield, MO");
}

TEST(Gazetteer, NoMatchSaysTheNearestNamesOrWhereTheNameIs) {
  const auto typo = look_up_place(committed(), "Manchestr");
  EXPECT_EQ(typo.found, PlaceFound::none);
  EXPECT_TRUE(typo.candidates.empty());
  ASSERT_FALSE(typo.nearest.empty());
  EXPECT_EQ(typo.nearest[0], "Manchester");
  EXPECT_LE(typo.nearest.size(), 3U);
  // Of the places the qualifier keeps.
  const auto german = look_up_place(committed(), "Dusseldorff, DE");
  // The key "dusseldorff" is one letter longer than "dusseldorf", and the suggestion comes back in
  // the place's own spelling, not as its key.
  ASSERT_FALSE(german.nearest.empty());
  EXPECT_EQ(german.nearest[0], "Düsseldorf");
  // A name that is there, but not in the country given: where it is.
  const auto elsewhere = look_up_place(committed(), "Manchester, FR");
  // Candidates are filled in although nothing matched, so a caller must go by `found` and not by
  // whether the list is empty.
  EXPECT_EQ(elsewhere.found, PlaceFound::none);
  ASSERT_EQ(elsewhere.candidates.size(), 5U);
  EXPECT_EQ(elsewhere.candidates[0].pick, "Manchester, GB");
  // Nothing near at all, and no letters.
  EXPECT_TRUE(look_up_place(committed(), "Xqzxqzxqzxqz").nearest.empty());
  EXPECT_EQ(look_up_place(committed(), " -- ").found, PlaceFound::none);
}

TEST(Gazetteer, TheClearLeadIsTenTimesTheNextsPopulation) {
  // The fields are name, id, country, division, population, latitude and longitude. Alpha's 1000
  // is exactly ten times 100 and is taken, so the limit itself counts as a lead; Beta's 999 falls
  // one short and is ambiguous.
  const Gazetteer gazetteer = small(
      "Alpha\t1\tAA\t01\t1000\t1\t2\n"
      "Alpha\t2\tBB\t02\t100\t3\t4\n"
      "Beta\t3\tAA\t01\t999\t5\t6\n"
      "Beta\t4\tBB\t02\t100\t7\t8\n"
      "Gamma\t5\tAA\t01\t500\t9\t10\n"
      "Gamma\t6\tAA\t01\t500\t11\t12\n");
  const auto alpha = look_up_place(gazetteer, "alpha");
  ASSERT_EQ(alpha.found, PlaceFound::one);
  EXPECT_EQ(alpha.candidates[0].place.geonames_id, 1U);
  // The bare name is the pick here, as it takes this place without a qualifier.
  EXPECT_EQ(alpha.candidates[0].pick, "Alpha");
  const auto beta = look_up_place(gazetteer, "beta");
  ASSERT_EQ(beta.found, PlaceFound::ambiguous);
  EXPECT_EQ(beta.candidates[0].pick, "Beta, AA");
  EXPECT_EQ(beta.candidates[1].pick, "Beta, BB");
  // Two of one name, country and division: only their coordinates tell them apart.
  const auto gamma = look_up_place(gazetteer, "Gamma");
  ASSERT_EQ(gamma.found, PlaceFound::ambiguous);
  // The pick is latitude, then longitude, to four decimals with no space, the form
  // place_coordinates gives.
  EXPECT_EQ(gamma.candidates[0].pick, "9.0000,10.0000");
  EXPECT_EQ(gamma.candidates[1].pick, "11.0000,12.0000");
}

TEST(Gazetteer, RefusesWhatIsNotOneAndTellsABadLineByItsNumber) {
  std::string refused;
  // Three texts refused as a whole: an empty one, a row without the heading, and a heading without
  // a row.
  EXPECT_FALSE(lookangle::places::read_gazetteer("", refused));
  EXPECT_FALSE(lookangle::places::read_gazetteer("Alpha\t1\tAA\t01\t1000\t1\t2\n", refused));
  EXPECT_NE(refused.find("GeoNames"), std::string::npos) << refused;
  EXPECT_FALSE(lookangle::places::read_gazetteer("# GeoNames\n", refused));

  const struct {
    const char* line;
    const char* problem;
  } cases[] = {
      {"Alpha\t1\tAA\t01\t1000\t91\t2", "not a latitude from -90 to 90: \"91\""},
      {"Alpha\t1\tAA\t01\t1000\t1\t180.5", "not a longitude from -180 to 180: \"180.5\""},
      {"Alpha\t1\tAAA\t01\t1000\t1\t2", "not a country's two-letter code: \"AAA\""},
      {"Alpha\tx\tAA\t01\t1000\t1\t2", "not a GeoNames id: \"x\""},
      {"Alpha\t1\tAA\t01\tmany\t1\t2", "not a population: \"many\""},
      {"Alpha\t1\tAA", "3 fields, not a place's 7"},
      {"Alpha\t2", R"(another name without ">LINE" of its place: "2")"},
      {"Alpha\t>2", "another name of line 2, which is not a place's"},
  };
  for (const auto& c : cases) {
    // The gazetteer is a temporary, gone at the end of this statement, so the result must hold its
    // own text for the checks below.
    const auto lookup = look_up_place(small(c.line + std::string("\n")), "Alpha");
    EXPECT_EQ(lookup.found, PlaceFound::bad_file) << c.line;
    EXPECT_EQ(lookup.problem_line, 2U) << c.line;
    // rfind from position 0 can match only at the start, so this tests a prefix and the message
    // may say more after it.
    EXPECT_EQ(lookup.problem.rfind(c.problem, 0), 0U) << lookup.problem;
  }
  const auto out_of_order = lookangle::places::check_gazetteer(
      small("Beta\t1\tAA\t01\t1\t1\t2\nAlpha\t2\tAA\t01\t1\t1\t2\n"), 10);
  ASSERT_EQ(out_of_order.size(), 1U);
  EXPECT_EQ(out_of_order[0].first, 3U);
}

TEST(PlaceText, NamesThePlaceAndWhereItIs) {
  // at(0) throws when nothing was found, so a failed look-up fails the test instead of reading
  // past an empty list.
  const auto text = [](const char* operand) {
    return lookangle::places::place_text(
        look_up_place(committed(), operand).candidates.at(0).place);
  };
  // The hemisphere's letter stands for the sign: -2.2374 becomes 2.2374°W, while place_coordinates
  // below keeps the minus.
  EXPECT_EQ(text("Manchester, GB"), "Manchester, GB (53.4809°N 2.2374°W, GeoNames)");
  EXPECT_EQ(text("São Paulo"), "São Paulo, BR (23.5475°S 46.6361°W, GeoNames)");
  EXPECT_EQ(text("Labasa"), "Labasa, FJ (16.4332°S 179.3645°E, GeoNames)");
  const auto manchester = look_up_place(committed(), "Manchester, GB").candidates.at(0).place;
  EXPECT_EQ(lookangle::places::place_coordinates(manchester), "53.4809,-2.2374");
}

TEST(PlaceOperand, SplitsTheNameFromItsQualifiers) {
  // Spaces around each part are trimmed and the empty part between two commas is dropped. "us"
  // keeps its case, so matching without regard to case is left to the look-up.
  const auto parts = lookangle::places::split_place_operand(" Springfield ,IL, , us ");
  EXPECT_EQ(parts.name, "Springfield");
  EXPECT_EQ(parts.qualifiers, (std::vector<std::string>{"IL", "us"}));
  EXPECT_TRUE(lookangle::places::split_place_operand("Köln").qualifiers.empty());
}

TEST(GazetteerPaths, BesideTheProgramThenUnderItsShareFolder) {
  // The order is the order of search, and the ".." is left in the path as it is.
  EXPECT_EQ(lookangle::places::gazetteer_paths("/opt/x/bin"),
            (std::vector<std::string>{"/opt/x/bin/places.tsv",
                                      "/opt/x/bin/../share/lookangle/places.tsv"}));
}

// The build tree has the file where the program will look for it, the
// committed file's copy.
TEST(GazetteerPaths, TheBuildTreesCopyIsWhereTheProgramLooks) {
  std::string found;
  // Stops at the first path that opens, so a file beside the program wins over one in the share
  // folder.
  for (const std::string& path : lookangle::places::gazetteer_paths(DISHPOINT_FOLDER)) {
    if (std::ifstream(path)) {
      found = path;
      break;
    }
  }
  ASSERT_FALSE(found.empty()) << "no gazetteer for " << DISHPOINT_FOLDER;
  // Comparing the bytes catches a copy that has fallen behind the committed file.
  EXPECT_EQ(file_text(found.c_str()), file_text(PLACES_PATH)) << found;
}

}  // namespace
