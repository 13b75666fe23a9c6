/*
 * Counts, cuts and filters UTF-8 text by code point, not by byte or by visible character. The
 * methods except Lower share one walker, which passes each code point with its original bytes and
 * stops when the callback returns false. Lower goes through ICU's UTF-16 string instead.
 */
#include "Platform/UnicodeText.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace Platform {

namespace {

// Calls f(codePoint, bytes) for every code point; an ill-formed byte gives a negative code point.
template <typename F> void Each(std::string_view text, F f) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        // Moves i past the sequence just read, at least one byte, so the loop ends on ill-formed
        // text too.
        U8_NEXT(s, i, length, c);
        if (!f(c, text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start))))
            return;
    }
}

} // namespace

size_t UnicodeText::CodePointCount(std::string_view text) {
    size_t n = 0;
    Each(text, [&](UChar32, std::string_view) { return ++n, true; });
    return n;
}

std::string UnicodeText::Prefix(std::string_view text, size_t count) {
    std::string out;
    size_t n = 0;
    Each(text, [&](UChar32, std::string_view bytes) {
        // Stops at the first code point beyond the count, so a sequence is not split; a count past
        // the end gives the whole text.
        if (n++ >= count)
            return false;
        out += bytes;
        return true;
    });
    return out;
}

std::string UnicodeText::CodePointAt(std::string_view text, size_t index) {
    std::string out;
    size_t n = 0;
    Each(text, [&](UChar32, std::string_view bytes) {
        if (n++ == index) {
            out = bytes;
            return false;
        }
        return true;
    });
    // Still empty when the index is past the end.
    return out;
}

std::string UnicodeText::DecimalDigits(std::string_view text) {
    std::string out;
    Each(text, [&](UChar32 c, std::string_view bytes) {
        // Digits of other scripts count too and keep their own bytes; they are not converted to
        // 0-9.
        if (c >= 0 && u_charType(c) == U_DECIMAL_DIGIT_NUMBER)
            out += bytes;
        return true;
    });
    return out;
}

std::string UnicodeText::Lower(std::string_view text) {
    std::string out;
    // Ill-formed bytes become U+FFFD here, and the case rules are those of ICU's default locale.
    // The byte length may change.
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower()
        .toUTF8String(out);
    return out;
}

} // namespace Platform
