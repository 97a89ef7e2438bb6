/*
 * Builds one look's Record from an Observer at the site, which gives both the look and the visible
 * arc.
 */
#include "dishpoint/record.h"

namespace geosync::dish {

Record compute(double satellite, const sky::Site& site, double mask,
               std::optional<double> declination) {
  Record record{};
  record.satellite = satellite;
  record.site = site;
  const sky::Observer observer(site);
  record.look = observer.look_at(satellite);
  // Straight up or down there is no azimuth to correct, so magnetic stays empty.
  if (declination && record.look.vertical == sky::Vertical::no) {
    record.magnetic = sky::magnetic_azimuth(record.look.azimuth, *declination);
  }
  record.mask = mask;
  record.visible = record.look.elevation >= mask;
  record.arc = observer.visible_arc(mask);
  return record;
}

}  // namespace geosync::dish
