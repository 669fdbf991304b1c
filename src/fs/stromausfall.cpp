/*
 * Keeps a log of reported file steps and replays it on a model disk made of numbered nodes. The
 * constructor reads the starting image and Vorgang appends steps under a lock; JedesAbbild and
 * Endstand copy the log, build a fresh TPlatte and feed it step by step, so a query leaves the
 * model unchanged and can be repeated. TPlatte holds a made state and a state on disk side by
 * side, and a flush copies the first to the second. A TVariante then says what got through without
 * a flush, and Abbild draws the image from it.
 */
#include "fs/stromausfall.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace qvt {

namespace {

namespace fs = std::filesystem;

// A directory's change: each name it sets to a node, or removes.
using TAenderung = std::vector<std::pair<std::string, std::optional<std::size_t>>>;

struct TKnoten {
    bool ordner = false;
    std::string pfad;                             // as it was made, for a message
    std::string fluechtig, dauerhaft;             // a file's bytes: written, on disk
    std::map<std::string, std::size_t> neu, fest; // a folder's entries: made, on disk
    std::vector<TAenderung> offen;                // a folder's changes since its flush
};

// A folder without an entry here counts as Keine, so a default value stands for the loss of
// everything unflushed; Endstand relies on that.
struct TVariante {
    std::vector<TStromausfall::TOrdnerStand> ordner; // by the folder's place in Ordner()
    bool zerrissen = false;                          // unflushed bytes: half of them, else none
};

[[noreturn]] void NichtZuFolgen(const std::string& was) {
    throw std::logic_error("the power-loss model cannot follow: " + was);
}

// The disk as the steps leave it, step by step.
class TPlatte {
public:
    // The map sorts "a" before "a/b", so Ort finds a folder's node before its contents are added.
    // Entries go into neu and fest alike and leave no open change, as the start counts as wholly
    // on disk.
    explicit TPlatte(const std::map<std::string, std::optional<std::string>>& anfang) {
        knoten_.emplace_back();
        knoten_[0].ordner = true;
        knoten_[0].pfad = ".";
        for (const auto& [pfad, bytes] : anfang) {
            const auto [ordner, name] = Ort(pfad);
            const std::size_t k = knoten_.size();
            knoten_.emplace_back();
            knoten_[k].ordner = !bytes;
            knoten_[k].pfad = pfad;
            if (bytes) knoten_[k].fluechtig = knoten_[k].dauerhaft = *bytes;
            knoten_[ordner].neu[name] = k;
            knoten_[ordner].fest[name] = k;
        }
    }

    // Applies one step to the made state; only the three flush kinds move anything to the disk
    // state, and only they heed ohneWirkung. Paths are resolved against the made state, so steps
    // must come in their recorded order.
    void Schritt(const TStromausfall::TSchritt& s, bool ohneWirkung) {
        switch (s.vorgang) {
        case TVorgang::Geoeffnet: {
            const auto [ordner, name] = Ort(s.name);
            const auto da = knoten_[ordner].neu.find(name);
            if (da != knoten_[ordner].neu.end()) {
                if (knoten_[da->second].ordner) NichtZuFolgen("a folder opened: " + s.name);
                // A known name keeps its node and bytes, and its folder gets no open change. A
                // descriptor number used again simply points to the newer file.
                fds_[s.fd] = da->second;
            } else {
                // The number is taken before the node is added, so it is the new node's index. The
                // new name is an open change of its folder: until that is flushed, even a flushed
                // file can be missing from an image.
                fds_[s.fd] = knoten_.size();
                knoten_.emplace_back();
                Aendere(ordner, {{name, fds_[s.fd]}});
            }
            break;
        }
        case TVorgang::Geschrieben:
            Datei(s.fd).fluechtig += s.mehr;
            break;
        case TVorgang::Geflusht:
            if (!ohneWirkung) Datei(s.fd).dauerhaft = Datei(s.fd).fluechtig;
            break;
        case TVorgang::Umbenannt: {
            const auto [von, alt] = Ort(s.name);
            const auto [nach, neu] = Ort(s.mehr);
            const auto it = knoten_[von].neu.find(alt);
            if (it == knoten_[von].neu.end()) NichtZuFolgen("an unknown file renamed: " + s.name);
            // The node number is copied out because Aendere erases the entry the iterator points
            // to.
            const std::size_t k = it->second;
            if (von == nach) {
                // Within one folder both halves form one change, so no image shows only one of
                // them. The old name goes first: a file renamed to its own name is erased and set
                // again, and stays.
                Aendere(von, {{alt, std::nullopt}, {neu, k}});
            } else {
                // Two folders are flushed apart, so these are two changes: an image may show the
                // file under both names or under neither.
                Aendere(von, {{alt, std::nullopt}});
                Aendere(nach, {{neu, k}});
            }
            break;
        }
        case TVorgang::Entfernt: {
            const auto [ordner, name] = Ort(s.name);
            // Only the name goes; the node stays, because fest may still lead to it and an image
            // can bring the file back.
            if (knoten_[ordner].neu.count(name)) Aendere(ordner, {{name, std::nullopt}});
            break;
        }
        case TVorgang::OrdnerAngelegt: {
            const auto [ordner, name] = Ort(s.name);
            const std::size_t k = knoten_.size();
            knoten_.emplace_back();
            knoten_[k].ordner = true;
            knoten_[k].pfad = s.name;
            Aendere(ordner, {{name, k}});
            break;
        }
        case TVorgang::OrdnerGeflusht:
            // The step names an entry, and the folder holding it is flushed: "a/b" flushes "a",
            // and "b" flushes the book folder.
            if (!ohneWirkung) Geflusht(knoten_[OrdnerVon(s.name)]);
            break;
        case TVorgang::AllesGeflusht:
            if (ohneWirkung) break;
            for (TKnoten& k : knoten_) {
                k.dauerhaft = k.fluechtig;
                Geflusht(k);
            }
            break;
        }
    }

    // The folders, by their nodes, for the variants.
    std::vector<std::size_t> Ordner() const {
        // Nodes are never removed or renumbered, so a folder keeps its place in this list, and a
        // removed folder is still listed.
        std::vector<std::size_t> ordner;
        for (std::size_t i = 0; i < knoten_.size(); ++i)
            if (knoten_[i].ordner) ordner.push_back(i);
        return ordner;
    }

    const std::string& Name(std::size_t k) const { return knoten_[k].pfad; }

    std::map<std::string, std::optional<std::string>> Abbild(const TVariante& v) const {
        std::unordered_map<std::size_t, TStromausfall::TOrdnerStand> stand;
        const std::vector<std::size_t> ordner = Ordner();
        // Places in the variant are turned into node numbers here, so the variant must be built
        // from the same Ordner() list.
        for (std::size_t i = 0; i < ordner.size() && i < v.ordner.size(); ++i)
            stand[ordner[i]] = v.ordner[i];
        std::map<std::string, std::optional<std::string>> bild;
        Fuelle(0, "", stand, v.zerrissen, bild);
        return bild;
    }

private:
    // The folder node and the name of a path below the book folder.
    std::pair<std::size_t, std::string> Ort(const std::string& pfad) const {
        const auto pos = pfad.rfind('/');
        if (pos == std::string::npos) return {0, pfad};
        return {Pfad(pfad.substr(0, pos)), pfad.substr(pos + 1)};
    }

    // The folder a flush of the directory holding name flushes, as TDateisystem finds it.
    std::size_t OrdnerVon(const std::string& name) const {
        const auto pos = name.rfind('/');
        return pos == std::string::npos ? 0 : Pfad(name.substr(0, pos));
    }

    std::size_t Pfad(const std::string& ordner) const {
        // "/x" reaches this as an empty text and "/a/x" as "/a"; both lie outside the book folder.
        if (ordner.empty() || ordner.front() == '/') NichtZuFolgen("a path outside: " + ordner);
        std::size_t k = 0;
        std::istringstream teile(ordner);
        for (std::string teil; std::getline(teile, teil, '/');) {
            if (teil.empty() || teil == ".") continue;
            const auto it = knoten_[k].neu.find(teil);
            if (teil == ".." || it == knoten_[k].neu.end() || !knoten_[it->second].ordner)
                NichtZuFolgen("no such folder: " + ordner);
            k = it->second;
        }
        return k;
    }

    TKnoten& Datei(int fd) {
        const auto it = fds_.find(fd);
        if (it == fds_.end()) NichtZuFolgen("a file not opened: " + std::to_string(fd));
        return knoten_[it->second];
    }

    // The whole change is applied to neu and kept as one unit in offen, newest last, which is what
    // NurNeueste picks out.
    void Aendere(std::size_t ordner, TAenderung aenderung) {
        TKnoten& o = knoten_[ordner];
        for (const auto& [name, ziel] : aenderung) {
            if (ziel)
                o.neu[name] = *ziel;
            else
                o.neu.erase(name);
        }
        o.offen.push_back(std::move(aenderung));
    }

    static void Geflusht(TKnoten& k) {
        k.fest = k.neu;
        k.offen.clear();
    }

    void Fuelle(std::size_t ordner, const std::string& vorn,
                const std::unordered_map<std::size_t, TStromausfall::TOrdnerStand>& stand,
                bool zerrissen, std::map<std::string, std::optional<std::string>>& bild) const {
        const TKnoten& o = knoten_[ordner];
        const auto s = stand.find(ordner);
        const auto wie = s == stand.end() ? TStromausfall::TOrdnerStand::Keine : s->second;
        // Keine and NurNeueste both start from the flushed entries; Alle needs no replay, since
        // neu already holds the outcome.
        std::map<std::string, std::size_t> eintraege =
            wie == TStromausfall::TOrdnerStand::Alle ? o.neu : o.fest;
        // With "a" on disk, then "b" made, then "a" renamed to "c", the newest change alone gives
        // just "c": "b" is lost though it was made earlier.
        if (wie == TStromausfall::TOrdnerStand::NurNeueste && !o.offen.empty()) {
            for (const auto& [name, ziel] : o.offen.back()) {
                if (ziel)
                    eintraege[name] = *ziel;
                else
                    eintraege.erase(name);
            }
        }
        for (const auto& [name, k] : eintraege) {
            const TKnoten& x = knoten_[k];
            const std::string pfad = vorn + name;
            if (x.ordner) {
                bild[pfad] = std::nullopt;
                Fuelle(k, pfad + "/", stand, zerrissen, bild);
                continue;
            }
            const std::string& alt = x.dauerhaft;
            const std::string& neu = x.fluechtig;
            // Appended bytes cut short; bytes that replace others are not written by the seam.
            if (zerrissen && neu.size() > alt.size() + 1 && neu.compare(0, alt.size(), alt) == 0)
                bild[pfad] = neu.substr(0, alt.size() + (neu.size() - alt.size()) / 2);
            else
                bild[pfad] = alt;
        }
    }

    // Node 0 is the book folder. Nodes refer to each other by index, because a growing vector
    // moves them and would break pointers.
    std::vector<TKnoten> knoten_;
    std::unordered_map<int, std::size_t> fds_;
};

std::string StandName(TStromausfall::TOrdnerStand s) {
    switch (s) {
    case TStromausfall::TOrdnerStand::Keine:
        return "keine";
    case TStromausfall::TOrdnerStand::Alle:
        return "alle";
    case TStromausfall::TOrdnerStand::NurNeueste:
        return "nur die neueste";
    }
    return "?";
}

std::string Wie(const TVariante& v, const std::vector<std::string>& ordnerNamen) {
    std::string wie;
    for (std::size_t i = 0; i < v.ordner.size(); ++i)
        wie += "Änderungen in " + ordnerNamen[i] + ": " + StandName(v.ordner[i]) + "; ";
    return wie + (v.zerrissen ? "ungeflushte Bytes zur Hälfte" : "ungeflushte Bytes verloren");
}

// Two independent 64-bit sums of an image: different images that agree in both are not met.
std::pair<std::uint64_t, std::size_t>
Summe(const std::map<std::string, std::optional<std::string>>& bild) {
    std::uint64_t fnv = 1469598103934665603ull;
    std::size_t h = 0;
    auto dazu = [&](std::string_view text) {
        for (unsigned char c : text)
            fnv = (fnv ^ c) * 1099511628211ull;
        // The closing byte marks where a text ends, so "ab", "c" and "a", "bc" do not run together
        // into the same sum.
        fnv = (fnv ^ 0xff) * 1099511628211ull;
        h = h * 1000003u ^ std::hash<std::string_view>{}(text);
    };
    for (const auto& [pfad, bytes] : bild) {
        dazu(pfad);
        // The length is given because the text begins with a zero byte, which would otherwise end
        // it. The mark keeps a folder apart from an empty file.
        dazu(bytes ? std::string_view(*bytes) : std::string_view("\0<Ordner>", 9));
    }
    return {fnv, h};
}

// The standard library has no hash for a pair. Equal hashes do no harm, as the set still compares
// both sums.
struct TPaarSumme {
    std::size_t operator()(const std::pair<std::uint64_t, std::size_t>& p) const {
        return static_cast<std::size_t>(p.first) ^ p.second;
    }
};

} // namespace

TStromausfall::TStromausfall() {
    for (auto it = fs::recursive_directory_iterator("."); it != fs::recursive_directory_iterator();
         ++it) {
        // "/" as in the names the seam reports, on Windows too.
        const std::string pfad = it->path().lexically_relative(".").generic_string();
        // The link itself is looked at, not its target, so a symbolic link is refused below.
        const fs::file_status st = it->symlink_status();
        if (fs::is_directory(st)) {
            anfang_[pfad] = std::nullopt;
        } else if (fs::is_regular_file(st)) {
            std::ifstream ein(it->path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << ein.rdbuf();
            anfang_[pfad] = bytes.str();
        } else {
            NichtZuFolgen("neither a file nor a folder: " + pfad);
        }
    }
}

void TStromausfall::Vorgang(TVorgang v, int fd, std::string_view name, std::string_view mehr) {
    // faden_ is set once at construction, so it can be read before the lock is taken.
    const bool nebenher = std::this_thread::get_id() != faden_;
    std::lock_guard<std::mutex> sperre(m_);
    schritte_.push_back({v, fd, std::string(name), std::string(mehr), nebenher});
}

std::vector<TStromausfall::TSchritt> TStromausfall::Schritte() const {
    std::lock_guard<std::mutex> sperre(m_);
    return schritte_;
}

// Must name the same kinds for which Schritt heeds ohneWirkung, or a left-out flush would still
// take effect.
bool TStromausfall::IstFlush(TVorgang v) {
    return v == TVorgang::Geflusht || v == TVorgang::OrdnerGeflusht || v == TVorgang::AllesGeflusht;
}

std::string TStromausfall::Beschreibung(const std::vector<TSchritt>& schritte, std::size_t i) {
    // Indexed by the value of TVorgang, so the order here must follow that enumeration.
    static const char* const namen[] = {"geöffnet",        "geschrieben",   "geflusht",
                                        "umbenannt",       "entfernt",      "Ordner angelegt",
                                        "Ordner geflusht", "alles geflusht"};
    const TSchritt& s = schritte.at(i);
    std::string text =
        "Schritt " + std::to_string(i + 1) + ": " + namen[static_cast<int>(s.vorgang)];
    if (s.fd >= 0) text += " fd " + std::to_string(s.fd);
    if (!s.name.empty()) text += " " + s.name;
    if (s.vorgang == TVorgang::Umbenannt) text += " -> " + s.mehr;
    if (s.vorgang == TVorgang::Geschrieben)
        text += " (" + std::to_string(s.mehr.size()) + " Bytes)";
    // The file a flush of an open file means.
    for (std::size_t j = i; s.fd >= 0 && s.vorgang != TVorgang::Geoeffnet && j-- > 0;) {
        // Searched backwards from the step before, since a descriptor number may be used again:
        // the latest opening is the one meant.
        if (schritte[j].vorgang == TVorgang::Geoeffnet && schritte[j].fd == s.fd) {
            text += " (" + schritte[j].name + ")";
            break;
        }
    }
    return text;
}

void TStromausfall::JedesAbbild(const std::function<bool(const TAbbild&)>& f,
                                std::optional<std::size_t> ohne) const {
    const std::vector<TSchritt> schritte = Schritte();
    TPlatte platte(anfang_);
    // Kept across all steps, so an image is reported only with the earliest step count and the
    // first variant that gives it.
    std::unordered_set<std::pair<std::uint64_t, std::size_t>, TPaarSumme> gesehen;
    for (std::size_t n = 0;; ++n) {
        // Every folder's changes each way, and the bytes lost or torn.
        const std::vector<std::size_t> ordner = platte.Ordner();
        std::vector<std::string> ordnerNamen;
        for (std::size_t k : ordner)
            ordnerNamen.push_back(platte.Name(k));
        if (ordner.size() > 4) NichtZuFolgen("more than four folders");
        // Two for the bytes times three per folder: 18 with two folders, 162 with the four
        // allowed, at each point of failure.
        std::size_t varianten = 2;
        for (std::size_t i = 0; i < ordner.size(); ++i)
            varianten *= 3;
        for (std::size_t nr = 0; nr < varianten; ++nr) {
            TVariante v;
            // The number is read as digits, lowest first: one of base 2 for the bytes, then one of
            // base 3 per folder. With two folders 11 means torn, then 5 gives NurNeueste for the
            // first and Alle for the second. The cast needs TOrdnerStand to count from 0 in its
            // declared order.
            v.zerrissen = nr % 2;
            for (std::size_t rest = nr / 2, i = 0; i < ordner.size(); ++i, rest /= 3)
                v.ordner.push_back(static_cast<TOrdnerStand>(rest % 3));
            TAbbild bild;
            bild.eintraege = platte.Abbild(v);
            if (!gesehen.insert(Summe(bild.eintraege)).second) continue;
            bild.schritte = n;
            bild.wie = Wie(v, ordnerNamen);
            if (!f(bild)) return;
        }
        // Tested after the images are drawn, so the state after the last step is covered too, and
        // an empty log still gives the starting image.
        if (n == schritte.size()) return;
        // An empty ohne equals no number, and one that names a step other than a flush changes
        // nothing.
        platte.Schritt(schritte[n], ohne == n && IstFlush(schritte[n].vorgang));
    }
}

TStromausfall::TAbbild TStromausfall::Endstand(std::optional<std::size_t> ohne) const {
    const std::vector<TSchritt> schritte = Schritte();
    TPlatte platte(anfang_);
    for (std::size_t n = 0; n < schritte.size(); ++n)
        platte.Schritt(schritte[n], ohne == n && IstFlush(schritte[n].vorgang));
    TAbbild bild;
    bild.eintraege = platte.Abbild({});
    bild.schritte = schritte.size();
    bild.wie = "nichts Ungeflushtes auf der Platte";
    return bild;
}

} // namespace qvt
