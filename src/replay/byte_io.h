#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Bounded little-endian reader over bytes in memory. Every read checks what is
// left; a read past the end reads what there is and fails. Lengths from the
// file are compared with Remaining() before anything is allocated for them.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t Remaining() const { return size_ - pos_; }
    size_t Position() const { return pos_; }
    const uint8_t* Here() const { return data_ + pos_; }
    bool AtEnd() const { return pos_ >= size_; }

    // Copies up to n bytes; returns how many were there.
    size_t ReadUpTo(void* out, size_t n) {
        const size_t k = n < Remaining() ? n : Remaining();
        if (k) std::memcpy(out, data_ + pos_, k);
        pos_ += k;
        return k;
    }
    bool Read(void* out, size_t n) { return ReadUpTo(out, n) == n; }
    bool Skip(size_t n) {
        if (n > Remaining()) { pos_ = size_; return false; }
        pos_ += n;
        return true;
    }
    // A byte past the end reads as 255, as the format's readers always did.
    uint8_t U8Or255() { return AtEnd() ? 0xFF : data_[pos_++]; }
    bool U8(uint8_t& v) { return Read(&v, 1); }
    bool U16(uint16_t& v) { uint8_t b[2]; if (!Read(b, 2)) return false; v = uint16_t(b[0] | b[1] << 8); return true; }
    bool U32(uint32_t& v) {
        uint8_t b[4];
        if (!Read(b, 4)) return false;
        v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    bool F32(float& v) { uint32_t u; if (!U32(u)) return false; std::memcpy(&v, &u, 4); return true; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Little-endian writer into a growing byte string.
class ByteWriter {
public:
    explicit ByteWriter(std::string& out) : out_(out) {}
    void Bytes(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
    void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void U16(uint16_t v) { U8(uint8_t(v)); U8(uint8_t(v >> 8)); }
    void U32(uint32_t v) { uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; Bytes(b, 4); }
    void F32(float v) { uint32_t u; std::memcpy(&u, &v, 4); U32(u); }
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
