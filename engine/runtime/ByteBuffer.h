// ByteBuffer: an owned block of bytes with its size, answered by file reads. Moves pass
// ownership; copies are not allowed. "Null" when it holds no bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace vn {

class ByteBuffer {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::size_t size) : bytes_(size ? new uint8_t[size] : nullptr), size_(size) {}
    ByteBuffer(const void* data, std::size_t size) : ByteBuffer(size)
    {
        if (size)
            std::memcpy(bytes_.get(), data, size);
    }
    ByteBuffer(ByteBuffer&& o) noexcept : bytes_(std::move(o.bytes_)), size_(std::exchange(o.size_, 0)) {}
    ByteBuffer& operator=(ByteBuffer&& o) noexcept
    {
        bytes_ = std::move(o.bytes_);
        size_ = std::exchange(o.size_, 0);
        return *this;
    }
    ByteBuffer(const ByteBuffer&) = delete;
    // size bytes, or the null buffer when they cannot be had (sizes from files and archives
    // may be far too large); the constructor above throws instead.
    static ByteBuffer tryAllocate(std::size_t size)
    {
        ByteBuffer buffer;
        if (size) {
            buffer.bytes_.reset(new (std::nothrow) uint8_t[size]);
            buffer.size_ = buffer.bytes_ ? size : 0;
        }
        return buffer;
    }
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    uint8_t* bytes() { return bytes_.get(); }
    const uint8_t* bytes() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    bool isNull() const { return !bytes_ || size_ == 0; }

    // Takes over a block allocated with new[].
    void adopt(uint8_t* bytes, std::size_t size)
    {
        bytes_.reset(bytes);
        size_ = bytes ? size : 0;
    }
    // Gives up the block; the caller frees it with delete[].
    uint8_t* release()
    {
        size_ = 0;
        return bytes_.release();
    }
    void clear()
    {
        bytes_.reset();
        size_ = 0;
    }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    std::size_t size_ = 0;
};

static_assert(std::is_nothrow_move_constructible_v<ByteBuffer>);

} // namespace vn
