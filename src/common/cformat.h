#pragma once
// printf-style formatting for the operator texts, which are specified with C formats
// ("%4d", "0x%.6X", "%-20s").  The format attribute lets the compiler check every call.
#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

namespace tav {

#ifdef __MINGW32__
// MinGW's own printf, as the Windows build uses it, is checked as the C99 one it is.
#define TAV_PRINTF_ATTRIBUTE __attribute__((format(gnu_printf, 1, 2)))
#else
#define TAV_PRINTF_ATTRIBUTE __attribute__((format(printf, 1, 2)))
#endif
std::string Format(const char* format, ...) TAV_PRINTF_ATTRIBUTE;
std::string FormatV(const char* format, va_list args);

// A text from outside (a file name, a line read, an error that names either) as a message
// shows it: at most `limit` bytes, the middle left out ("...") when it is longer, so both the
// folder and the file's own name stay readable.  No UTF-8 character is cut in two.
inline constexpr std::size_t kShortTextLimit = 260;
std::string ShortText(std::string_view text, std::size_t limit = kShortTextLimit);

}  // namespace tav
