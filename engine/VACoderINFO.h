#pragma once

// The decoder library's media information record, defined once by the library.
#include "codec/VACoderINFO.h"
