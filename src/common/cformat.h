#pragma once
// printf-style formatting for the operator texts, which are specified with C formats
// ("%4d", "0x%.6X", "%-20s").  The format attribute lets the compiler check every call.
#include <cstdarg>
#include <string>

namespace tav {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args);

}  // namespace tav
