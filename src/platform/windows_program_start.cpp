// windows.h before the headers that build on it.
#include <windows.h>
//
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include "platform/program_start.h"

namespace tav::platform {

namespace {

std::string Utf8(const wchar_t* text) {
    const int length = static_cast<int>(::wcslen(text));
    if (length == 0) return {};
    // Lone surrogates, which no UTF-8 can hold, become U+FFFD.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    // argv holds the command line in the system's 8-bit code page, which loses every
    // character outside it: the UTF-16 command line is split by the same rules instead.
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(Utf8(wide[i]));
    ::LocalFree(wide);
    return args;
}

void PrepareStandardStreams() {
    // Text mode would write every "\n" as "\r\n": the output is the program's bytes as on
    // every other system.
    ::_setmode(0, _O_BINARY);
    ::_setmode(1, _O_BINARY);
    ::_setmode(2, _O_BINARY);
}

bool IsTerminal(int fd) {
    return ::_isatty(fd) != 0;
}

}  // namespace tav::platform
