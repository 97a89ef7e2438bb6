// The receiver's side: the polarisation tilt that rain sees, derived apart
// from the skew; the LNB's supply, IF and tone; the positioner's GotoX bytes.
#include "sky/receiver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/angle_unit.h"
#include "sky/earth.h"

namespace {

using lookangle::sky::Lnb;
using lookangle::sky::LnbBand;
using lookangle::sky::LnbKind;
using lookangle::sky::Polarisation;
using lookangle::sky::polarisation_tilt;
using lookangle::sky::Vector;

// A zero vector comes back as NaN (infinity times 0), so the cross products handed in here must
// not be of parallel vectors.
Vector unit(const Vector& v) { return (1 / lookangle::sky::norm(v)) * v; }

// The angle between two lines (not directions), degrees in [0, 90].
double line_angle(const Vector& a, const Vector& b) {
  // atan2 of |a × b| and |a · b| keeps its precision near 0 and 90, where acos or asin alone would
  // lose the digits that the 1e-9 tolerance needs. The absolute value makes a and −a the same
  // line: directions 170° apart give 10.
  return std::atan2(lookangle::sky::norm(cross(a, b)), std::fabs(dot(a, b))) / lookangle::kRadian;
}

struct Tilts {
  double horizontal;
  double vertical;
};

// The tilts from the field vectors themselves. The satellite's horizontal
// polarisation lies across its axis, parallel to the Earth's, and across the
// path: along z × l. Its vertical lies across the path in the plane of the
// axis: l × (z × l). The site's horizontal across the path is up × l. The
// tilt is the angle of each field from that line.
Tilts tilts_from_vectors(const lookangle::sky::Observer& observer, double satellite) {
  const Vector sight =
      unit(lookangle::sky::geostationary_position(satellite) - observer.position());
  const Vector axis{0, 0, 1};
  const Vector sent_horizontal = unit(cross(axis, sight));
  const Vector sent_vertical = unit(cross(sight, sent_horizontal));
  // up × sight vanishes with the satellite straight above or below, and unit would then give NaN;
  // the caller has to leave such sites out.
  const Vector site_horizontal = unit(cross(observer.up(), sight));
  // The three lines lie in the plane across the path and the two sent ones are square to each
  // other, so the angles add up to 90: a horizontal tilt of 30 goes with a vertical one of 60.
  return {line_angle(sent_horizontal, site_horizontal), line_angle(sent_vertical, site_horizontal)};
}

// The skew's sites of the geometry's own tests, and a grid over the arc.
TEST(PolarisationTilt, IsTheSkewForHorizontalAndItsComplementForVertical) {
  struct Case {
    double satellite;
    lookangle::sky::Site site;
  };
  std::vector<Case> cases = {
      {-101, {40, -75, 0}},       {-50, {40, -75, 0}},        {138, {-33.87, 151.21, 0}},
      {160, {-33.87, 151.21, 0}}, {75, {1.35, 103.82, 15}},   {75, {-1.35, 103.82, 15}},
      {130, {1.35, 103.82, 15}},  {130, {-1.35, 103.82, 15}}, {-75, {40, -75, 0}},
      {19.2, {51.5, -0.12, 30}},  {28.2, {51.5, -0.12, 30}},  {-30, {64.1, -21.9, 40}},
  };
  // The sites stand at longitude 0, so the offset is itself the satellite's longitude: 11
  // latitudes by 15 offsets, 165 cases.
  for (int latitude = -75; latitude <= 75; latitude += 15) {
    for (int offset = -70; offset <= 70; offset += 10) {
      cases.push_back({static_cast<double>(offset), {static_cast<double>(latitude), 0, 100}});
    }
  }
  for (const auto& c : cases) {
    const lookangle::sky::Observer observer(c.site);
    const auto look = observer.look_at(c.satellite);
    // Straight up or down, as at latitude 0 and offset 0, there is no horizontal across the path
    // to measure from. Satellites below the horizon stay in, as at latitude 75 and offset 70,
    // because the geometry holds there too.
    if (look.vertical != lookangle::sky::Vertical::no) {
      continue;
    }
    const Tilts expected = tilts_from_vectors(observer, c.satellite);
    SCOPED_TRACE(std::to_string(c.site.latitude) + ", " + std::to_string(c.site.longitude) +
                 " to " + std::to_string(c.satellite) + ": skew " + std::to_string(look.skew));
    EXPECT_NEAR(polarisation_tilt(Polarisation::horizontal, look.skew), expected.horizontal, 1e-9);
    EXPECT_NEAR(polarisation_tilt(Polarisation::vertical, look.skew), expected.vertical, 1e-9);
    for (const auto circular :
         {Polarisation::circular, Polarisation::right_hand, Polarisation::left_hand}) {
      EXPECT_EQ(polarisation_tilt(circular, look.skew), 45);
    }
  }
  // On the satellite's meridian the fields arrive as they were sent.
  EXPECT_NEAR(
      polarisation_tilt(Polarisation::horizontal, lookangle::sky::look_at(-75, {40, -75, 0}).skew),
      0, 1e-9);
}

TEST(SupplyVoltage, ThirteenVerticalOrRightEighteenHorizontalOrLeft) {
  using lookangle::sky::supply_volts;
  EXPECT_EQ(supply_volts(Polarisation::vertical), 13);
  EXPECT_EQ(supply_volts(Polarisation::right_hand), 13);
  EXPECT_EQ(supply_volts(Polarisation::horizontal), 18);
  EXPECT_EQ(supply_volts(Polarisation::left_hand), 18);
  // Without a hand, circular selects neither voltage; the result tests false, so a caller has to
  // check it before taking a number from it.
  EXPECT_FALSE(supply_volts(Polarisation::circular));
}

TEST(LnbTuning, IfBandAndToneOfEachKind) {
  // The universal kind picks its own oscillator, 9.75 or 10.6 GHz, from the frequency; the 0 given
  // here does not show in the results.
  const Lnb universal{LnbKind::universal, 0};
  const Lnb single{LnbKind::single, 10.75};
  // This oscillator lies above the signal, so the IF is LO minus frequency and falls as the
  // frequency rises: 5.15 − 4.0 GHz gives 1150 MHz, 5.15 − 4.2 gives 950.
  const Lnb c_band{LnbKind::c_band, lookangle::sky::kCBandLo};
  // The universal rows bracket the switch at 11.7 GHz: 11.699 stays low with an IF of 1949 MHz,
  // 11.7 goes high with the tone and 1100. Others sit on the two ends of the IF range, 950 and
  // 2150 MHz, which are still accepted.
  const struct {
    Lnb lnb;
    double frequency_ghz;
    double lo_ghz;
    double if_mhz;
    LnbBand band;
    bool tone;
    const char* error;  // a part of the error; "" none
  } cases[] = {
      {universal, 10.7, 9.75, 950, LnbBand::low, false, ""},
      {universal, 11.2, 9.75, 1450, LnbBand::low, false, ""},
      {universal, 11.699, 9.75, 1949, LnbBand::low, false, ""},
      {universal, 11.7, 10.6, 1100, LnbBand::high, true, ""},
      {universal, 11.876, 10.6, 1276, LnbBand::high, true, ""},
      {universal, 12.75, 10.6, 2150, LnbBand::high, true, ""},
      {universal, 10.6, 9.75, 850, LnbBand::low, false, "takes 10.7 to 12.75 GHz"},
      {universal, 12.8, 10.6, 2200, LnbBand::high, true, "takes 10.7 to 12.75 GHz"},
      {single, 11.9, 10.75, 1150, LnbBand::single, false, ""},
      {single, 12.9, 10.75, 2150, LnbBand::single, false, ""},
      {single, 11.5, 10.75, 750, LnbBand::single, false, "takes 11.7 to 12.9 GHz"},
      {c_band, 4.0, 5.15, 1150, LnbBand::single, false, ""},
      {c_band, 3.4, 5.15, 1750, LnbBand::single, false, ""},
      {c_band, 4.2, 5.15, 950, LnbBand::single, false, ""},
      {c_band, 3.0, 5.15, 2150, LnbBand::single, false, ""},
      {c_band, 4.5, 5.15, 650, LnbBand::single, false, "takes 3 to 4.2 GHz"},
      {c_band, 11.7, 5.15, -6550, LnbBand::single, false, "an IF of -6550 MHz"},
  };
  for (const auto& c : cases) {
    // The tuning is filled in even when the frequency is out of range, so LO, IF, band and tone
    // are compared for the error rows as well.
    const auto tuning = lookangle::sky::lnb_tuning(c.lnb, c.frequency_ghz);
    SCOPED_TRACE(std::to_string(c.frequency_ghz) + " GHz");
    EXPECT_EQ(tuning.lo_ghz, c.lo_ghz);
    // Exact equality needs a rounded IF: in doubles (11.2 − 9.75) × 1000 falls just short of 1450.
    EXPECT_EQ(tuning.if_mhz, c.if_mhz);
    EXPECT_EQ(tuning.band, c.band);
    EXPECT_EQ(tuning.tone, c.tone);
    if (std::string(c.error).empty()) {
      EXPECT_EQ(tuning.error, "");
    } else {
      EXPECT_NE(tuning.error.find(c.error), std::string::npos) << tuning.error;
      EXPECT_NE(tuning.error.find("950 to 2150 MHz"), std::string::npos) << tuning.error;
    }
  }
  EXPECT_EQ(lookangle::sky::lnb_tuning(universal, 10.6).error,
            "an IF of 850 MHz, outside the receiver's 950 to 2150 MHz: the universal LNB (LO "
            "9.75 GHz) takes 10.7 to 12.75 GHz");
}

TEST(GotoX, BothFormsToTheNearestSixteenth) {
  // Angles times 16, halves going away from zero: 20.03125° is 320.5 and becomes 321, its western
  // twin −321. The signed form carries the count as 16-bit two's complement, −320 being FE C0. The
  // nibble form puts E for east or D for west before a 12-bit magnitude, giving D1 40. A western
  // angle that rounds to 0 takes the E.
  const struct {
    const char* name;
    double angle;
    int sixteenths;
    const char* signed_form;
    const char* nibble_form;
  } cases[] = {
      {"20° east", 20, 320, "E0 31 6E 01 40", "E0 31 6E E1 40"},
      {"20° west", -20, -320, "E0 31 6E FE C0", "E0 31 6E D1 40"},
      {"0°", 0, 0, "E0 31 6E 00 00", "E0 31 6E E0 00"},
      {"a hair west of 0°", -0.01, 0, "E0 31 6E 00 00", "E0 31 6E E0 00"},
      {"just under half a sixteenth", 20.03, 320, "E0 31 6E 01 40", "E0 31 6E E1 40"},
      {"half a sixteenth east", 20.03125, 321, "E0 31 6E 01 41", "E0 31 6E E1 41"},
      {"half a sixteenth west", -20.03125, -321, "E0 31 6E FE BF", "E0 31 6E D1 41"},
      {"across the low byte", 15.97, 256, "E0 31 6E 01 00", "E0 31 6E E1 00"},
      {"a motor's stop east", 80, 1280, "E0 31 6E 05 00", "E0 31 6E E5 00"},
      {"a motor's stop west", -80, -1280, "E0 31 6E FB 00", "E0 31 6E D5 00"},
      {"the largest motor angle", 180, 2880, "E0 31 6E 0B 40", "E0 31 6E EB 40"},
      {"the largest west", -179.99, -2880, "E0 31 6E F4 C0", "E0 31 6E DB 40"},
  };
  for (const auto& c : cases) {
    const auto command = lookangle::sky::goto_x(c.angle);
    EXPECT_EQ(command.sixteenths, c.sixteenths) << c.name;
    EXPECT_EQ(lookangle::sky::diseqc_text(command.signed_form), c.signed_form) << c.name;
    EXPECT_EQ(lookangle::sky::diseqc_text(command.nibble_form), c.nibble_form) << c.name;
  }
}

}  // namespace
