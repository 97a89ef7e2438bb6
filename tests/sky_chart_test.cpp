// The sky chart as a customer reads it: a legend of what is drawn and
// nothing else, a mark of its own for each way a satellite is seen, every
// object of --list named or numbered with no label over another, and the
// customer's title on top.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dishpoint/program.h"
#include "fake_console.h"

namespace {

std::string read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A run's standard output, which with --svg=- is the chart.
std::string run(std::vector<std::string_view> args) {
  FakeConsole console;
  console.files["backyard.txt"] = read(HORIZON_FILE);
  console.files["crowded.tle"] = read(CROWDED_ELEMENTS);
  const int status = lookangle::dish::run_dishpoint(console, args);
  EXPECT_EQ(status, 0) << console.errors;
  return console.output;
}

struct Text {
  double x, y;
  std::string anchor, words;
};

// Every <text> of the chart, its XML escapes undone.
std::vector<Text> texts(const std::string& svg) {
  static const std::regex item(
      R"re(<text x="([-0-9.]+)" y="([-0-9.]+)" text-anchor="(\w+)"[^>]*>([^<]*)</text>)re");
  std::vector<Text> found;
  for (std::sregex_iterator it(svg.begin(), svg.end(), item), end; it != end; ++it) {
    std::string words = (*it)[4].str();
    words = std::regex_replace(words, std::regex("&lt;"), "<");
    words = std::regex_replace(words, std::regex("&gt;"), ">");
    words = std::regex_replace(words, std::regex("&amp;"), "&");
    found.push_back({std::stod((*it)[1].str()), std::stod((*it)[2].str()), (*it)[3].str(), words});
  }
  return found;
}

std::set<std::string> words_of(const std::string& svg) {
  std::set<std::string> words;
  for (const Text& t : texts(svg)) {
    words.insert(t.words);
  }
  return words;
}

const std::vector<std::string> kLegendWords{"geostationary arc",
                                            "satellite",
                                            "below the mask",
                                            "blocked by the horizon",
                                            "horizon",
                                            "the Sun",
                                            "track",
                                            "obstacle",
                                            "mask at 10.00°",
                                            "blocked by an obstacle"};

struct LegendCase {
  const char* name;
  std::vector<std::string_view> args;
  std::set<std::string> legend;  // of kLegendWords, exactly these
};

TEST(SkyChartLegend, NamesWhatIsDrawnAndNothingElse) {
  const std::vector<LegendCase> cases{
      {"a satellite in the clear",
       {"-s", "-", "19.2E", "0:7:12W", "51:30N"},
       {"geostationary arc", "satellite"}},
      {"below the horizon: no mark", {"-s", "-", "101W", "10E", "40N"}, {"geostationary arc"}},
      {"below the mask",
       {"-s", "-", "-m", "10", "70W", "0:7:12W", "51:30N"},
       {"geostationary arc", "mask at 10.00°", "below the mask"}},
      {"behind the horizon",
       {"-s", "-", "--horizon=backyard.txt", "40W", "0:7:12W", "51:30N"},
       {"geostationary arc", "horizon", "blocked by the horizon"}},
      {"behind an obstacle",
       {"-s", "-", "--obstacle=10:20", "19.2E", "0:7:12W", "51:30N"},
       {"geostationary arc", "obstacle", "blocked by an obstacle"}},
      {"no arc above the horizon", {"-s", "-", "101W", "75W", "85N"}, {}},
  };
  for (const LegendCase& c : cases) {
    const std::set<std::string> words = words_of(run(c.args));
    std::set<std::string> legend;
    for (const std::string& each : kLegendWords) {
      if (words.contains(each)) {
        legend.insert(each);
      }
    }
    EXPECT_EQ(legend, c.legend) << c.name;
  }
}

TEST(SkyChartMarks, EachWayASatelliteIsSeenHasItsOwn) {
  // A dot in the clear, a ring below the mask, a crossed ring when blocked;
  // the chosen satellite in a black halo.
  const std::string clear = run({"-s", "-", "19.2E", "0:7:12W", "51:30N"});
  const std::string below = run({"-s", "-", "-m", "10", "70W", "0:7:12W", "51:30N"});
  const std::string blocked =
      run({"-s", "-", "--horizon=backyard.txt", "40W", "0:7:12W", "51:30N"});
  const std::regex cross(R"(<line [^>]*stroke="#d62728")");
  const auto crosses = [&cross](const std::string& svg) {
    return std::distance(std::sregex_iterator(svg.begin(), svg.end(), cross),
                         std::sregex_iterator());
  };
  EXPECT_EQ(crosses(clear), 0);
  EXPECT_EQ(crosses(below), 0);
  EXPECT_EQ(crosses(blocked), 4);  // the cross on the plot and in the legend
  EXPECT_NE(clear.find(R"(fill="#d62728")"), std::string::npos);
  EXPECT_EQ(below.find(R"(fill="#d62728")"), std::string::npos);
  for (const std::string* svg : {&clear, &below, &blocked}) {
    EXPECT_NE(svg->find(R"(fill="none" stroke="black")"), std::string::npos);
  }
}

TEST(SkyChartTitle, StandsOnTopAsTypedAndEscaped) {
  const std::string svg =
      run({"-s", "-", "--title=Mr & Mrs O'Brien <No. 12>\x01", "19.2E", "0:7:12W", "51:30N"});
  const std::vector<Text> all = texts(svg);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front().words, "Mr & Mrs O'Brien <No. 12>\\x01");
  EXPECT_EQ(svg.find('\x01'), std::string::npos);  // not a character XML allows
  EXPECT_NE(svg.find("Mr &amp; Mrs O'Brien &lt;No. 12&gt;"), std::string::npos);
  EXPECT_TRUE(all[1].words.starts_with("Sky from "));
  EXPECT_LT(all.front().y, all[1].y);
}

// Labels on the plot: text inside it (the tick labels stand outside).
std::vector<Text> plot_labels(const std::string& svg) {
  std::vector<Text> labels;
  const std::size_t body = svg.find("<g transform");
  for (const Text& t : texts(svg.substr(body))) {
    if (t.anchor == "start" && t.x > 56 && t.x < 580 && t.y > 60 && t.y < 316) {
      labels.push_back(t);
    }
  }
  return labels;
}

TEST(ListChart, EveryObjectIsNamedOrNumberedAndNoLabelCoversAnother) {
  const std::vector<std::string_view> list{"--max-age=none", "-e",      "crowded.tle",
                                           "--list",         "0:7:12W", "51:30N"};
  std::vector<std::string_view> chart_args = list;
  chart_args.insert(chart_args.begin(), {"-s", "-"});
  const std::string svg = run(chart_args);
  // The objects above the horizon, from the text table: name, number,
  // COSPAR id, longitude, latitude, then the elevation.
  std::vector<std::string> above;
  const std::string table = run(list);
  const std::regex row(R"((CROWD[^\n]*?) +980\d\d +\S+ +\S+ +\S+ +(-?\d+\.\d\d) )");
  for (std::sregex_iterator it(table.begin(), table.end(), row), end; it != end; ++it) {
    if (std::stod((*it)[2].str()) >= 0) {
      above.push_back((*it)[1].str());
    }
  }
  ASSERT_GT(above.size(), 40U);

  const std::vector<Text> labels = plot_labels(svg);
  std::set<std::string> on_plot;
  for (const Text& t : labels) {
    on_plot.insert(t.words);
  }
  const std::set<std::string> all = words_of(svg);
  std::size_t numbered = 0;
  for (const std::string& name : above) {
    if (on_plot.contains(name)) {
      continue;
    }
    // Else a key entry "N NAME", and N on the plot.
    const auto entry = std::find_if(all.begin(), all.end(), [&](const std::string& words) {
      const auto blank = words.find(' ');
      return blank != std::string::npos && words.substr(blank + 1) == name &&
             std::all_of(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(blank),
                         [](char c) { return c >= '0' && c <= '9'; });
    });
    ASSERT_NE(entry, all.end()) << name << " is neither named nor in the key";
    EXPECT_TRUE(on_plot.contains(entry->substr(0, entry->find(' ')))) << *entry;
    ++numbered;
  }
  EXPECT_GT(numbered, 0U);  // too many to name them all here
  EXPECT_LT(numbered, above.size());

  // No two labels meet, each taken as wide as DejaVu Sans draws capitals
  // and digits (about 0.65 em of the 12-unit font) and as tall as the font.
  for (std::size_t i = 0; i < labels.size(); ++i) {
    for (std::size_t j = i + 1; j < labels.size(); ++j) {
      const Text& a = labels[i];
      const Text& b = labels[j];
      const double wa = static_cast<double>(a.words.size()) * 0.65 * 12;
      const double wb = static_cast<double>(b.words.size()) * 0.65 * 12;
      const bool meet = a.x < b.x + wb && b.x < a.x + wa && a.y - 9 < b.y + 2 && b.y - 9 < a.y + 2;
      EXPECT_FALSE(meet) << a.words << " and " << b.words;
    }
  }
}

}  // namespace
