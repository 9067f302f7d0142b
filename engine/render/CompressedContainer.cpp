#include "engine/render/CompressedContainer.h"

#include <cstring>
#include <mutex>

#include <zlib.h>

#include "engine/render/ImageDecoding.h"
#include "engine/runtime/Log.h"

namespace vn {

namespace {

constexpr std::size_t containerHeaderSize = 16;
constexpr uint16_t containerZlib = 0;
constexpr uint16_t containerMaxVersion = 2;
constexpr std::size_t gzipMinimumSize = 18; // the 10-byte header and the 8-byte trailer
// An unwrapped image is at most a header plus the largest decoded image.
constexpr std::size_t maxUnwrappedBytes = maxImageBytes + (std::size_t{1} << 20);
// Deflate cannot expand data by more than about 1032:1.
constexpr uint64_t maxDeflateRatio = 1032;

std::mutex keyMutex;
uint32_t containerKey[4] = {0, 0, 0, 0};

// xoshiro128**: small, fast and good enough to scramble, seeded by the four key parts.
struct Keystream {
    uint32_t s[4];
    static uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
    uint32_t next()
    {
        const uint32_t result = rotl(s[1] * 5, 7) * 9;
        const uint32_t t = s[1] << 9;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotl(s[3], 11);
        return result;
    }
};

bool inflateContainer(const uint8_t* stream, std::size_t streamSize, uint32_t statedLength, ByteBuffer& out)
{
    if (statedLength == 0 || statedLength > maxUnwrappedBytes ||
        statedLength > static_cast<uint64_t>(streamSize) * maxDeflateRatio + 64) {
        engineLog("Image: compressed container states %u inflated bytes for %zu bytes of data", statedLength,
                  streamSize);
        return false;
    }
    ByteBuffer inflated(statedLength);
    uLongf length = statedLength;
    const int result = uncompress(inflated.bytes(), &length, stream, static_cast<uLong>(streamSize));
    if (result != Z_OK || length == 0) {
        engineLog("Image: compressed container does not inflate (zlib error %d)", result);
        return false;
    }
    if (length < statedLength) {
        ByteBuffer exact(inflated.bytes(), length);
        out = std::move(exact);
    } else {
        out = std::move(inflated);
    }
    return true;
}

UnwrapResult unwrapPlain(const uint8_t* data, std::size_t size, ByteBuffer& out)
{
    const uint16_t compression = readBE16(data + 4);
    const uint16_t version = readBE16(data + 6);
    if (compression != containerZlib || version > containerMaxVersion) {
        engineLog("Image: compressed container of type %u, version %u is not supported", compression,
                  version);
        return UnwrapResult::failed;
    }
    const uint32_t length = readBE32(data + 12);
    return inflateContainer(data + containerHeaderSize, size - containerHeaderSize, length, out)
               ? UnwrapResult::unwrapped
               : UnwrapResult::failed;
}

UnwrapResult unwrapEnciphered(const uint8_t* data, std::size_t size, ByteBuffer& out)
{
    if (readBE16(data + 4) != 0 || readBE16(data + 6) != 0) {
        engineLog("Image: enciphered container has an unsupported type or version");
        return UnwrapResult::failed;
    }
    uint32_t key[4];
    {
        std::lock_guard<std::mutex> lock(keyMutex);
        std::memcpy(key, containerKey, sizeof key);
    }
    if ((key[0] | key[1] | key[2] | key[3]) == 0) {
        engineLog("Image: enciphered container but no key is set");
        return UnwrapResult::failed;
    }
    ByteBuffer deciphered(data + 12, size - 12);
    scrambleContainerWords(deciphered.bytes(), deciphered.size(), key);
    const uint32_t length = readBE32(deciphered.bytes());
    return inflateContainer(deciphered.bytes() + 4, deciphered.size() - 4, length, out)
               ? UnwrapResult::unwrapped
               : UnwrapResult::failed;
}

// One run of zlib over a whole gzip stream: into `target` (capacity bytes), or, with no
// target, into a small scratch block only to count the bytes, up to `capacity`.
struct GzipRun {
    int result = Z_OK;       // Z_STREAM_END when the stream ended
    bool overflowed = false; // more than capacity bytes
    std::size_t produced = 0;
};

GzipRun inflateGzip(const uint8_t* data, std::size_t size, uint8_t* target, std::size_t capacity)
{
    GzipRun run;
    z_stream stream{};
    const int autoDetectHeader = 15 + 32; // window bits plus gzip/zlib header detection
    run.result = inflateInit2(&stream, autoDetectHeader);
    if (run.result != Z_OK)
        return run;
    uint8_t scratch[65536];
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size); // image data is far below 4 GiB
    while (true) {
        const std::size_t room = capacity - run.produced;
        if (room == 0) {
            // Full: one more byte of output means too many.
            uint8_t probe = 0;
            stream.next_out = &probe;
            stream.avail_out = 1;
            run.result = inflate(&stream, Z_NO_FLUSH);
            run.overflowed = stream.avail_out == 0;
            break;
        }
        const std::size_t chunk = target ? room : (room < sizeof scratch ? room : sizeof scratch);
        stream.next_out = target ? target + run.produced : scratch;
        stream.avail_out = static_cast<uInt>(chunk);
        run.result = inflate(&stream, Z_NO_FLUSH);
        run.produced += chunk - stream.avail_out;
        if (run.result != Z_OK)
            break;
        if (stream.avail_in == 0 && stream.avail_out != 0) {
            run.result = Z_BUF_ERROR; // the input ended before the stream did
            break;
        }
    }
    inflateEnd(&stream);
    return run;
}

UnwrapResult unwrapGzip(const uint8_t* data, std::size_t size, ByteBuffer& out)
{
    // The trailer's last four bytes state the inflated length (modulo 2^32), which zlib
    // checks when the stream ends: inflating straight into a block of that size needs no
    // growing and no copy. Only when bytes follow the stream is that field something else;
    // then the stream is inflated once to count its bytes (stopping at the cap), and again
    // into a block of the counted size.
    if (size < gzipMinimumSize) {
        engineLog("Image: gzip data of %zu bytes is truncated", size);
        return UnwrapResult::failed;
    }
    const uint64_t boundByRatio = static_cast<uint64_t>(size) * maxDeflateRatio + 64;
    const uint32_t stated = readLE32(data + size - 4);
    std::size_t capacity = stated != 0 && stated <= maxUnwrappedBytes && stated <= boundByRatio ? stated : 0;
    ByteBuffer buffer;
    GzipRun run;
    if (capacity != 0) {
        buffer = ByteBuffer(capacity);
        run = inflateGzip(data, size, buffer.bytes(), capacity);
    }
    if (capacity == 0 || run.overflowed) {
        buffer.clear();
        const uint64_t counted = boundByRatio < maxUnwrappedBytes ? boundByRatio : maxUnwrappedBytes;
        run = inflateGzip(data, size, nullptr, static_cast<std::size_t>(counted));
        if (run.overflowed) {
            engineLog("Image: gzip data inflates to more than %llu bytes",
                      static_cast<unsigned long long>(counted));
            return UnwrapResult::failed;
        }
        if (run.result == Z_STREAM_END && run.produced != 0) {
            capacity = run.produced;
            buffer = ByteBuffer(capacity);
            run = inflateGzip(data, size, buffer.bytes(), capacity);
        }
    }
    if (run.result != Z_STREAM_END) {
        engineLog("Image: gzip data does not inflate (zlib error %d)", run.result);
        return UnwrapResult::failed;
    }
    if (run.produced == 0) {
        engineLog("Image: gzip data inflates to nothing");
        return UnwrapResult::failed;
    }
    // Short of the block only when bytes followed the stream and happened to state more.
    out.adopt(buffer.release(), run.produced);
    return UnwrapResult::unwrapped;
}

} // namespace

void setCompressedContainerKey(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3)
{
    std::lock_guard<std::mutex> lock(keyMutex);
    containerKey[0] = k0;
    containerKey[1] = k1;
    containerKey[2] = k2;
    containerKey[3] = k3;
}

void scrambleContainerWords(uint8_t* bytes, std::size_t size, const uint32_t key[4])
{
    Keystream stream{{key[0], key[1], key[2], key[3]}};
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        const uint32_t word = readLE32(bytes + i) ^ stream.next();
        for (int b = 0; b < 4; ++b)
            bytes[i + b] = static_cast<uint8_t>(word >> (8 * b));
    }
}

UnwrapResult unwrapCompressedContainer(const uint8_t* data, std::size_t size, ByteBuffer& out)
{
    if (size >= containerHeaderSize && data[0] == 'C' && data[1] == 'C' && data[2] == 'Z') {
        if (data[3] == '!')
            return unwrapPlain(data, size, out);
        if (data[3] == 'p')
            return unwrapEnciphered(data, size, out);
    }
    if (size > 1 && data[0] == 0x1F && data[1] == 0x8B)
        return unwrapGzip(data, size, out);
    return UnwrapResult::notWrapped;
}

} // namespace vn
