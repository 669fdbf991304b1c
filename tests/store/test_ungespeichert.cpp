// The byte check of what no save leaves gives the store's load rule's verdict, for every input.
#include "base/ungespeichert.h"
#include "store/ini_inhalt.h"

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace qvt::test {
namespace {

// Holds two ways to one verdict against each other: UngespeichertGrund, which looks at the raw
// bytes, and the loss that TIniInhalt records while loading them. NachDemLaden puts that record
// into the form of the byte check, with line number 0 meaning that nothing is lost. Vergleiche
// compares the two, fed first with chosen cases, then with all short texts over a small alphabet,
// then with random longer ones.
std::optional<std::string> NachDemLaden(std::string_view bytes) {
    const TIniInhalt inhalt = TIniInhalt::AusBytes(bytes);
    const TIniInhalt::TVerlust& v = inhalt.Verlust();
    if (v.zeile == 0) return std::nullopt;
    return "Zeile " + std::to_string(v.zeile) + " " + v.was;
}

std::string Sichtbar(std::string_view bytes) {
    std::string text;
    for (char c : bytes) {
        // Plain char may be signed; without the cast a byte such as E4 would be negative and give
        // a wrong index below. As it is, E4 is shown as \xE4.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            text += c;
        } else {
            static constexpr char Hex[] = "0123456789ABCDEF";
            text += std::string("\\x") + Hex[b >> 4] + Hex[b & 15];
        }
    }
    return text;
}

// A failed ASSERT leaves only this function, so callers that loop must ask HasFatalFailure to
// stop.
void Vergleiche(std::string_view bytes) {
    ASSERT_EQ(UngespeichertGrund(bytes), NachDemLaden(bytes)) << Sichtbar(bytes);
}

TEST(Ungespeichert, WieDieLadeRegelInDenFaellen) {
    using namespace std::string_literals;
    const std::string faelle[] = {
        "",
        "[Kopf]\r\nA=1\r\n",
        "\xEF\xBB\xBF[Kopf]\r\n",
        "\xEF\xBB\xBF",
        "\xEF\xBB",
        "[Kopf]\r\nA=\0\r\n"s,
        "\0"s,
        "\r\n\0"s,
        "a\0"s,
        "\0[Kopf]"s,
        "[Kopf]\0"s,
        "[Kopf]\r\n\r\n\0\r\n"s,
        "[Kopf]\r\r\n\n\0"s,
        "vorn\r\n[Kopf]\r\n",
        "; Kommentar\r\n  \t\r\n[Kopf]\r\n",
        "  [Kopf]  \r\nA=1",
        "[]\r\n",
        "[\r\n]\r\n",
        "[Kopf\r\n",
        "Kopf]\r\n[Kopf]",
        "\x7F[Kopf]\r\n",
        "\xA0[Kopf]\xA0\r\n",      // no blank in Windows-1252 terms: not trimmed
        "[K\xF6pf]\r\n\xE4=1\r\n", // beyond ASCII, as in a partner's name
        "[Kopf\xE4]\r\n",
        "\x81\x8D\x8F\x90\x9D\r\n[Kopf]",
        "\r\r\r[Kopf]",
        "\n\n\na",
        "\r\n\r\nvorn",
        "[A]\r\nvorn\r\n[B]\r\nx\0"s,
        "\x01\x02[Kopf]\x1F\r\n",
        "\x01\r\n\x02\0"s,
    };
    for (const std::string& f : faelle)
        Vergleiche(f);
}

// Every text of up to four bytes from those the rule looks at, and longer ones drawn from them.
TEST(Ungespeichert, WieDieLadeRegelFuerJedeKurzeUndVieleLangeEingaben) {
    // The length is given because the text contains a NUL, at which the constructor would
    // otherwise stop.
    const std::string zeichen("[]; \t\r\n\0a=\xEF\xBB\xBF\xA0\xE4\x01", 17);
    std::string text;
    // Checks the current text, then extends it by one character and calls itself, passed in as a
    // parameter since a lambda has no name for itself. Removing the character afterwards restores
    // the text for the next one.
    auto alle = [&](auto&& selbst, std::size_t laenge) -> void {
        Vergleiche(text);
        if (testing::Test::HasFatalFailure() || laenge == 0) return;
        for (char c : zeichen) {
            text.push_back(c);
            selbst(selbst, laenge - 1);
            text.pop_back();
            if (testing::Test::HasFatalFailure()) return;
        }
    };
    alle(alle, 4);

    std::uint64_t zustand = 0x9E3779B97F4A7C15ull; // fixed, so that a failure repeats
    auto zufall = [&](std::uint64_t n) {
        zustand = zustand * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of such a generator repeat after short periods, so the upper ones are used.
        return (zustand >> 33) % n;
    };
    const std::string_view stuecke[] = {
        "[Kopf]",       "\r\n", "\n", "\r",   "A=1", ";x", " ", "\t", std::string_view("\0", 1),
        "\xEF\xBB\xBF", "[",    "]",  "\xE4", "vorn"};
    for (int i = 0; i < 20000 && !testing::Test::HasFatalFailure(); ++i) {
        text.clear();
        for (std::uint64_t n = zufall(16); n-- > 0;)
            text += stuecke[zufall(std::size(stuecke))];
        Vergleiche(text);
    }
}

} // namespace
} // namespace qvt::test
