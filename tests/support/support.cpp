// The test support library's headers are mostly inline; this file keeps the library non-empty.
#include "support/scripted_operator.h"
