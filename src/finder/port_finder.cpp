#include "finder/port_finder.h"
