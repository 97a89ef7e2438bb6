// One look: its record in the format asked for, its sky chart, or the rotator driven along its
// track.
#include <string>

#include "common/io.h"
#include "common/utf8.h"
#include "dishpoint/out/layout.h"
#include "dishpoint/out/sky_chart.h"
#include "dishpoint/run/run.h"
#include "dishpoint/run/site.h"

namespace lookangle::dish {

namespace {

// A rotator, when asked for, takes the record and nothing else is printed here; next comes a chart
// on standard output, which replaces the record; otherwise the record is printed, after any chart
// file is written.
int run_look(Console& console, Output& output, const Plan& plan, const Satellite& satellite,
             const SiteValue& site) {
  const Inputs& inputs = plan.inputs;
  Record record = compute(satellite, site.site, plan.settings);
  record.place = site.place;
  // The plan is const, so the layout is copied: whether the place and station-keeping parts are on
  // depends on this record, and header and formatted must be given the same parts.
  Layout layout = plan.layout;
  layout.parts.place = site.place.has_value();
  layout.parts.kept = record.station_keeping.has_value();
  if (inputs.rotctld) {
    return run_rotator(console, output, *inputs.rotctld, record);
  }
  if (inputs.svg && *inputs.svg == "-") {
    output.out(sky_chart(record, inputs.title.value_or("")));
    return output.finish(0);
  }
  int status = 0;
  // A chart that cannot be written does not hold back the record: the message is said, the record
  // still goes out, and finish gets status 1.
  if (inputs.svg) {
    if (const int error =
            console.write_file(*inputs.svg, sky_chart(record, inputs.title.value_or("")))) {
      output.message("cannot write " + quoted(*inputs.svg) + ": " + error_text(error));
      status = 1;
    }
  }
  output.out(header(layout));
  output.out(formatted(record, layout));
  return output.finish(status);
}

}  // namespace

int run_look_command(Console& console, Output& output, Plan& plan, Elements& elements) {
  const Inputs& inputs = plan.inputs;
  PlaceBook book(console);
  const SiteValue site = operand_site(console, inputs, book);
  // The satellite is named first on the command line: its error comes first.
  const SatelliteValue satellite =
      inputs.operands.empty()
          ? SatelliteValue{}
          : satellite_named(inputs.operands[0], elements, plan.settings.time, inputs);
  // The site is already resolved, but its error waits: a satellite error of status 2 comes before
  // it, any other satellite error after it.
  if (satellite.status == 2) {
    return usage_error(output, satellite.error);
  }
  if (!site.error.empty()) {
    return site_failure(output, site);
  }
  if (!satellite.satellite) {
    output.message(satellite.error);
    return output.finish(1);
  }
  if (!site.note.empty()) {
    output.message(site.note);
  }
  explain_missing_declination(output, plan.settings);
  return run_look(console, output, plan, *satellite.satellite, site);
}

}  // namespace lookangle::dish
