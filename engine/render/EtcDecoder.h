// ETC1 data in a PKM container ("PKM 10", 16-byte header). The configuration never reports
// ETC support on this platform, so blocks are always decoded in software to RGB888 at the
// original (unpadded) size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/render/ImageDecoding.h"

namespace vn {

bool decodeEtc(const uint8_t* data, std::size_t size, DecodedImage& out);

// Decodes one 8-byte ETC1 block into 4 x 4 RGB pixels, row by row (48 bytes).
void decodeEtc1Block(const uint8_t* block, uint8_t* rgb);

} // namespace vn
