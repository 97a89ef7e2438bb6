// Sites and sheets as people give them: a sheet as a spreadsheet exports
// it, lengths with their units, and places by name from the gazetteer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dishpoint/program.h"
#include "fake_console.h"

namespace {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome run(std::vector<std::string_view> args, const std::string& input = "",
            bool gazetteer = false) {
  FakeConsole console;
  console.input = input;
  if (gazetteer) {
    std::ifstream file(PLACES_PATH, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    console.files["places.tsv"] = text.str();
    console.variables["DISHPOINT_PLACES"] = "places.tsv";
  }
  args.insert(args.begin(), {"-t", "2026-12-24T12:00Z"});
  const int status = lookangle::dish::run_dishpoint(console, args);
  return {status, console.output, console.errors};
}

// The CSV fields of a line, split at `separator` (none of these quoted).
std::vector<std::string> fields(std::string_view line, char separator) {
  std::vector<std::string> found;
  for (std::size_t at = 0; at <= line.size();) {
    const std::size_t end = std::min(line.find(separator, at), line.size());
    found.emplace_back(line.substr(at, end - at));
    at = end + 1;
  }
  return found;
}

std::string with_commas(std::string text) {
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

// The German export runs as it is, and each of its rows gives what a single
// look at its site gives, in the sheet's decimal commas; its English twin
// the same figures in points.
TEST(Sheets, TheGermanExportAndItsTwinGiveASingleLooksFigures) {
  const std::string german =
      "id;name;address;lat;lon\n"
      "K1;M\u00FCller;Hauptstra\u00DFe 1, K\u00F6ln;50,9375;6,9603\n"
      "K2;Weber;\"Am Markt 2\nBonn\";50,7374;7,0982\n";
  const std::string english =
      "id,name,address,lat,lon\n"
      "K1,Miller,\"1 High Street, Cologne\",50.9375,6.9603\n"
      "K2,Weaver,\"2 Market Place\nBonn\",50.7374,7.0982\n";
  const Outcome de = run({"--batch", "28.2E"}, german);
  const Outcome en = run({"--batch", "28.2E"}, english);
  ASSERT_EQ(de.status, 0) << de.err;
  ASSERT_EQ(en.status, 0) << en.err;
  EXPECT_EQ(de.err, "");
  const struct {
    const char* site;
    const char* line;
    const char* id;
  } rows[] = {{"50.9375,6.9603", "2", "K1"}, {"50.7374,7.0982", "3", "K2"}};
  std::istringstream de_lines(de.out);
  std::istringstream en_lines(en.out);
  std::string de_line;
  std::string en_line;
  std::getline(de_lines, de_line);
  std::getline(en_lines, en_line);
  EXPECT_TRUE(de_line.ends_with(";line;error;id;name;address")) << de_line;
  EXPECT_TRUE(en_line.ends_with(",line,error,id,name,address")) << en_line;
  for (const auto& row : rows) {
    const Outcome single = run({"-f", "csv", "28.2E", row.site});
    ASSERT_EQ(single.status, 0) << single.err;
    const std::string look = single.out.substr(single.out.find('\n') + 1);
    const auto expected = fields(look.substr(0, look.size() - 1), ',');
    std::getline(de_lines, de_line);
    std::getline(en_lines, en_line);
    const auto de_fields = fields(de_line, ';');
    const auto en_fields = fields(en_line, ',');
    ASSERT_GE(de_fields.size(), expected.size() + 3) << de_line;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(de_fields[i], with_commas(expected[i])) << row.site << " column " << i;
      EXPECT_EQ(en_fields[i], expected[i]) << row.site << " column " << i;
    }
    EXPECT_EQ(de_fields[expected.size()], row.line);
    EXPECT_EQ(de_fields[expected.size() + 2], row.id);
  }
  // K2's address goes on on the next line, in its quotes, as it came.
  std::getline(de_lines, de_line);
  EXPECT_EQ(de_line, "Bonn\"");
}

// A header without a column says what it looked for and what it found.
TEST(Sheets, AHeaderWithoutTheSiteSaysWhatItLookedFor) {
  const Outcome missing = run({"--batch", "28.2E"}, "id;name;lat\nK1;x;50\n");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "dishpoint: line 1: the header names no longitude column: it looked for longitude, "
            "lon, lng or long, and found id, name, lat (or give a place column: place, city or "
            "town)\n");
  const Outcome no_satellite = run({"--batch"}, "id,lat,lon\nK1,50,7\n");
  EXPECT_EQ(no_satellite.status, 1);
  EXPECT_NE(no_satellite.err.find("no satellite column: it looked for satellite or sat"),
            std::string::npos)
      << no_satellite.err;
}

// Each unit against its value in metres: the same record either way.
TEST(Lengths, EachUnitGivesTheLookOfItsMetres) {
  const struct {
    std::vector<std::string_view> with_unit;
    std::vector<std::string_view> in_metres;
  } cases[] = {
      {{"--dish=60cm"}, {"--dish=0.6"}},
      {{"--dish=600mm"}, {"--dish=0.6"}},
      {{"--dish=0.6m"}, {"--dish=0.6"}},
      {{"--dish=24in"}, {"--dish=0.6096"}},
      {{"--dish=2ft"}, {"--dish=0.6096"}},
      {{"-H", "100ft"}, {"-H", "30.48"}},
      {{"--obstacle=40ft:25ft:200"}, {"--obstacle=12.192:7.62:200"}},
      {{"--obstacle=12m:800cm:200:2ft"}, {"--obstacle=12:8:200:0.6096"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string_view> a = c.with_unit;
    std::vector<std::string_view> b = c.in_metres;
    for (auto* args : {&a, &b}) {
      if (args->front().starts_with("--dish")) {
        args->emplace_back("--frequency=12");
      }
      args->insert(args->end(), {"-f", "json", "28.2E", "53.48,-2.24"});
    }
    const Outcome unit = run(a);
    const Outcome metres = run(b);
    EXPECT_EQ(unit.status, 0) << unit.err;
    EXPECT_EQ(unit.out, metres.out) << c.with_unit.front();
  }
}

// A bare dish over 5 m is questioned; one with its unit never is.
TEST(Lengths, ABareDishOverFiveMetresIsQuestioned) {
  const Outcome bare = run({"--dish=60", "--frequency=12", "28.2E", "53.48,-2.24"});
  EXPECT_EQ(bare.status, 2);
  EXPECT_EQ(bare.out, "");
  EXPECT_EQ(bare.err,
            "dishpoint: --dish \"60\": a 60 m dish? write 60cm, or 60m if you mean it\n"
            "Try 'dishpoint --help'.\n");
  for (const std::string_view dish : {"--dish=60m", "--dish=5", "--dish=60cm"}) {
    EXPECT_EQ(run({dish, "--frequency=12", "28.2E", "53.48,-2.24"}).status, 0) << dish;
  }
  const Outcome comma = run({"--dish=0,6", "--frequency=12", "28.2E", "53.48,-2.24"});
  EXPECT_EQ(comma.err,
            "dishpoint: --dish \"0,6\": write 0.6 (a point, not a comma)\n"
            "Try 'dishpoint --help'.\n");
  const Outcome imperial = run({"--units=imperial", "-H", "30.48", "28.2E", "53.48,-2.24"});
  EXPECT_NE(imperial.out.find("Observer:         53.4800\u00B0N 2.2400\u00B0W, 100 ft\n"),
            std::string::npos)
      << imperial.out;
}

// Places by name end to end, the gazetteer named by DISHPOINT_PLACES; the
// coordinates from the data file's own rows.
TEST(Places, ANameGivesThePlacesCentreOrSaysWhichItCouldBe) {
  const Outcome koln = run({"19.2E", "Koln"}, "", true);
  EXPECT_EQ(koln.status, 0) << koln.err;
  EXPECT_NE(koln.out.find("Observer:         K\u00F6ln, DE (50.9333\u00B0N 6.9500\u00B0E, "
                          "GeoNames)\n"),
            std::string::npos)
      << koln.out;
  // The same look as by the place's coordinates, with the place's fields.
  const Outcome json = run({"-f", "json", "19.2E", "Cologne, DE"}, "", true);
  const Outcome by_coordinates = run({"-f", "json", "19.2E", "50.9333,6.95"});
  EXPECT_NE(json.out.find(R"("place":{"name":"Köln","country":"DE","admin1":"07",)"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find(R"("geonames_id":2886242)"), std::string::npos);
  const std::string tail = json.out.substr(json.out.find(",\"time\""));
  EXPECT_EQ(tail, by_coordinates.out.substr(by_coordinates.out.find(",\"time\"")));

  const Outcome ambiguous = run({"28.2E", "Manchester"}, "", true);
  EXPECT_EQ(ambiguous.status, 2);
  EXPECT_NE(ambiguous.err.find("\n  \"Manchester, GB\"  Manchester, GB (region ENG), 395,515 "
                               "inhabitants, 53.4809\u00B0N 2.2374\u00B0W\n"),
            std::string::npos)
      << ambiguous.err;
  EXPECT_EQ(std::count(ambiguous.err.begin(), ambiguous.err.end(), '\n'), 7) << ambiguous.err;
  const Outcome picked = run({"28.2E", "Manchester, GB"}, "", true);
  EXPECT_EQ(picked.status, 0) << picked.err;

  const Outcome none = run({"28.2E", "Manchster"}, "", true);
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("did you mean \"Manchester\""), std::string::npos) << none.err;

  // No gazetteer here (a console without a program folder): said, status 1.
  const Outcome missing = run({"28.2E", "Manchester"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "dishpoint: no gazetteer of places here: set DISHPOINT_PLACES to its file "
            "(places.tsv), or give the site as LAT,LON\n");
  // A look by coordinates never reads it.
  EXPECT_EQ(run({"28.2E", "53.48,-2.24"}).status, 0);

  // A batch's town column, where a row has no coordinates.
  const Outcome batch =
      run({"--batch", "28.2E"}, "id,town,lat,lon\nA,K\u00F6ln,,\nB,,53.48,-2.24\n", true);
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_NE(batch.out.find("\n28.2,50.9333,6.95,0,K\u00F6ln,DE,2886242,"), std::string::npos)
      << batch.out;
  EXPECT_NE(batch.out.find("\n28.2,53.48,-2.24,0,,,,"), std::string::npos) << batch.out;
}

// --jobs on sheets as spreadsheets export them: a ";" sheet with decimal
// commas, quoted cells with line breaks, a place column (found or ambiguous)
// beside coordinates, the SATELLITE operand for every row, and the
// link budget's columns; and a comma sheet whose rows name their satellites.
// Every job count writes the bytes, messages and status of one, whatever
// pieces the input comes in and whether the output fails.
TEST(Sheets, JobsWriteWhatOneJobWrites) {
  const char* const places[] = {"Koln", "Manchester, GB", "Manchester", "Bonn"};
  std::string german = "id;address;lat;lon;city;alt\n";
  std::string english = "sat,longitude,latitude,town,note\n";
  // A row of cells, each as it stands (quotes and all), and its line end.
  const auto row = [](std::string& sheet, char separator,
                      std::initializer_list<std::string_view> cells) {
    for (const std::string_view cell : cells) {
      sheet += cell;
      sheet += separator;
    }
    sheet.back() = '\n';
  };
  for (int i = 0; i < 400; ++i) {
    const std::string n = std::to_string(i);
    const std::string id = "K" + n;
    std::string lat = std::to_string(30 + i % 40);
    lat += ',';
    lat += std::to_string(i % 1000);
    std::string lon = std::to_string(i % 30);
    lon += ',';
    lon += std::to_string(i % 97);
    std::string address = i % 5 == 0 ? "\"Am Markt " : "Weg ";
    address += n;
    address += i % 5 == 0 ? "\nBonn\"" : "";
    std::string height = std::to_string(i % 300);
    height += ",5";
    if (i % 11 == 3) {
      row(german, ';', {id, address, "", "", places[i % 4], ""});
    } else if (i % 29 == 7) {
      lat += 'X';  // a bad latitude
      row(german, ';', {id, address, lat, lon, "", ""});
    } else {
      row(german, ';', {id, address, lat, lon, "", height});
    }
    const std::string_view satellite = i % 2 == 0 ? "19.2E" : "13E";
    const std::string note = i % 7 == 0 ? "\"two\nlines, and \"\"quotes\"\"\"" : "n" + n;
    if (i % 13 == 1) {
      std::string town = "\"";
      town += places[i % 4];
      town += '"';
      row(english, ',', {satellite, "", "", town, note});
    } else {
      std::string east = std::to_string(i % 30);
      east += '.';
      east += n;
      east += 'E';
      std::string north = std::to_string(i % 60);
      north += ".5N";
      row(english, ',', {satellite, east, north, "", note});
    }
  }
  german += "K-open;\"a quote that never ends;50,1;7,1;;\n";
  struct Case {
    const std::string* input;
    std::vector<std::string_view> options;
  };
  const Case cases[] = {
      {&german,
       {"--batch", "28.2E", "--eirp=50", "--frequency=11.778", "--dish=0.6", "--symbol-rate=27.5",
        "--modcod=8psk-2/3", "--rain-rate=30", "--polarisation=horizontal"}},
      {&english, {"--batch", "--lnb=universal", "--frequency=11.778"}},
  };
  for (const Case& c : cases) {
    for (const std::string_view format : {"csv", "json"}) {
      for (const std::size_t chunk : {std::size_t{1} << 20, std::size_t{13}}) {
        for (const int output_failure : {0, EBADF}) {
          const auto sheet = [&](unsigned jobs) {
            FakeConsole console;
            console.input = *c.input;
            console.chunk = chunk;
            console.output_failure = output_failure;
            console.threads = 4;
            std::ifstream file(PLACES_PATH, std::ios::binary);
            std::ostringstream text;
            text << file.rdbuf();
            console.files["places.tsv"] = text.str();
            console.variables["DISHPOINT_PLACES"] = "places.tsv";
            const std::string jobs_option = "--jobs=" + std::to_string(jobs);
            std::vector<std::string_view> args{"-t", "2026-12-24T12:00Z", "-f", format,
                                               jobs_option};
            args.insert(args.end(), c.options.begin(), c.options.end());
            const int status = lookangle::dish::run_dishpoint(console, args);
            return Outcome{status, console.output, console.errors};
          };
          const Outcome one = sheet(1);
          EXPECT_EQ(one.status, 1) << one.err;
          if (output_failure == 0) {
            // The sheet's own convention, a place found, a cell's line break.
            EXPECT_EQ(one.out.find("\"Am Markt 0\nBonn\"") != std::string::npos,
                      c.input == &german && format == "csv")
                << one.out.substr(0, 2000);
            EXPECT_NE(one.err.find("observer place \"Manchester\""), std::string::npos) << one.err;
            EXPECT_NE(one.out.find("2886242"), std::string::npos);
          }
          for (const unsigned jobs : {2U, 0U}) {
            const Outcome many = sheet(jobs);
            const std::string what = std::string(format) + ", pieces of " + std::to_string(chunk) +
                                     ", " + std::to_string(jobs) + " jobs, write failure " +
                                     std::to_string(output_failure);
            EXPECT_EQ(many.status, one.status) << what;
            EXPECT_TRUE(many.out == one.out) << what;
            EXPECT_EQ(many.err, one.err) << what;
          }
        }
      }
    }
  }
}

}  // namespace
