#include "replay/vcrfile.h"

#include <zlib.h>

#include <cfloat>

#include "replay/byte_io.h"
#include "replay/file_io.h"
#include "replay/report.h"

namespace {

constexpr char kPlainPattern[] = "//[[gMb1.002f (c)????    ]]";
constexpr size_t kSniffSize = 27;

// The first 27 bytes, taken as text up to a zero byte, must match the plain
// signature's start with any four characters after "(c)".
bool LooksPlain(const uint8_t* data, size_t size) {
    size_t n = size < kSniffSize ? size : kSniffSize;
    const void* z = std::memchr(data, 0, n);
    if (z) n = static_cast<size_t>(static_cast<const uint8_t*>(z) - data);
    if (n != kSniffSize) return false;
    for (size_t i = 0; i < kSniffSize; ++i)
        if (kPlainPattern[i] != '?' && kPlainPattern[i] != static_cast<char>(data[i])) return false;
    return true;
}

uint32_t LoadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

size_t ReadSlices(cTimeSliceList& list, const uint8_t* data, size_t size) {
    const uint8_t* p = data;
    const uint8_t* const end = data + size;
    while (end - p >= 6) {
        const uint8_t count = p[4];
        const uint8_t flags = p[5];
        if (flags != 0) ReportMessage("WARNING: Unexpected replay data (1)");
        cTimeSlice& slice = list.AppendSlice(count);
        std::memcpy(&slice.time, p, 4);
        slice.flags = flags;
        slice.eventCount = count;
        p += 6;
        for (uint8_t i = 0; i < count; ++i) {
            cEvent& e = slice.events_[i];
            e.slice = &slice;
            if (end - p >= 5) {
                e.header = LoadU32(p);
                e.timeOffset = p[4];
                p += 5;
            } else {
                // Cut off inside the header word or the extra byte: the bytes
                // that are there, zero for the rest; no byte at all is an event
                // of no participant.
                uint8_t b[4] = {0, 0, 0, 0};
                const size_t have = static_cast<size_t>(end - p);
                if (have) std::memcpy(b, p, have < 4 ? have : 4);
                e.header = have ? LoadU32(b) : 0xFFu;
                e.timeOffset = have > 4 ? p[4] : 0xFF;
                p = end;
            }
            const uint32_t n = e.PayloadSize();
            if (static_cast<size_t>(end - p) >= n) {
                e.payload = const_cast<uint8_t*>(p);
                p += n;
            } else {
                // Payload cut off by the end of the input: keep what is there.
                const size_t have = static_cast<size_t>(end - p);
                e.payload = list.AllocatePayload(n);
                std::memcpy(e.payload, p, have);
                std::memset(e.payload + have, 0, n - have);
                p = end;
            }
        }
    }
    return static_cast<size_t>(p - data);
}

void WriteSlice(ByteWriter& out, const cTimeSlice& slice) {
    out.F32(slice.time);
    out.U8(slice.eventCount);
    out.U8(slice.flags);
    for (const cEvent& e : slice) {
        out.U32(e.header);
        out.U8(e.timeOffset);
        out.Bytes(e.payload, e.PayloadSize());
    }
}

bool cVCRfile::Load(const std::string& path) {
    ByteBuffer raw;
    if (!ReadWholeFile(path, raw)) {
        ReportError(Format("ERROR: unable to open file '%s'", path.c_str()));
        return false;
    }
    compressed = !LooksPlain(raw.data.get(), raw.size);
    if (!compressed) return LoadBody(std::move(raw));
    ByteBuffer body;
    if (!Inflate(raw.data.get(), raw.size, path, body)) return false;
    raw = ByteBuffer();  // the compressed bytes are not needed any more
    return LoadBody(std::move(body));
}

bool cVCRfile::LoadFromMemory(const uint8_t* data, size_t size, const std::string& name) {
    compressed = !LooksPlain(data, size);
    ByteBuffer body;
    if (compressed) {
        if (!Inflate(data, size, name, body)) return false;
    } else {
        body.data = AllocateBig(size);
        if (size) std::memcpy(body.data.get(), data, size);
        body.size = size;
    }
    return LoadBody(std::move(body));
}

bool cVCRfile::Inflate(const uint8_t* data, size_t size, const std::string& name, ByteBuffer& body) {
    const InflateResult r = InflateAuto(data, size, body);
    if (r == InflateResult::NoInflater) {
        ReportError(Format("ERROR: unable to open compressed file '%s'", name.c_str()));
        return false;
    }
    if (r == InflateResult::Damaged && body.size > 0)
        ReportError(Format("ERROR: compressed data in '%s' is damaged; only the part before the damage was read",
                           name.c_str()));
    return true;
}

bool cVCRfile::LoadBody(ByteBuffer body) {
    header = std::make_unique<cVCRheader>();
    ByteReader in(body.data.get(), body.size);
    if (!header->Read(in, compressed)) return false;

    slices = std::make_unique<cTimeSliceList>();
    ReadSlices(*slices, in.Here(), in.Remaining());
    slices->AdoptBuffer(std::move(body.data));
    IndexLaps();
    return true;
}

std::string cVCRfile::Serialize() const {
    std::string out;
    ByteWriter w(out);
    if (header) header->Write(w);
    if (slices)
        for (const cTimeSlice* s : *slices) WriteSlice(w, *s);
    return out;
}

bool cVCRfile::Save(const std::string& path) {
    compressed = true;
    if (header) header->SetCompressedMark(true);

    AtomicFileWriter file(path);
    if (!file.Open()) {
        ReportError(Format("ERROR: unable to open file '%s'", path.c_str()));
        return false;
    }
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        ReportError(Format("ERROR: unable to open file '%s'", path.c_str()));
        return false;
    }
    std::string chunk;
    std::string packed(size_t(1) << 18, '\0');
    bool ok = true;
    // Feeds the serialised bytes in chunks, so a large replay is never held
    // twice in memory.
    auto deflateChunk = [&](int flush) {
        z.next_in = reinterpret_cast<Bytef*>(&chunk[0]);
        z.avail_in = static_cast<uInt>(chunk.size());
        int rc;
        do {
            z.next_out = reinterpret_cast<Bytef*>(&packed[0]);
            z.avail_out = static_cast<uInt>(packed.size());
            rc = deflate(&z, flush);
            if (rc == Z_STREAM_ERROR) { ok = false; return; }
            ok = ok && file.Write(packed.data(), packed.size() - z.avail_out);
        } while (ok && (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END)));
        chunk.clear();
    };
    ByteWriter w(chunk);
    if (header) header->Write(w);
    if (slices) {
        for (const cTimeSlice* s : *slices) {
            WriteSlice(w, *s);
            if (chunk.size() >= (size_t(1) << 20)) deflateChunk(Z_NO_FLUSH);
            if (!ok) break;
        }
    }
    if (ok) deflateChunk(Z_FINISH);
    deflateEnd(&z);
    if (!ok || !file.Commit()) {
        ReportError(Format("ERROR: unable to write file '%s'", path.c_str()));
        return false;
    }
    return true;
}

void cVCRfile::AddEventShifted(const cEvent& event, float offset) {
    if (!slices) slices = std::make_unique<cTimeSliceList>();
    cTimeSlice& slice = slices->AppendSlice(1);
    if (event.slice) slice.InitShifted(*event.slice, offset);
    slices->AddShiftedCopy(slice, event, offset);
}

void cVCRfile::AddLapEvents(const cLap& lap, float offset) {
    if (!slices) slices = std::make_unique<cTimeSliceList>();
    for (const cEvent* e : lap.events) AddEventShifted(*e, offset);
}

void cVCRfile::SortSlices() {
    if (slices) slices->Sort();
}

bool cVCRfile::IndexLaps() {
    if (!header || !slices) return true;
    // Lookups by slot go through a table of the first participant per slot.
    cParticipant* bySlot[256] = {};
    for (auto it = header->participants.rbegin(); it != header->participants.rend(); ++it)
        bySlot[(*it)->slot] = it->get();
    cLap* current[256] = {};
    for (cTimeSlice* slice : *slices) {
        for (cEvent& e : *slice) {
            const uint8_t slot = e.Slot();
            if (slot == 255) continue;
            cParticipant* p = bySlot[slot];
            if (!p) continue;
            cLap*& lap = current[slot];
            if (!lap) lap = &p->CurrentLap();
            lap->AddEvent(&e);
            if (!e.IsLapMarker()) continue;
            const cEvent::LapMarker m = e.DecodeLapMarker();
            switch (m.sector) {
                case 1:
                    lap->lapTime = m.elapsed;
                    lap->lapNumber = m.lapNumber;
                    lap->endTime = m.crossing;
                    lap->sector3 = m.elapsed > 0.0f ? static_cast<float>(double(m.elapsed) - double(lap->sector2) -
                                                                          double(lap->sector1))
                                                    : m.elapsed;
                    lap = &p->AddLap();
                    lap->startTime = m.crossing;
                    break;
                case 2:
                    lap->sector1 = m.elapsed;
                    break;
                case 3:
                    lap->sector2 = m.elapsed > 0.0f ? static_cast<float>(double(m.elapsed) - double(lap->sector1))
                                                    : m.elapsed;
                    break;
                default:
                    break;
            }
        }
    }
    return true;
}
