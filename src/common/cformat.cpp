/*
 * Builds printf-style text into a std::string by measuring the output first and then writing it
 * into a buffer of that size, and shortens long texts by dropping their middle at UTF-8 character
 * boundaries.
 */
#include "common/cformat.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace tav {

std::string FormatV(const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    // The copy is measured because vsnprintf uses up a va_list, and `args` is still needed for the
    // real write.
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed < 0) throw std::runtime_error("bad format");
    // The extra byte holds the NUL that vsnprintf always writes.
    std::vector<char> buffer(static_cast<size_t>(needed) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<size_t>(needed));
}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return text;
}

std::string ShortText(std::string_view text, std::size_t limit) {
    constexpr std::string_view kGap = "...";
    if (text.size() <= limit) return std::string(text);
    if (limit <= kGap.size()) return std::string(kGap.substr(0, limit));
    const auto continuation = [&text](std::size_t i) {
        return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    };
    // With a limit of 10 and 20 bytes, head = 3 and tail = 16, so 3 + 3 + 4 = 10 bytes are kept;
    // the boundary steps below only move the cut points inward.
    std::size_t head = (limit - kGap.size()) / 2;
    std::size_t tail = text.size() - (limit - kGap.size() - head);
    while (head > 0 && continuation(head)) --head;
    while (continuation(tail)) ++tail;
    std::string shown(text.substr(0, head));
    shown += kGap;
    shown += text.substr(tail);
    return shown;
}

}  // namespace tav
