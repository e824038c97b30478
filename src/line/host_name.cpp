/*
 * Returns the system's host name, or "station" when the call fails or gives none.
 */
#include "line/host_name.h"

#include <unistd.h>

#include <climits>

namespace tav::line {

std::string HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "station";
    return name;
}

}  // namespace tav::line
