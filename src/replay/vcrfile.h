#pragma once

#include <memory>
#include <string>

#include "replay/file_io.h"
#include "replay/header.h"
#include "replay/timeslice.h"

// One replay in memory.
class cVCRfile {
public:
    std::unique_ptr<cVCRheader> header;
    std::unique_ptr<cTimeSliceList> slices;
    bool compressed = false;

    // Fills an empty replay from a plain, zlib or gzip file and indexes its laps.
    bool Load(const std::string& path);
    // Same, from bytes in memory (the file's raw content).
    bool LoadFromMemory(const uint8_t* data, size_t size, const std::string& nameForMessages);
    // Writes the replay gzip-compressed. The target is replaced only when the
    // whole file was written; on failure it is left as it was.
    bool Save(const std::string& path);

    void SetHeader(std::unique_ptr<cVCRheader> h) { header = std::move(h); }

    // Adds one new slice holding a copy of the event shifted back by offset.
    void AddEventShifted(const cEvent& event, float offset);
    void AddLapEvents(const cLap& lap, float offset);
    void SortSlices();
    // Distributes events over the participants' laps from the lap markers.
    bool IndexLaps();

    // The whole replay as it would be written, uncompressed (header and body).
    std::string Serialize() const;

private:
    bool Inflate(const uint8_t* data, size_t size, const std::string& name, ByteBuffer& body);
    bool LoadBody(ByteBuffer body);
};
