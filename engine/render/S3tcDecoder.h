// S3TC (DXT1, DXT3, DXT5) data in a DDS container: pixel data from byte 128, the kind from
// the four-character code. Kept compressed as S3TC_DXT1/3/5 when the hardware takes S3TC,
// otherwise every level is decoded in software to RGBA8888, one after another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/render/ImageDecoding.h"

namespace vn {

bool decodeS3tc(const uint8_t* data, std::size_t size, const DecoderSupport& support, DecodedImage& out);

// Decodes one level of blocks (8 bytes each for DXT1, 16 for DXT3 and DXT5) into
// width x height RGBA8888 pixels. blocks must hold every block of the level.
void decodeS3tcLevel(const uint8_t* blocks, PixelFormat format, int width, int height, uint8_t* rgba);

// The colour part shared by the S3TC and ATITC decoders: expands an RGB565 value to 8 bits
// per channel.
void expandRgb565(uint16_t value, uint8_t rgb[3]);
// DXT5 / interpolated-alpha block: two end points and 16 3-bit indices; 16 alpha values.
void decodeInterpolatedAlpha(const uint8_t* block, uint8_t alpha[16]);

// The level walk shared by the S3TC and ATITC decoders: 4 x 4 blocks row by row, 8 bytes
// each without alpha, else 16 (the alpha block first, then the 8-byte colour block, which
// decodeColour turns into 16 RGBA pixels row by row). Pixels past width x height are dropped.
enum class BlockAlpha { none, explicit4Bit, interpolated };
using ColourBlockDecoder = void (*)(const uint8_t* block, uint8_t pixels[16][4]);
void decodeBlockLevel(const uint8_t* blocks, ColourBlockDecoder decodeColour, BlockAlpha alpha, int width,
                      int height, uint8_t* rgba);

} // namespace vn
