/*
 * Converts text between Windows-1252 bytes and UTF-8 and tests byte strings for pure ASCII or
 * valid UTF-8. Both directions copy runs of ASCII unchanged and treat only the other characters
 * singly, through the one table Obere80, so bytes decoded here encode back to the same bytes.
 * Decoding accepts any input, while encoding fails as a whole at the first malformed sequence or
 * character without a byte. The functions share no state beyond that constant table.
 */
#include "base/cp1252.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace qvt {

namespace {

// Code points of the bytes 80..9F; the five bytes Windows-1252 leaves free keep their own value.
constexpr std::array<char16_t, 32> Obere80{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Stops at three bytes, enough for the table's values and Latin-1; a code point above U+FFFF would
// come out wrong. Example: E4 gives C3 A4.
void HaengeUtf8An(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Code points 80 to 9F are not taken over directly but must stand in the table: U+0081 gives 81,
// U+0080 gives nothing, U+20AC gives 80.
std::optional<unsigned char> ZeichenZuByte(std::uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
    for (std::size_t i = 0; i < Obere80.size(); ++i)
        if (Obere80[i] == cp) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

} // namespace

// ORs all bytes together and tests the high bits once at the end, so it reads the whole text
// without an early exit.
bool NurAscii(std::string_view text) {
    const char* p = text.data();
    std::size_t n = text.size();
    std::uint64_t oder = 0;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        oder |= w;
    }
    // The last one to seven bytes land in the lowest byte of oder, which the mask below covers
    // too.
    for (; n > 0; ++p, --n)
        oder |= static_cast<unsigned char>(*p);
    return (oder & 0x8080808080808080ull) == 0;
}

std::string Cp1252ZuUtf8(std::string_view bytes) {
    if (NurAscii(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        std::size_t j = i;
        // Eight ASCII bytes at a time: a pact has one such character in each month's section.
        for (std::uint64_t w; j + 8 <= n; j += 8) {
            std::memcpy(&w, bytes.data() + j, 8);
            if (w & 0x8080808080808080ull) break;
        }
        // Finds the exact end of the ASCII run within the block that stopped the loop above, or in
        // a tail shorter than eight bytes.
        while (j < n && static_cast<unsigned char>(bytes[j]) < 0x80)
            ++j;
        out.append(bytes.data() + i, j - i);
        if (j == n) break;
        const auto b = static_cast<unsigned char>(bytes[j]);
        HaengeUtf8An(out, b < 0xA0 ? Obere80[b - 0x80] : b);
        i = j + 1;
    }
    return out;
}

// Each character shrinks to one byte or stays one, so utf8.size() bytes suffice. No terminating
// NUL is written, and after a null return ziel may already hold the part converted so far.
char* Utf8ZuCp1252(std::string_view utf8, char* ziel) {
    std::size_t i = 0;
    const std::size_t n = utf8.size();
    // The bounds check comes first, so a sequence cut off at the end of the text is refused
    // without reading past it.
    auto folge = [&](std::size_t k) {
        return k < n && (static_cast<unsigned char>(utf8[k]) & 0xC0) == 0x80;
    };
    while (i < n) {
        std::size_t j = i;
        while (j < n && static_cast<unsigned char>(utf8[j]) < 0x80)
            ++j;
        std::memcpy(ziel, utf8.data() + i, j - i);
        ziel += j - i;
        if (j == n) break;
        i = j;
        const auto b0 = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp;
        // C0 and C1 are left out because they could only begin overlong forms of ASCII.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            if (!folge(i + 1)) return nullptr;
            cp = ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            i += 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            if (!folge(i + 1) || !folge(i + 2)) return nullptr;
            // Example: E2 82 AC gives 2000 + 80 + 2C = 20AC, which the table turns into byte 80.
            cp = ((b0 & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            // Overlong forms and surrogates are not valid UTF-8.
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return nullptr;
            i += 3;
        } else {
            // Stray continuation bytes, invalid lead bytes and four-byte characters, which
            // Windows-1252 cannot hold in any case.
            return nullptr;
        }
        const auto byte = ZeichenZuByte(cp);
        if (!byte) return nullptr;
        *ziel++ = static_cast<char>(*byte);
    }
    return ziel;
}

// Accepts four-byte characters as well, so a true result does not mean that Utf8ZuCp1252 succeeds.
bool IstUtf8(std::string_view text) {
    const std::size_t n = text.size();
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    auto folge = [&](std::size_t k) { return k < n && (byte(k) & 0xC0) == 0x80; };
    for (std::size_t i = 0; i < n;) {
        const unsigned char b0 = byte(i);
        if (b0 < 0x80) {
            ++i;
        } else if (b0 >= 0xC2 && b0 <= 0xDF && folge(i + 1)) {
            i += 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF && folge(i + 1) && folge(i + 2)) {
            // The second byte alone decides: E0 9F would stay below U+0800, and ED A0 starts at
            // U+D800.
            const unsigned b1 = byte(i + 1);
            // No overlong forms, no surrogates.
            if ((b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 >= 0xA0)) return false;
            i += 3;
        } else if (b0 >= 0xF0 && b0 <= 0xF4 && folge(i + 1) && folge(i + 2) && folge(i + 3)) {
            const unsigned b1 = byte(i + 1);
            // Nothing overlong, nothing beyond U+10FFFF.
            if ((b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 >= 0x90)) return false;
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

std::optional<std::string> Utf8ZuCp1252(std::string_view utf8) {
    // Allocates the upper bound and trims it afterwards; empty input yields an empty string, not
    // nullopt.
    std::string out(utf8.size(), '\0');
    char* ende = Utf8ZuCp1252(utf8, out.data());
    if (!ende) return std::nullopt;
    out.resize(static_cast<std::size_t>(ende - out.data()));
    return out;
}

} // namespace qvt
