#include "dishpoint/run/files.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "common/utf8.h"
#include "dishpoint/model/update.h"
#include "readers/element_files.h"
#include "readers/horizon_file.h"

namespace lookangle::dish {

namespace {

using Output = ProgramOutput;

// Standard input as a file: its bytes as they come, to the end of input,
// which under the DOS conventions a Ctrl-Z also marks.
class StandardInputFile final : public InputFile {
 public:
  explicit StandardInputFile(Console& console)
      : console_(console), ctrl_z_ends_input_(console.conventions().ctrl_z_ends_input) {}

  std::ptrdiff_t read(char* buffer, std::size_t capacity) override {
    if (ended_) {
      return 0;
    }
    const std::ptrdiff_t got = console_.read_input(buffer, capacity);
    if (got > 0 && ctrl_z_ends_input_) {
      if (const void* at = std::memchr(buffer, 0x1A, static_cast<std::size_t>(got))) {
        ended_ = true;
        return static_cast<const char*>(at) - buffer;
      }
    }
    return got;
  }

 private:
  Console& console_;
  bool ctrl_z_ends_input_;
  bool ended_ = false;
};

}  // namespace

bool is_standard_input(const std::string& file) { return file == "-"; }

// The file as messages name it.
std::string shown_file(const std::string& file) {
  return is_standard_input(file) ? "standard input" : file;
}

// Opens the file, or standard input for "-", to be read as it comes.
// Returns 0, or the errno of the failure.
int open_named(Console& console, const std::string& file, std::unique_ptr<InputFile>& input) {
  if (!is_standard_input(file)) {
    return console.open_file(file, input);
  }
  input = std::make_unique<StandardInputFile>(console);
  return 0;
}

// The bytes of an open file, for the readers.
ByteSource source_of(InputFile& file) {
  return [&file](char* buffer, std::size_t capacity) { return file.read(buffer, capacity); };
}

// Reads a horizon profile into `points`; a file that cannot be read, or with
// any bad line (each named as it is read), is a usage error, returned.
std::string load_horizon(Console& console, Output& output, const std::string& file,
                         std::vector<sky::HorizonPoint>& points) {
  std::unique_ptr<InputFile> input;
  if (const int error = open_named(console, file, input)) {
    return "cannot read the horizon " + quoted(shown_file(file)) + ": " + error_text(error);
  }
  sky::HorizonFile read =
      sky::read_horizon(source_of(*input), [&](std::size_t line, const std::string& what) {
        output.message(printable(shown_file(file)) + ":" + std::to_string(line) + ": " + what);
      });
  if (read.read_error != 0) {
    return "cannot read the horizon " + quoted(shown_file(file)) + ": " +
           error_text(read.read_error);
  }
  if (!read.refused.empty()) {
    std::string where = "horizon " + quoted(shown_file(file));
    if (read.refused_line > 0) {
      where += ':';
      where += std::to_string(read.refused_line);
    }
    return where + ": " + read.refused;
  }
  if (read.bad_lines > 0) {
    return "horizon " + quoted(shown_file(file)) + ": " + std::to_string(read.bad_lines) +
           (read.bad_lines == 1 ? " bad line" : " bad lines") +
           ": a profile with holes in it is not used";
  }
  points = std::move(read.points);
  return {};
}

// The cache of --update, when neither --elements nor the environment name
// elements: read when a satellite is first looked up. A cache that is not
// there leaves the elements empty.
void defer_cache(Console& console, Output& output, Elements& elements) {
  elements.defer([&console, &output](Elements& into) -> std::string {
    const std::optional<CachePaths> paths = console_cache_paths(console);
    if (!paths) {
      return {};
    }
    std::unique_ptr<InputFile> input;
    if (const int error = console.open_file(paths->elements, input)) {
      return error == ENOENT ? std::string()
                             : "cannot read the cached elements " + quoted(paths->elements) + ": " +
                                   error_text(error) + " (run dishpoint --update)";
    }
    const sky::ElementSummary read =
        sky::read_elements(source_of(*input), paths->elements,
                           {[&into](sky::ElementSet&& set) { into.add(std::move(set)); },
                            [&](sky::ElementDiagnostic&& problem) {
                              output.message(printable(paths->elements) + ":" +
                                             std::to_string(problem.line) + ": " + problem.what);
                            }});
    if (read.read_error != 0) {
      return "cannot read the cached elements " + quoted(paths->elements) + ": " +
             error_text(read.read_error) + " (run dishpoint --update)";
    }
    if (!read.refused.empty()) {
      return "cached elements " + quoted(paths->elements) + ": " + read.refused +
             " (run dishpoint --update)";
    }
    std::optional<FetchRecord> record;
    if (std::string kept; console.read_file(paths->record, kept) == 0) {
      record = parse_record(kept);
    }
    const double now = console.now();
    into.from_cache(record ? std::optional<double>(record->fetched) : std::nullopt,
                    record ? now - record->fetched : 0);
    return {};
  });
}

// The element files of the run: --elements', or else the environment's.
std::vector<std::string> element_files(Console& console, const Inputs& inputs) {
  std::vector<std::string> files = inputs.elements;
  if (files.empty()) {
    const char* fallback = console.environment("DISHPOINT_ELEMENTS");
    if (fallback != nullptr && *fallback != '\0') {
      files.emplace_back(fallback);
    }
  }
  return files;
}

// The usage error of a file to write that is one of the files read, under
// whatever name: the chart would replace the elements or the horizon.
std::string overwrite_error(Console& console, const Inputs& inputs,
                            const std::vector<std::string>& elements) {
  if (!inputs.svg || *inputs.svg == "-") {
    return {};
  }
  const auto refusal = [&](std::string_view what, const std::string& file) {
    return "--svg " + quoted(*inputs.svg) + " is " + std::string(what) + " " + quoted(file) +
           ": the chart would replace it; give --svg another file";
  };
  for (const std::string& file : elements) {
    if (console.same_file(*inputs.svg, file)) {
      return refusal("the element file", file);
    }
  }
  if (inputs.horizon && console.same_file(*inputs.svg, *inputs.horizon)) {
    return refusal("the horizon profile", *inputs.horizon);
  }
  // The cache, read when no file is named, and its record: a chart over
  // either leaves every later look without elements.
  if (const std::optional<CachePaths> cache = console_cache_paths(console)) {
    for (const std::string* file : {&cache->elements, &cache->record}) {
      if (console.same_file(*inputs.svg, *file)) {
        return refusal(file == &cache->elements ? "the cached elements" : "the cache's record",
                       *file);
      }
    }
  }
  return {};
}

// Reads the element files, each as it comes. Each bad entry is reported and
// skipped; a file that cannot be read at all, or of which no entry could be
// used, is a usage error, returned.
std::string load_elements(Console& console, Output& output, const std::vector<std::string>& files,
                          Elements& elements) {
  if (files.empty()) {
    defer_cache(console, output, elements);
    return {};
  }
  for (const std::string& file : files) {
    std::unique_ptr<InputFile> input;
    if (const int error = open_named(console, file, input)) {
      return "cannot read elements " + quoted(shown_file(file)) + ": " + error_text(error);
    }
    const sky::ElementSummary read =
        sky::read_elements(source_of(*input), shown_file(file),
                           {[&](sky::ElementSet&& set) { elements.add(std::move(set)); },
                            [&](sky::ElementDiagnostic&& problem) {
                              output.message(printable(shown_file(file)) + ":" +
                                             std::to_string(problem.line) + ": " + problem.what);
                            }});
    if (read.read_error != 0) {
      return "cannot read elements " + quoted(shown_file(file)) + ": " +
             error_text(read.read_error);
    }
    if (!read.refused.empty()) {
      return "elements " + quoted(shown_file(file)) + ": " + read.refused;
    }
    if (read.sets == 0) {
      return "elements " + quoted(shown_file(file)) + ": " +
             (read.problems == 1
                  ? std::string("its one entry could not be used")
                  : "none of its " + std::to_string(read.problems) + " entries could be used");
    }
  }
  return {};
}

// The satellites of --also, looked up once for every look; the error, if any.
std::string load_also(const Inputs& inputs, Elements& elements, Plan& plan, int& status) {
  for (const std::string& text : inputs.also) {
    const SatelliteValue satellite = satellite_named(text, elements, plan.settings.time, inputs);
    if (!satellite.satellite) {
      status = satellite.status == 2 ? 2 : 1;
      return "--also " + quoted(text) + ": " + satellite.error;
    }
    plan.settings.also.push_back(*satellite.satellite);
  }
  return {};
}

std::optional<CachePaths> console_cache_paths(Console& console) {
#ifdef _WIN32
  constexpr bool kWindows = true;
#else
  constexpr bool kWindows = false;
#endif
  return cache_paths(console.environment("XDG_CACHE_HOME"), console.environment("HOME"),
                     kWindows ? console.environment("LOCALAPPDATA") : nullptr, kWindows);
}

}  // namespace lookangle::dish
