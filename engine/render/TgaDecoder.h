// TGA decoding: uncompressed true colour (type 2), run-length true colour (type 10) and
// uncompressed grey (type 3). 16-bit -> RGB5A1, 24-bit -> RGB888, 32-bit -> RGBA8888,
// 8-bit grey -> I8; not premultiplied. Rows come out top first whatever the stored origin.
// TGA has no signature, so this is also the decoder of last resort for unknown data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/render/ImageDecoding.h"

namespace vn {

bool decodeTga(const uint8_t* data, std::size_t size, DecodedImage& out);

} // namespace vn
