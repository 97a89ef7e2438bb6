// The constants live apart from the computation, so that it is carried out
// at run time and not folded away by the compiler.
#include "orbitradius/orbit.h"

namespace lookangle {

const double DAY_SECONDS = 86400.0;
const double GM_TIMES_DAY = 3.443897088e19;
const double FOUR_PI_SQUARED = 39.478417604357496;
const double CUBE_ROOT_EXPONENT = 0.333333;
const double METRES_PER_KM = 1000.0;

}  // namespace lookangle
