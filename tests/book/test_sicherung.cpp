// The backups' checksum and which automatic backups a folder keeps.
#include "book/sicherung.h"
#include "fs/sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace qvt {
namespace {

// The published test vectors, and lengths at the block boundaries where the padding takes one
// block or two.
TEST(Sha256, GibtDieVeroeffentlichtenPruefsummen) {
    const std::pair<std::string, const char*> faelle[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopq"
         "rlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
    };
    for (const auto& [text, digest] : faelle)
        EXPECT_EQ(Sha256Hex(text), digest) << text.size() << " Bytes";
}

std::string Auto(int jahr, int monat) {
    char name[64];
    std::snprintf(name, sizeof name, "Quorvantel-%04d%02d-%04d%02d01-120000-auto.zip", jahr, monat,
                  jahr, monat);
    return name;
}

// Four years of monthly closings, on-demand backups and other files among them: the newest 24
// and the first of each year stay, everything else automatic goes, nothing else is named.
TEST(Sicherung, BehaeltDieLetzten24AutomatischenUndDieErsteJedesJahres) {
    std::vector<std::string> namen = {"Quorvantel-202001-20200115-090000.zip", "notizen.txt",
                                      "Quorvantel-202306-20230620-090000.zip"};
    for (int jahr = 2020; jahr <= 2023; ++jahr)
        for (int monat = (jahr == 2020 ? 3 : 1); monat <= 12; ++monat)
            namen.push_back(Auto(jahr, monat));
    // Two in one second: the second is numbered, and is the newer.
    namen.push_back("Quorvantel-202312-20231201-120000-2-auto.zip");
    std::reverse(namen.begin(), namen.end()); // the folder's order is no order

    std::vector<std::string> weg = AlteAutoSicherungen(namen);
    std::sort(weg.begin(), weg.end());
    std::vector<std::string> erwartet;
    // 46 + 1 automatic ones: the newest 24 begin with 2022-02, and 2022-01 is its year's first.
    for (int monat = 4; monat <= 12; ++monat)
        erwartet.push_back(Auto(2020, monat));
    for (int monat = 2; monat <= 12; ++monat)
        erwartet.push_back(Auto(2021, monat));
    std::sort(erwartet.begin(), erwartet.end());
    EXPECT_EQ(weg, erwartet);

    // A folder with no more than 24 keeps them all.
    EXPECT_TRUE(AlteAutoSicherungen({Auto(2020, 1), Auto(2020, 2)}).empty());
}

} // namespace
} // namespace qvt
