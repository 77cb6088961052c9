#include "replay/vcrfile.h"

// The fast way to load a large gzip replay: the file is inflated as it is
// read, in pieces, into a buffer of the size its trailer gives, while another
// thread backs that buffer with memory ahead of the inflate and reads the
// header and the slices behind it. The compressed file is never held whole,
// and reading the slices costs no time of its own. Anything unusual (a stream
// that does not end where the file does, a damaged one, a trailer that lies)
// is left to the ordinary load, which reads the file again.

#ifdef QUORVEL_HAVE_ISAL

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "replay/byte_io.h"
#include "replay/inflate.h"
#include "replay/lap_index.h"
#include "replay/platform.h"
#include "replay/progress.h"
#include "replay/report.h"
#include "replay/slice_codec.h"

namespace {

// Compressed bytes read and inflated per step, and the buffer's pieces
// backed at a time.
constexpr size_t kReadStep = size_t(1) << 18;
constexpr size_t kTouchStep = size_t(4) << 20;
// How far ahead of the inflate the buffer is backed.
constexpr size_t kTouchAhead = size_t(16) << 20;
// Below this inflated size the other thread is not worth its start.
constexpr uint32_t kWorthIt = uint32_t(16) << 20;
// The slices' reader starts once this much is inflated: the header is
// then whole in any real replay (one that is not goes the ordinary way).
constexpr size_t kHeaderRoom = size_t(4) << 20;
// The first bytes, read before anything else is decided.
constexpr size_t kFirstPiece = size_t(8) << 20;

// What the slices' reader reported, for the loading thread to report in
// the same order once the reader is done.
class HeldReports : public Reporter {
public:
    void Message(const std::string& text) override { held.push_back({false, text}); }
    void Error(const std::string& text) override { held.push_back({true, text}); }
    void Replay() const {
        for (const auto& [error, text] : held) error ? ReportError(text) : ReportMessage(text);
    }
    std::vector<std::pair<bool, std::string>> held;
};

// What the inflate and the reader share: how far the buffer is inflated and
// backed, and whether the inflate is over or the reader is to stop.
struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    size_t inflated = 0;
    size_t backed = 0;
    bool done = false;
    bool stop = false;
    bool failed = false;  // the reader ran out of memory
};

// The other thread: backs the buffer ahead of the inflate, and reads the
// header and the slices behind it, and indexes their laps. What the lap index
// reports is held apart: a whole read reports it after all the slices' own.
struct Reader {
    Reader(uint8_t* b, size_t c, Shared& s) : bytes(b), capacity(c), shared(s) {}
    uint8_t* bytes;
    size_t capacity;
    Shared& shared;
    HeldReports reports, indexReports;
    std::unique_ptr<cVCRheader> header;
    std::unique_ptr<LapIndexer> indexer;
    std::unique_ptr<cTimeSliceList> slices;
    SliceReadState state;
    size_t position = 0;  // where the next slice starts
    bool headerRead = false;
    bool gaveUp = false;  // the header is not one this reader takes

    // Out of memory here is thrown again on the loading thread.
    std::exception_ptr failure;

    void Run() {
        try {
            Work();
        } catch (...) {
            failure = std::current_exception();
            std::lock_guard<std::mutex> lock(shared.mutex);
            shared.failed = true;
        }
        shared.changed.notify_all();
    }

    void Work() {
        ScopedReporter held(&reports);
        std::unique_lock<std::mutex> lock(shared.mutex);
        for (;;) {
            if (shared.stop) return;
            const size_t inflated = shared.inflated;
            const bool done = shared.done;
            if (!done && shared.backed < capacity && shared.backed < inflated + kTouchAhead) {
                const size_t from = shared.backed, n = std::min(kTouchStep, capacity - from);
                lock.unlock();
                platform::TouchPages(bytes + from, n);
                lock.lock();
                shared.backed = from + n;
                shared.changed.notify_all();
                continue;
            }
            // Whatever is left when the inflate is over, the loading thread reads.
            if (done) return;
            const bool progressed = !gaveUp && !state.tooLarge && ReadWhatIsWhole(inflated, lock);
            if (!progressed) shared.changed.wait(lock);
        }
    }

    // Reads the header once enough is there, then the slices that are whole;
    // false when there was nothing to read. Called and returns locked.
    bool ReadWhatIsWhole(size_t inflated, std::unique_lock<std::mutex>& lock) {
        if (!headerRead) {
            if (inflated < kHeaderRoom) return false;
            lock.unlock();
            auto h = std::make_unique<cVCRheader>();
            ByteReader in(bytes, inflated);
            const bool ok = h->Read(in, true) && in.Ok() && in.Position() + kMaxSliceBytes < inflated;
            lock.lock();
            if (!ok) {
                // Not a header this reader can take: the ordinary reading does it all.
                gaveUp = true;
                reports.held.clear();
                return false;
            }
            header = std::move(h);
            indexer = std::make_unique<LapIndexer>(*header);
            slices = std::make_unique<cTimeSliceList>();
            position = in.Position();
            state.start = position;
            headerRead = true;
        }
        if (inflated < kMaxSliceBytes || position >= inflated - kMaxSliceBytes) return false;
        lock.unlock();
        ByteReader in(bytes, inflated);
        in.Skip(position);
        ReadSlicesBefore(*slices, in, inflated - kMaxSliceBytes, state);
        if (!state.tooLarge) {
            ScopedReporter held(&indexReports);
            indexer->Feed(*slices, slices->size());
        }
        const bool moved = in.Position() != position;
        position = in.Position();
        lock.lock();
        return moved;
    }
};

}  // namespace

cVCRfile::Streamed cVCRfile::LoadStreamed(const std::string& path) {
    bool notRegular = false;
    FILE* f = platform::OpenRegularForReading(path, notRegular);
    if (!f) return Streamed::NotTaken;
    struct Closer {
        FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    uint64_t fileSize = 0;
    if (!platform::FileSize(f, fileSize) || fileSize <= kFirstPiece || fileSize > kMaxBodyBytes)
        return Streamed::NotTaken;

    // The first piece and the trailer decide: a gzip file whose start shows
    // a replay and whose trailer gives a size a real replay can have.
    std::vector<uint8_t> input(kFirstPiece);
    uint8_t tail[4];
    if (std::fread(input.data(), 1, kFirstPiece, f) != kFirstPiece) return Streamed::NotTaken;
    if (std::fseek(f, -4, SEEK_END) != 0 || std::fread(tail, 1, 4, f) != 4 ||
        std::fseek(f, static_cast<long>(kFirstPiece), SEEK_SET) != 0)
        return Streamed::NotTaken;
    if (input[0] != 0x1F || input[1] != 0x8B) return Streamed::NotTaken;
    uint8_t signature[kSignatureSize];
    const size_t got = InflatePrefix(input.data(), input.size(), signature, sizeof signature);
    if (!SignatureMatches(signature, got, true)) return Streamed::NotTaken;
    const uint32_t isize = LoadU32LE(tail);
    if (isize < kWorthIt || !GzipSizePlausible(fileSize, isize)) return Streamed::NotTaken;

    // Room beyond the trailer's size, so that a stream that goes on is seen.
    const size_t capacity = size_t(isize) + kMaxSliceBytes;
    BigBytes buffer = AllocateBig(capacity);
    Shared shared;
    Reader reader(buffer.get(), capacity, shared);
    std::thread worker;
    try {
        worker = std::thread([&reader] { reader.Run(); });
    } catch (const std::system_error&) {
        return Streamed::NotTaken;
    }
    struct Joiner {
        Shared& shared;
        std::thread& worker;
        void Stop() {
            {
                std::lock_guard<std::mutex> lock(shared.mutex);
                shared.stop = true;
            }
            shared.changed.notify_all();
            if (worker.joinable()) worker.join();
        }
        ~Joiner() { Stop(); }
    } joiner{shared, worker};

    PieceInflater inflater(buffer.get(), capacity);
    PieceInflater::Result result = PieceInflater::Result::More;
    uint64_t read = kFirstPiece;
    size_t have = kFirstPiece;  // bytes in `input` not yet inflated
    size_t at = 0;
    {
        ScopedProgressStage inflating(0, kLoadInflated, kLoadSteps);
        while (result == PieceInflater::Result::More) {
            size_t backed;
            {
                std::unique_lock<std::mutex> lock(shared.mutex);
                shared.changed.wait(lock, [&] {
                    return shared.failed || shared.backed > inflater.Produced() || shared.backed >= capacity;
                });
                backed = shared.backed;
                if (shared.failed) break;
            }
            // In steps of the input, each reported: the progress moves
            // often, and a stop asked for comes soon.
            const size_t offered = std::min(have, kReadStep);
            size_t taken = 0;
            result = inflater.Feed(input.data() + at, offered, backed, taken);
            at += taken;
            have -= taken;
            {
                std::lock_guard<std::mutex> lock(shared.mutex);
                shared.inflated = inflater.Produced();
            }
            shared.changed.notify_all();
            if (!ReportProgress(read - have, fileSize)) return Streamed::Stopped;
            // A member that ends before the offered bytes do, or with bytes of
            // the file still to come, is followed by something: the ordinary way.
            if (result == PieceInflater::Result::Finished && (have > 0 || read < fileSize))
                result = PieceInflater::Result::Trailing;
            if (result != PieceInflater::Result::More) break;
            if (have > 0) continue;  // the rest of this piece, once there is room
            if (read == fileSize) {
                result = PieceInflater::Result::Damaged;  // the file ends inside the stream
                break;
            }
            const size_t want = static_cast<size_t>(std::min<uint64_t>(kReadStep, fileSize - read));
            // The first piece is large, the later ones small: its room goes
            // back once it is inflated.
            if (input.size() > kReadStep) input = std::vector<uint8_t>(kReadStep);
            input.resize(std::max(input.size(), want));
            at = 0;
            have = std::fread(input.data(), 1, want, f);
            read += have;
            if (have != want) return Streamed::NotTaken;  // the file changed: read it again
        }
    }
    if (reader.failure) {
        joiner.Stop();
        std::rethrow_exception(reader.failure);
    }
    if (result == PieceInflater::Result::TooLarge) {
        TooLarge(path, "it inflates to more than 64 times its compressed size or beyond 4 GiB");
        return Streamed::Failed;
    }
    // The member must end where the file does, at the trailer's size.
    if (result != PieceInflater::Result::Finished || read != fileSize || inflater.Produced() != isize)
        return Streamed::NotTaken;
    input = std::vector<uint8_t>();

    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.done = true;
    }
    shared.changed.notify_all();
    worker.join();
    if (reader.failure) std::rethrow_exception(reader.failure);
    const size_t size = inflater.Produced();
    compressed = true;
    if (!reader.headerRead) {
        ByteBuffer body;
        body.data = std::move(buffer);
        body.size = size;
        if (!Continue(kLoadInflated)) return Streamed::Stopped;
        return LoadBody(std::move(body), path) ? Streamed::Done : Streamed::Failed;
    }
    // The rest of the slices, then as the ordinary load goes on. A stop asked
    // for here reports nothing, as the ordinary load would not have yet.
    if (!Continue(kLoadInflated)) return Streamed::Stopped;
    reader.reports.Replay();
    header = std::move(reader.header);
    slices = std::move(reader.slices);
    ByteReader in(buffer.get(), size);
    in.Skip(reader.position);
    ReadSlicesBefore(*slices, in, ~size_t(0), reader.state);
    sliceBytes = size - reader.state.start;
    auto index = [&] {
        reader.indexReports.Replay();
        reader.indexer->Feed(*slices, slices->size());
    };
    return FinishBody(std::move(buffer), reader.state.tooLarge, path, index) ? Streamed::Done : Streamed::Failed;
}

#endif
