#pragma once
// A power loss, for the tests: follows what a TDateisystem that flushes (dauerhaft) does to the
// book folder, as its TBeobachter, and tells what a disk could hold had the power failed after any
// of those steps. A file's bytes last only once it is flushed (fsync, fdatasync or syncfs): bytes
// written since are lost, or reach the disk cut short. A directory's changes (files made, renamed,
// removed) last only once that directory is flushed (or syncfs): of those since, none reached the
// disk, all did, or only the newest did. Only what succeeded is followed, as TDateisystem reports
// it; the book folder must hold regular files and folders only.
#include "fs/dateisystem.h"

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qvt {

class TStromausfall final : public TBeobachter {
public:
    // The book folder, the working directory, as it is now: wholly on disk.
    TStromausfall();

    void Vorgang(TVorgang v, int fd, std::string_view name, std::string_view mehr) override;

    struct TSchritt {
        TVorgang vorgang;
        int fd;
        std::string name, mehr;
        bool nebenher; // made by another thread than the one that made the model
    };
    // The steps followed so far, in the order they were reported.
    std::vector<TSchritt> Schritte() const;
    static bool IstFlush(TVorgang v);
    // A step for a message: its number, kind and names.
    static std::string Beschreibung(const std::vector<TSchritt>& schritte, std::size_t i);

    // What of a directory's changes since its last flush reached the disk.
    enum class TOrdnerStand { Keine, Alle, NurNeueste };
    // What a disk holds after a power loss: by path within the book folder, a file's bytes, or
    // nothing for a folder.
    struct TAbbild {
        std::map<std::string, std::optional<std::string>> eintraege;
        std::size_t schritte = 0; // the power failed after the first this many steps
        std::string wie;          // what reached the disk, for a message
    };
    // Every different image a power loss after 0, 1, ... all steps could leave, each once; f
    // returns false to stop. ohne: the step of that number (a flush) taken as not done.
    // Throws std::logic_error for a step the model cannot follow.
    void JedesAbbild(const std::function<bool(const TAbbild&)>& f,
                     std::optional<std::size_t> ohne = std::nullopt) const;
    // The image a power loss right after the last step leaves where nothing unflushed reached
    // the disk.
    TAbbild Endstand(std::optional<std::size_t> ohne = std::nullopt) const;

private:
    mutable std::mutex m_;
    std::thread::id faden_ = std::this_thread::get_id();
    std::map<std::string, std::optional<std::string>> anfang_;
    std::vector<TSchritt> schritte_;
};

} // namespace qvt
