/*
 * Walks a raw deflate stream without producing its data, to learn where the final block starts,
 * how many padding bits follow it and how many bytes come out before it and in all. ScanDeflateEnd
 * takes the blocks in turn: stored ones are jumped over, for the others it fills two Huffman
 * tables and SkipCodes counts the output. All steps share one BitReader, whose Refill must come
 * before the reads that rely on its bits. A block that does not decode ends the scan with false.
 */
#include "replay/deflate_scan.h"

#include <cstring>

namespace {

// Codes up to this length are found with one table lookup; longer ones (rare)
// are walked bit by bit.
constexpr unsigned kFastBits = 11;
// Table entry: symbol << 4 | code length. Length 0 marks bits no code starts
// with; kLongCode, a code longer than kFastBits.
constexpr uint16_t kLongCode = 0xFFFF;

constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
// Only the extra-bit counts are kept: a distance moves the reader but adds nothing to the output
// size, so its base is not needed.
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Little-endian bit reader. Past the end it reads zeros and marks the overrun,
// so a damaged stream stops instead of running on.
class BitReader {
public:
    BitReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}

    // At least 56 bits in the buffer afterwards.
    void Refill() {
        if (at_ + 8 <= n_) {
            uint64_t word;
            std::memcpy(&word, p_ + at_, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            word = __builtin_bswap64(word);
#endif
            // Bits beyond the count are the next bytes' own, so or-ing them in
            // again later changes nothing.
            buf_ |= word << count_;
            // Moves by whole bytes: with count_ 13, (63 - 13) >> 3 loads 6 bytes, and 13 | 56
            // gives 61, which is 13 + 48.
            at_ += (63 - count_) >> 3;
            count_ |= 56;
        } else {
            while (count_ <= 56) {
                buf_ |= uint64_t(at_ < n_ ? p_[at_] : 0) << count_;
                ++at_;
                count_ += 8;
            }
            // at_ runs on past n_ so that Position() stays exact. At most 8 bytes are buffered, so
            // by now zeros from past the end have been consumed.
            if (at_ > n_ + 16) overrun_ = true;
        }
    }
    uint32_t Peek(unsigned n) const { return static_cast<uint32_t>(buf_ & ((uint64_t(1) << n) - 1)); }
    void Drop(unsigned n) {
        buf_ >>= n;
        count_ -= n;
    }
    uint32_t Take(unsigned n) {
        const uint32_t v = Peek(n);
        Drop(n);
        return v;
    }
    uint64_t Position() const { return uint64_t(at_) * 8 - count_; }
    // Loading goes by whole bytes, so count_ % 8 is what remains of the current byte: with 53 bits
    // buffered, 5 are dropped.
    void AlignToByte() { Drop(count_ % 8); }
    // Continues at byte `byte`; false when that is past the end.
    bool SeekByte(uint64_t byte) {
        if (byte > n_) return false;
        at_ = static_cast<size_t>(byte);
        buf_ = 0;
        count_ = 0;
        return true;
    }
    bool Overrun() const { return overrun_ || Position() > uint64_t(n_) * 8; }
    // Cheap enough for every symbol: set once the reader is well past the end.
    bool FarPastEnd() const { return overrun_; }
    unsigned Count() const { return count_; }

private:
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
    uint64_t buf_ = 0;
    unsigned count_ = 0;
    bool overrun_ = false;
};

// One code set, rebuilt for each block that needs it. Build must succeed before Decode, since the
// tables start uninitialised.
class Huffman {
public:
    // Canonical code from code lengths; false for an over-subscribed set.
    bool Build(const uint8_t* lengths, unsigned n) {
        for (uint16_t& c : count_) c = 0;
        for (unsigned s = 0; s < n; ++s) ++count_[lengths[s]];
        count_[0] = 0;
        int left = 1;
        for (unsigned len = 1; len <= 15; ++len) {
            // The codes still free at this length: lengths 1, 1, 1 give 2 - 3 = -1 and are
            // refused. A positive rest is accepted, and its bit patterns decode to -1.
            left = left * 2 - count_[len];
            if (left < 0) return false;
        }
        uint16_t offset[16];
        uint32_t next[16];
        offset[1] = 0;
        next[1] = 0;
        for (unsigned len = 1; len < 15; ++len) {
            offset[len + 1] = static_cast<uint16_t>(offset[len] + count_[len]);
            // Lengths 2, 1, 3, 3 for symbols 0 to 3 give first codes 0, 2 and 6 for lengths 1, 2
            // and 3, hence the codes 10, 0, 110, 111 and symbol_ 1, 0, 2, 3.
            next[len + 1] = (next[len] + count_[len]) << 1;
        }
        for (uint16_t& e : fast_) e = 0;
        for (unsigned s = 0; s < n; ++s) {
            const unsigned len = lengths[s];
            if (!len) continue;
            symbol_[offset[len]++] = static_cast<uint16_t>(s);
            const uint32_t code = next[len]++;
            if (len <= kFastBits) {
                const uint32_t first = Reverse(code, len);
                // The stream holds a code's first bit lowest, so the index is the reversed code,
                // repeated for every value of the bits above it: code 10 becomes 01 and fills 1,
                // 5, 9 and so on.
                for (uint32_t r = first; r < (1u << kFastBits); r += 1u << len)
                    fast_[r] = static_cast<uint16_t>(s << 4 | len);
            } else {
                fast_[Reverse(code >> (len - kFastBits), kFastBits)] = kLongCode;
            }
        }
        return true;
    }

    // The next symbol, or -1 for bits no code stands for. Wants 15 bits in
    // the reader.
    int Decode(BitReader& in) const {
        const uint16_t e = fast_[in.Peek(kFastBits)];
        if (e == kLongCode) return DecodeLong(in);
        const unsigned len = e & 15u;
        if (!len) return -1;
        in.Drop(len);
        return e >> 4;
    }

private:
    static uint32_t Reverse(uint32_t code, unsigned len) {
        uint32_t r = 0;
        for (unsigned i = 0; i < len; ++i) r |= ((code >> i) & 1u) << (len - 1 - i);
        return r;
    }

    int DecodeLong(BitReader& in) const {
        const uint32_t bits = in.Peek(15);
        int code = 0, first = 0, index = 0;
        for (unsigned len = 1; len <= 15; ++len) {
            code |= static_cast<int>((bits >> (len - 1)) & 1u);
            const int count = count_[len];
            // With the codes 0, 10, 110, 111, the bits 1, 1, 0 pass lengths 1 and 2; at length 3
            // code and first are both 6 and index is 2, so symbol_[2] is the answer.
            if (code - count < first) {
                in.Drop(len);
                return symbol_[index + (code - first)];
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }

    uint16_t fast_[1u << kFastBits];
    uint16_t count_[16];
    uint16_t symbol_[288];
};

bool ReadDynamicTables(BitReader& in, Huffman& literals, Huffman& distances) {
    in.Refill();
    const unsigned nLiterals = in.Take(5) + 257;
    const unsigned nDistances = in.Take(5) + 1;
    const unsigned nCodeLengths = in.Take(4) + 4;
    // The 5-bit fields reach 288 and 32, more than the lengths array below has room for.
    if (nLiterals > 286 || nDistances > 30) return false;
    uint8_t codeLengthLengths[19] = {};
    for (unsigned i = 0; i < nCodeLengths; ++i) {
        // Sixteen 3-bit lengths use 48 of the 56 bits a refill guarantees.
        if (i % 16 == 0) in.Refill();
        codeLengthLengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(in.Take(3));
    }
    Huffman codeLengths;
    if (!codeLengths.Build(codeLengthLengths, 19)) return false;

    // Both sets share one array, because a repeat may run from the literal lengths into the
    // distance lengths.
    uint8_t lengths[286 + 30] = {};
    const unsigned total = nLiterals + nDistances;
    for (unsigned i = 0; i < total;) {
        in.Refill();
        const int sym = codeLengths.Decode(in);
        if (sym < 0) return false;
        if (sym < 16) {
            lengths[i++] = static_cast<uint8_t>(sym);
            continue;
        }
        uint8_t value = 0;
        unsigned repeat;
        if (sym == 16) {
            if (i == 0) return false;
            value = lengths[i - 1];
            repeat = 3 + in.Take(2);
        } else if (sym == 17) {
            repeat = 3 + in.Take(3);
        } else {
            repeat = 11 + in.Take(7);
        }
        if (i + repeat > total) return false;
        while (repeat--) lengths[i++] = value;
    }
    if (in.Overrun() || lengths[256] == 0) return false;  // a block needs its end code
    return literals.Build(lengths, nLiterals) && distances.Build(lengths + nLiterals, nDistances);
}

void FixedTables(Huffman& literals, Huffman& distances) {
    uint8_t lengths[288];
    // SkipCodes refuses symbols 286 and 287, but they must be counted here: without them the 9-bit
    // codes would start at 396 instead of 400.
    for (unsigned s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    literals.Build(lengths, 288);
    uint8_t five[32];
    for (uint8_t& l : five) l = 5;
    distances.Build(five, 32);
}

// Walks a compressed block's codes up to its end code, counting the bytes
// they stand for.
bool SkipCodes(BitReader& in, const Huffman& literals, const Huffman& distances, uint64_t& output) {
    for (;;) {
        // A length and distance take at most 48 bits; literals take fewer, so
        // several are walked per refill.
        if (in.Count() < 48) {
            in.Refill();
            // Zeros past the end can decode as literals without end; this stops the walk.
            if (in.FarPastEnd()) return false;
        }
        const int sym = literals.Decode(in);
        if (sym < 256) {
            if (sym < 0) return false;
            ++output;
            continue;
        }
        if (sym == 256) return true;
        if (sym > 285) return false;
        // Symbol 266 has base 13 and one extra bit, so it adds 13 or 14 bytes.
        output += kLengthBase[sym - 257] + in.Take(kLengthExtra[sym - 257]);
        const int dist = distances.Decode(in);
        if (dist < 0 || dist >= 30) return false;
        in.Drop(kDistanceExtra[dist]);
    }
}

}  // namespace

// `raw` must hold the bare stream with nothing after it; `end` is written only on success.
bool ScanDeflateEnd(const uint8_t* raw, size_t size, DeflateEnd& end) {
    BitReader in(raw, size);
    Huffman literals, distances;
    uint64_t output = 0;
    for (;;) {
        in.Refill();
        const uint64_t blockStart = in.Position();
        const uint64_t blockOutput = output;
        const uint32_t header = in.Take(3);
        const bool isFinal = header & 1u;
        switch (header >> 1) {
            case 0: {  // stored
                in.AlignToByte();
                const uint32_t length = in.Take(16);
                // The second field must be the complement of the first. On empty input both read
                // as 0, so the scan fails here.
                if ((in.Take(16) ^ 0xFFFFu) != length) return false;
                if (in.Overrun() || !in.SeekByte(in.Position() / 8 + length)) return false;
                output += length;
                break;
            }
            case 1:
                FixedTables(literals, distances);
                if (!SkipCodes(in, literals, distances, output)) return false;
                break;
            case 2:
                if (!ReadDynamicTables(in, literals, distances) || !SkipCodes(in, literals, distances, output))
                    return false;
                break;
            default:
                return false;
        }
        if (in.Overrun()) return false;
        if (isFinal) {
            const uint64_t bits = in.Position();
            // 21 bits used give (8 - 5) % 8 = 3 padding bits, 3 bytes in all; the outer % 8 turns
            // 8 into 0 on a byte boundary.
            const unsigned padding = static_cast<unsigned>((8 - bits % 8) % 8);
            if ((bits + padding) / 8 != size) return false;
            end.finalBlockBit = blockStart;
            end.paddingBits = padding;
            end.finalBlockOutput = blockOutput;
            end.totalOutput = output;
            return true;
        }
    }
}
