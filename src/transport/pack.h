#pragma once
// Payload encoding shared by every WEFT and VEX payload: integers and floats travel most
// significant byte first, text fields have a fixed width with NUL padding. Packers write into a
// caller's buffer and return the number of bytes written; unpackers return the bytes consumed.
// ByteReader wraps the unpackers with a bounds check and a sticky error for whole records.

#include <cstddef>
#include <cstdint>
#include <cstring>

inline size_t weftPackU8(uint8_t *out, uint8_t v) {
    out[0] = v;
    return 1;
}
inline size_t weftPackU16(uint8_t *out, uint16_t v) {
    out[0] = uint8_t(v >> 8);
    out[1] = uint8_t(v);
    return 2;
}
inline size_t weftPackU32(uint8_t *out, uint32_t v) {
    out[0] = uint8_t(v >> 24);
    out[1] = uint8_t(v >> 16);
    out[2] = uint8_t(v >> 8);
    out[3] = uint8_t(v);
    return 4;
}
inline size_t weftPackU64(uint8_t *out, uint64_t v) {
    weftPackU32(out, uint32_t(v >> 32));
    weftPackU32(out + 4, uint32_t(v));
    return 8;
}
inline size_t weftPackF32(uint8_t *out, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return weftPackU32(out, bits);
}
inline size_t weftPackF64(uint8_t *out, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return weftPackU64(out, bits);
}
/// Writes exactly width bytes: the text, then zeros (no terminator when the text fills the field).
inline size_t weftPackText(uint8_t *out, const char *text, size_t width) {
    size_t n = text ? strnlen(text, width) : 0;
    std::memcpy(out, text, n);
    std::memset(out + n, 0, width - n);
    return width;
}

inline size_t weftUnpackU8(const uint8_t *in, uint8_t *v) {
    *v = in[0];
    return 1;
}
inline size_t weftUnpackU16(const uint8_t *in, uint16_t *v) {
    *v = uint16_t((in[0] << 8) | in[1]);
    return 2;
}
inline size_t weftUnpackU32(const uint8_t *in, uint32_t *v) {
    *v = (uint32_t(in[0]) << 24) | (uint32_t(in[1]) << 16) | (uint32_t(in[2]) << 8) | in[3];
    return 4;
}
inline size_t weftUnpackU64(const uint8_t *in, uint64_t *v) {
    uint32_t hi, lo;
    weftUnpackU32(in, &hi);
    weftUnpackU32(in + 4, &lo);
    *v = (uint64_t(hi) << 32) | lo;
    return 8;
}
inline size_t weftUnpackF32(const uint8_t *in, float *v) {
    uint32_t bits;
    weftUnpackU32(in, &bits);
    std::memcpy(v, &bits, 4);
    return 4;
}
inline size_t weftUnpackF64(const uint8_t *in, double *v) {
    uint64_t bits;
    weftUnpackU64(in, &bits);
    std::memcpy(v, &bits, 8);
    return 8;
}
/// Stores width bytes and a terminator: out must hold width + 1 bytes.
inline size_t weftUnpackText(const uint8_t *in, char *out, size_t width) {
    std::memcpy(out, in, width);
    out[width] = '\0';
    return width;
}

/// Reads big-endian fields from a byte span. A read past the end sets a sticky error; that read
/// and every later one yield zero, so a run of reads is checked once with ok().
class ByteReader {
public:
    ByteReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    uint8_t u8() { return take(1) ? data_[pos_ - 1] : 0; }
    uint16_t u16() { return read<uint16_t>(2, weftUnpackU16); }
    uint32_t u32() { return read<uint32_t>(4, weftUnpackU32); }
    uint64_t u64() { return read<uint64_t>(8, weftUnpackU64); }
    int32_t i32() { return int32_t(u32()); }
    float f32() { return read<float>(4, weftUnpackF32); }
    double f64() { return read<double>(8, weftUnpackF64); }
    /// Copies a text field of width bytes into out (width + 1 bytes), terminated; empty on error.
    void text(char *out, size_t width) {
        if (take(width))
            weftUnpackText(data_ + pos_ - width, out, width);
        else
            out[0] = '\0';
    }
    /// Skips n bytes (a field of declared length); false once past the end.
    bool skip(size_t n) { return take(n); }

    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    size_t remaining() const { return ok_ ? size_ - pos_ : 0; }
    const uint8_t *here() const { return data_ + pos_; }

private:
    bool take(size_t n) {
        if (!ok_ || n > size_ - pos_) {
            ok_ = false;
            return false;
        }
        pos_ += n;
        return true;
    }
    template <class T> T read(size_t n, size_t (*unpack)(const uint8_t *, T *)) {
        T v{};
        if (take(n))
            unpack(data_ + pos_ - n, &v);
        return v;
    }

    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};
