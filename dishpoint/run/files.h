#pragma once

// The files a run reads: the element files (or the cache of --update), the
// horizon profile, each read as it comes (standard input for "-"), and the
// satellites of --also looked up in them.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_source.h"
#include "common/console.h"
#include "common/io.h"
#include "dishpoint/model/update.h"
#include "dishpoint/run/elements.h"
#include "dishpoint/run/plan.h"
#include "sky/horizon.h"

namespace lookangle::dish {

// "-" names standard input, as with Unix tools.
bool is_standard_input(const std::string& file);

// The file as messages name it.
std::string shown_file(const std::string& file);

// Opens the file, or standard input for "-", to be read as it comes.
// Returns 0, or the errno of the failure.
int open_named(Console& console, const std::string& file, std::unique_ptr<InputFile>& input);

// The bytes of an open file, for the readers.
ByteSource source_of(InputFile& file);

// Reads a horizon profile into `points`; a file that cannot be read, or with
// any bad line (each named as it is read), is a usage error, returned.
std::string load_horizon(Console& console, ProgramOutput& output, const std::string& file,
                         std::vector<sky::HorizonPoint>& points);

// The cache of --update, when neither the options nor the environment name
// elements: read when a satellite is first looked up. A cache that is not
// there leaves the elements empty.
void defer_cache(Console& console, ProgramOutput& output, Elements& elements);

// The element files of the run: the options', or else the environment's.
std::vector<std::string> element_files(Console& console, const Inputs& inputs);

// The usage error of a file to write that is one of the files read, under
// whatever name: the chart would replace the elements or the horizon.
std::string overwrite_error(Console& console, const Inputs& inputs,
                            const std::vector<std::string>& elements);

// Reads the element files, each as it comes. Each bad entry is reported and
// skipped; a file that cannot be read at all, or of which no entry could be
// used, is a usage error, returned.
std::string load_elements(Console& console, ProgramOutput& output,
                          const std::vector<std::string>& files, Elements& elements);

// The satellites of --also, looked up once for every look; the error, if any.
std::string load_also(const Inputs& inputs, Elements& elements, Plan& plan, int& status);

// The cache of this console's environment, when it has a place.
std::optional<CachePaths> console_cache_paths(Console& console);

}  // namespace lookangle::dish
