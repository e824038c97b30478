#pragma once
// The name of this computer, as a station's default name in the line database.
#include <string>

namespace tav::line {

// "station" when the system gives no name.
std::string HostName();

}  // namespace tav::line
