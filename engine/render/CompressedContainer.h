// The compressed wrappers an image file may come in, unwrapped before format recognition:
// the "CCZ!" container (zlib stream after a 16-byte header stating the inflated length), its
// enciphered form "CCZp" (the same after deciphering the words from byte 12 on), and gzip.
// Stateless apart from the process-wide key of the enciphered form; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/runtime/ByteBuffer.h"

namespace vn {

enum class UnwrapResult { notWrapped, unwrapped, failed };

// Inflates data into out when it is wrapped; logs one line and answers failed when a wrapper
// is recognised but broken. Leaves out untouched unless the answer is unwrapped.
UnwrapResult unwrapCompressedContainer(const uint8_t* data, std::size_t size, ByteBuffer& out);

// The key of the enciphered form; all zero (the default) means none is set and such
// containers are refused.
void setCompressedContainerKey(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3);
// The scrambler of the enciphered form: XORs every whole little-endian 32-bit word of
// bytes with a keystream drawn from key. Applying it twice restores the bytes.
void scrambleContainerWords(uint8_t* bytes, std::size_t size, const uint32_t key[4]);

} // namespace vn
