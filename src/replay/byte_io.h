#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Little-endian loads and stores of file fields: the only place they are
// spelled out. The callers have checked that the bytes are there.
inline uint16_t LoadU16LE(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t LoadU32LE(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline float LoadF32LE(const uint8_t* p) {
    const uint32_t u = LoadU32LE(p);
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}
inline void StoreU32LE(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void StoreF32LE(uint8_t* p, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    StoreU32LE(p, u);
}

// Bounded little-endian reader over bytes in memory, with a sticky failure
// flag: the first read that asks for more than is left fails, the reader goes
// to the end, and every later read fails too and gives zeros. So a record can
// be read field by field and checked once with Ok(). Lengths from the file
// are compared with Remaining() before anything is allocated for them.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Ok() const { return ok_; }
    size_t Remaining() const { return size_ - pos_; }
    size_t Position() const { return pos_; }
    const uint8_t* Here() const { return data_ + pos_; }
    bool AtEnd() const { return pos_ >= size_; }

    // The next n bytes where they are, or nullptr (and failure) when fewer are left.
    const uint8_t* Take(size_t n) {
        if (!ok_ || n > size_ - pos_) {  // pos_ <= size_ always, so this cannot wrap
            Fail();
            return nullptr;
        }
        const uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }
    // Copies up to n bytes and zeros the rest of `out`; returns how many were
    // there. Fewer than n is a failure, but the bytes that were there count.
    size_t ReadUpTo(void* out, size_t n) {
        const size_t k = n < Remaining() ? n : Remaining();
        if (k) std::memcpy(out, data_ + pos_, k);
        if (k < n) {
            std::memset(static_cast<uint8_t*>(out) + k, 0, n - k);
            Fail();
        } else {
            pos_ += k;
        }
        return k;
    }
    bool Read(void* out, size_t n) { return ReadUpTo(out, n) == n; }
    bool Skip(size_t n) { return Take(n) != nullptr; }
    // A byte past the end reads as 255, as the format's readers always did.
    uint8_t U8Or255() {
        const uint8_t* p = Take(1);
        return p ? *p : 0xFF;
    }
    bool U8(uint8_t& v) {
        const uint8_t* p = Take(1);
        v = p ? *p : 0;
        return p != nullptr;
    }
    bool U16(uint16_t& v) {
        const uint8_t* p = Take(2);
        v = p ? LoadU16LE(p) : 0;
        return p != nullptr;
    }
    bool U32(uint32_t& v) {
        const uint8_t* p = Take(4);
        v = p ? LoadU32LE(p) : 0;
        return p != nullptr;
    }
    bool F32(float& v) {
        const uint8_t* p = Take(4);
        v = p ? LoadF32LE(p) : 0.0f;
        return p != nullptr;
    }

private:
    void Fail() {
        ok_ = false;
        pos_ = size_;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Little-endian writer into a growing byte string.
class ByteWriter {
public:
    explicit ByteWriter(std::string& out) : out_(out) {}
    void Bytes(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
    void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void U16(uint16_t v) { U8(uint8_t(v)); U8(uint8_t(v >> 8)); }
    void U32(uint32_t v) { uint8_t b[4]; StoreU32LE(b, v); Bytes(b, 4); }
    void F32(float v) { uint8_t b[4]; StoreF32LE(b, v); Bytes(b, 4); }
    void Zeros(size_t n) { out_.append(n, '\0'); }
    std::string& Buffer() { return out_; }

private:
    std::string& out_;
};

// Text up to its first zero byte.
inline std::string CutAtZero(const uint8_t* p, size_t n) {
    const void* z = std::memchr(p, 0, n);
    return std::string(reinterpret_cast<const char*>(p), z ? static_cast<const uint8_t*>(z) - p : n);
}
