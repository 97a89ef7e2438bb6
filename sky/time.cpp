#include "sky/time.h"
