#pragma once
// Bounded reading from a file image and sequential writing of a new one.

#include <QByteArray>
#include <bit>
#include <cstdint>
#include <cstring>

namespace ruvo {

static_assert(std::endian::native == std::endian::little, "records are stored little-endian as they are in memory");

// A view of a file image; every read is checked against its end by the caller through Remaining().
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::int64_t size) : data_(data), size_(size) {}
    std::int64_t Size() const { return size_; }
    std::int64_t Position() const { return pos_; }
    std::int64_t Remaining() const { return size_ - pos_; }
    void Seek(std::int64_t pos) { pos_ = pos; }
    const std::uint8_t* Here() const { return data_ + pos_; }
    const std::uint8_t* At(std::int64_t pos) const { return data_ + pos; }
    void Skip(std::int64_t n) { pos_ += n; }

private:
    const std::uint8_t* data_;
    std::int64_t size_;
    std::int64_t pos_ = 0;
};

// Where a table file image is written; keeps the absolute position of the next byte.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    void Write(const void* data, std::int64_t n) {
        WriteBytes(data, n);
        pos_ += n;
    }
    std::int64_t Position() const { return pos_; }

protected:
    virtual void WriteBytes(const void* data, std::int64_t n) = 0;

private:
    std::int64_t pos_ = 0;
};

class ByteArraySink : public ByteSink {
public:
    explicit ByteArraySink(QByteArray& out) : out_(out) {}

protected:
    void WriteBytes(const void* data, std::int64_t n) override {
        out_.append(static_cast<const char*>(data), static_cast<qsizetype>(n));
    }

private:
    QByteArray& out_;
};

template <typename T> T ReadLE(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T> void WriteLE(std::uint8_t* p, T v) { std::memcpy(p, &v, sizeof v); }

} // namespace ruvo
