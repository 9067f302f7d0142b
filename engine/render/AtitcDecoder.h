// ATITC data in a KTX container whose internal format is one of the ATC formats (RGB,
// explicit alpha, interpolated alpha). Kept compressed when the hardware takes ATITC (no
// texture can be made of it then), otherwise every level is decoded in software to
// RGBA8888, one after another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/render/ImageDecoding.h"

namespace vn {

bool decodeAtitc(const uint8_t* data, std::size_t size, const DecoderSupport& support, DecodedImage& out);

// Decodes one level of ATC blocks (8 bytes each for ATC_RGB, 16 for the alpha forms) into
// width x height RGBA8888 pixels. blocks must hold every block of the level.
void decodeAtitcLevel(const uint8_t* blocks, PixelFormat format, int width, int height, uint8_t* rgba);

} // namespace vn
