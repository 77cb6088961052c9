#pragma once

#include <functional>
#include <memory>
#include <string>

#include "replay/file_io.h"
#include "replay/gzip_writer.h"
#include "replay/header.h"
#include "replay/timeslice.h"

// One replay in memory.
class cVCRfile {
public:
    std::unique_ptr<cVCRheader> header;
    std::unique_ptr<cTimeSliceList> slices;
    bool compressed = false;
    // How many bytes of time slices the file held after its header.
    size_t sliceBytes = 0;

    // Fills an empty replay from a plain, zlib or gzip file and indexes its laps.
    // Tells the thread's progress observer (replay/progress.h) how far it is,
    // in steps out of kLoadSteps, and stops, leaving the replay empty and
    // reporting nothing, when the observer asks it to.
    // A file beyond the bounds in read_limits.h, or one there is not enough memory
    // for, is refused with a message naming it; a refused file leaves the
    // replay empty.
    bool Load(const std::string& path);
    // Same, from bytes in memory (the file's raw content).
    bool LoadFromMemory(const uint8_t* data, size_t size, const std::string& nameForMessages);
    // Writes the replay gzip-compressed. The target is replaced only when the
    // whole file was written; on failure it is left as it was. Throws
    // std::bad_alloc when there is no memory to compress it.
    bool Save(const std::string& path);
    // Save in two steps, so several replays can be compressed at once:
    // EncodeForSave sets the compressed mark and builds the file's bytes (it
    // reports nothing and touches only this replay; false when out of memory),
    // SaveEncoded writes them, reporting as Save does (and throwing
    // std::bad_alloc when encoding ran out of memory).
    bool EncodeForSave(GzipBytes& out);
    bool SaveEncoded(const std::string& path, const GzipBytes& bytes, bool encoded);

    void SetHeader(std::unique_ptr<cVCRheader> h) { header = std::move(h); }

    // Adds one new slice holding a copy of the event shifted back by offset,
    // and returns the copy (cTimeSliceList::AddShiftedCopy).
    cEvent AddEventShifted(const cEvent& event, float offset);
    // Adds a copy of each of the lap's events so, the copies carrying the
    // participant slot given; the lap and its replay are left as they are.
    void AddLapEvents(const cLap& lap, float offset, uint8_t slot);
    void SortSlices();
    // Distributes events over the participants' laps from the lap markers.
    // A replay whose laps are already indexed is left as it is.
    bool IndexLaps();

    // The whole replay as it would be written, uncompressed (header and body).
    std::string Serialize() const;

    // The steps weigh as they take time on a long compressed race.
    static constexpr uint64_t kLoadSteps = 1000;
    static constexpr uint64_t kLoadRead = 50;         // the file is in memory
    static constexpr uint64_t kLoadInflated = 800;    // its body is inflated
    static constexpr uint64_t kLoadSlicesRead = 920;  // header, slices and events are read

private:
    bool Continue(uint64_t done);
    template <typename Read>
    bool Guarded(const std::string& name, Read read);
    static bool TooLarge(const std::string& name, const char* why);
    bool Inflate(const uint8_t* data, size_t size, const std::string& name, ByteBuffer& body,
                 ReadyBuffer* ready = nullptr);
    bool LoadBody(ByteBuffer body, const std::string& name);
    // After the slices are read: refuses them when they went beyond the
    // memory bound, else keeps their bytes and indexes the laps (with
    // `index`, when given: the rest of an index made while reading).
    bool FinishBody(BigBytes bytes, bool tooLarge, const std::string& name,
                    const std::function<void()>& index = nullptr);
    // A large gzip file inflated as it is read, its slices read meanwhile on
    // another thread (vcrfile_streamed.cpp). NotTaken: nothing was kept or
    // reported, the ordinary load is to read the file.
    enum class Streamed { Done, Failed, Stopped, NotTaken };
    Streamed LoadStreamed(const std::string& path);
};
