#include "replay/vcrfile.h"

// Reads and writes the replay format described in docs/replay-format.md.

#include <cfloat>
#include <new>

#include "replay/atomic_file_writer.h"
#include "replay/byte_io.h"
#include "replay/file_read.h"
#include "replay/gzip_writer.h"
#include "replay/inflate.h"
#include "replay/lap_index.h"
#include "replay/progress.h"
#include "replay/report.h"
#include "replay/slice_codec.h"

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

}  // namespace

bool cVCRfile::Load(const std::string& path) {
    return Guarded(path, [&] {
#ifdef QUORVEL_HAVE_ISAL
        switch (LoadStreamed(path)) {
            case Streamed::Done:
                return true;
            case Streamed::Failed:
            case Streamed::Stopped:
                return false;
            case Streamed::NotTaken:
                break;
        }
#endif
        ByteBuffer raw;
        ReadResult read;
        // The inflate's output is made ready on another core while the rest
        // of a large gzip file is read, once its start shows a replay.
        // A large file whose first piece shows no replay is not read further:
        // its first bytes are all the refusal needs.
        std::unique_ptr<ReadyBuffer> ready;
        auto prepare = [&ready](const ReadStart& start) {
            if (LooksPlain(start.head, start.headSize)) return true;
            uint8_t signature[kSignatureSize];
            const size_t got = InflatePrefix(start.head, start.headSize, signature, sizeof signature);
            if (!SignatureMatches(signature, got, true)) return false;
            ready = PrepareGzipOutput(start);
            return true;
        };
        {
            ScopedProgressStage reading(0, kLoadRead, kLoadSteps);
            read = ReadWholeFile(path, raw, prepare);
        }
        switch (read) {
            case ReadResult::Read:
            case ReadResult::Refused:  // the first piece tells why, as for a small file
                break;
            case ReadResult::Stopped:  // asked to stop: nothing was read, nothing to report
                return false;
            case ReadResult::CannotOpen:
                ReportError(Format("ERROR: unable to open file '%s'", ShownInMessage(path).c_str()));
                return false;
            case ReadResult::TooLarge:
                return TooLarge(path, "a replay may hold at most 4 GiB");
        }
        compressed = !LooksPlain(raw.data.get(), raw.size);
        if (!compressed) return LoadBody(std::move(raw), path);
        ByteBuffer body;
        {
            ScopedProgressStage inflating(kLoadRead, kLoadInflated, kLoadSteps);
            if (!Inflate(raw.data.get(), raw.size, path, body, ready.get())) return false;
        }
        ready.reset();
        raw = ByteBuffer();  // the compressed bytes are not needed any more
        if (!Continue(kLoadInflated)) return false;
        return LoadBody(std::move(body), path);
    });
}

bool cVCRfile::LoadFromMemory(const uint8_t* data, size_t size, const std::string& name) {
    return Guarded(name, [&] {
        compressed = !LooksPlain(data, size);
        ByteBuffer body;
        if (compressed) {
            {
                ScopedProgressStage inflating(0, kLoadInflated, kLoadSteps);
                if (!Inflate(data, size, name, body)) return false;
            }
            if (!Continue(kLoadInflated)) return false;
        } else {
            if (size > kMaxBodyBytes) return TooLarge(name, "a replay may hold at most 4 GiB");
            body.data = AllocateBig(size);
            if (size) std::memcpy(body.data.get(), data, size);
            body.size = size;
        }
        return LoadBody(std::move(body), name);
    });
}

template <typename Read>
bool cVCRfile::Guarded(const std::string& name, Read read) {
    // Repeated warnings of one file are shown a few times, then summed up.
    ScopedReportLimit limit;
    try {
        if (read()) return true;
    } catch (const std::bad_alloc&) {
        // Nothing half-read stays behind.
        slices.reset();
        header.reset();
        ReportError(Format("Not enough memory to read '%s'", ShownInMessage(name).c_str()));
    }
    return false;
}

bool cVCRfile::Continue(uint64_t done) {
    if (ReportProgress(done, kLoadSteps)) return true;
    slices.reset();
    header.reset();
    return false;
}

bool cVCRfile::TooLarge(const std::string& name, const char* why) {
    ReportError(Format("ERROR: '%s' is too large to read: %s", ShownInMessage(name).c_str(), why));
    return false;
}

bool cVCRfile::Inflate(const uint8_t* data, size_t size, const std::string& name, ByteBuffer& body,
                       ReadyBuffer* ready) {
    // A stream that does not start with the signature is refused before
    // anything more of it is inflated; header Read gives the message.
    uint8_t start[kSignatureSize];
    const size_t got = InflatePrefix(data, size, start, sizeof start);
    if (!SignatureMatches(start, got, true)) {
        header = std::make_unique<cVCRheader>();
        ByteReader in(start, got);
        header->Read(in, true);
        return false;
    }
    const InflateResult r = InflateAuto(data, size, body, ready);
    if (r == InflateResult::Stopped) return false;  // nothing to report
    if (r == InflateResult::NoInflater) {
        ReportError(Format("ERROR: unable to open compressed file '%s'", ShownInMessage(name).c_str()));
        return false;
    }
    if (r == InflateResult::TooLarge)
        return TooLarge(name, "it inflates to more than 64 times its compressed size or beyond 4 GiB");
    if (r == InflateResult::Damaged && body.size > 0)
        ReportError(Format("ERROR: compressed data in '%s' is damaged; only the part before the damage was read",
                           ShownInMessage(name).c_str()));
    return true;
}

bool cVCRfile::LoadBody(ByteBuffer body, const std::string& name) {
    header = std::make_unique<cVCRheader>();
    ByteReader in(body.data.get(), body.size);
    if (!header->Read(in, compressed)) return false;

    slices = std::make_unique<cTimeSliceList>();
    sliceBytes = in.Remaining();
    bool tooLarge = false;
    ReadSlices(*slices, in, &tooLarge);
    return FinishBody(std::move(body.data), tooLarge, name);
}

bool cVCRfile::FinishBody(BigBytes bytes, bool tooLarge, const std::string& name,
                          const std::function<void()>& index) {
    if (tooLarge) {
        slices.reset();
        header.reset();
        return TooLarge(name, "its slices and events would take more than 4 times its size in memory");
    }
    slices->AdoptBuffer(std::move(bytes));
    if (!Continue(kLoadSlicesRead)) return false;
    if (index)
        index();
    else
        IndexLaps();
    ReportProgress(kLoadSteps, kLoadSteps);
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

bool cVCRfile::EncodeForSave(GzipBytes& out) {
    compressed = true;
    if (header) header->SetCompressedMark(true);
    try {
        // The whole file in one buffer: the compressor works on all of it at once.
        std::string head;
        ByteWriter w(head);
        if (header) header->Write(w);
        size_t total = head.size();
        if (slices)
            for (const cTimeSlice* s : *slices) total += EncodedSliceSize(*s);
        BigBytes plain = AllocateBig(total);
        // Written while the pieces already written are compressed.
        auto encode = [&](const std::function<void(size_t)>& publish) {
            constexpr size_t kPublishStep = size_t(1) << 20;
            uint8_t* const start = plain.get();
            uint8_t* p = start;
            std::memcpy(p, head.data(), head.size());
            p += head.size();
            size_t nextPublish = kPublishStep;
            if (slices)
                for (const cTimeSlice* s : *slices) {
                    p = EncodeSlice(p, *s);
                    if (size_t(p - start) >= nextPublish) {
                        publish(size_t(p - start));
                        nextPublish = size_t(p - start) + kPublishStep;
                    }
                }
            publish(total);
        };
        return CompressGzip(plain.get(), total, out, encode);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool cVCRfile::SaveEncoded(const std::string& path, const GzipBytes& bytes, bool encoded) {
    // Not a byte could be compressed: memory ran out, which ends the work.
    if (!encoded) throw std::bad_alloc();
    AtomicFileWriter file(path);
    const AtomicFileWriter::OpenResult opened = file.Open();
    if (opened != AtomicFileWriter::OpenResult::Opened) {
        ReportError(OpenFailureText(opened, ShownInMessage(path)));
        return false;
    }
    bool written = true;
    // In pieces, telling the thread's progress observer how far it is.
    constexpr size_t kStep = size_t(8) << 20;
    for (size_t at = 0; written && at < bytes.size; at += kStep) {
        written = file.Write(bytes.data.get() + at, std::min(kStep, bytes.size - at));
        ReportProgress(std::min(at + kStep, bytes.size), bytes.size);
    }
    if (!written || !file.Commit()) {
        ReportError(WriteFailureText(file.Error(), ShownInMessage(path)));
        return false;
    }
    return true;
}

bool cVCRfile::Save(const std::string& path) {
    // Progress: compressing takes most of the time, writing the rest.
    GzipBytes bytes;
    bool encoded;
    {
        ScopedProgressStage compressing(0, 90, 100);
        encoded = EncodeForSave(bytes);
    }
    ScopedProgressStage writing(90, 100, 100);
    return SaveEncoded(path, bytes, encoded);
}

cEvent cVCRfile::AddEventShifted(const cEvent& event, float offset) {
    if (!slices) slices = std::make_unique<cTimeSliceList>();
    cTimeSlice& slice = slices->AppendSlice(1);
    if (event.slice) slice.InitShifted(*event.slice, offset);
    return slices->AddShiftedCopy(slice, event, offset);
}

void cVCRfile::AddLapEvents(const cLap& lap, float offset, uint8_t slot) {
    if (!slices) slices = std::make_unique<cTimeSliceList>();
    // The events lie far apart in their replay: each is fetched from memory
    // a few events ahead of its copy.
    constexpr int kAhead = 8;
    auto ahead = lap.events.begin();
    for (int i = 0; i < kAhead && ahead != lap.events.end(); ++i, ++ahead) (*ahead).Prefetch();
    for (const cEvent e : lap.events) {
        if (ahead != lap.events.end()) {
            (*ahead).Prefetch();
            ++ahead;
        }
        AddEventShifted(e, offset).SetSlot(slot);
    }
}

void cVCRfile::SortSlices() {
    if (slices) slices->Sort();
}

bool cVCRfile::IndexLaps() {
    if (header && slices) ::IndexLaps(*header, *slices);
    return true;
}
