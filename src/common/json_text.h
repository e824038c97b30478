#pragma once
// JSON text for the records the program writes for other programs (piece results, line
// statistics).  The program's texts are 8-bit: product names, station names and file names
// may hold bytes that are not UTF-8.
#include <string>
#include <string_view>

namespace tav {

// The text as a JSON string, quotes included.  Quotes, backslashes and control characters
// are escaped (\" \\ \n \r \t \b \f, the others as \u00XX).  A well-formed UTF-8 sequence is
// kept as it is; every other byte of 0x80 and above is taken as a Latin-1 character and
// written \u00XX, so the output is always valid JSON and a byte that was no UTF-8 can be told
// from one that was.
std::string JsonString(std::string_view text);

}  // namespace tav
