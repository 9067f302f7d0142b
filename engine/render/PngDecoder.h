// PNG decoding with libpng from memory: palettes become RGB, grey below 8 bits becomes 8,
// a transparency chunk becomes an alpha channel, 16-bit channels are cut to 8. Grey -> I8,
// grey with alpha -> AI88, RGB -> RGB888, RGBA -> RGBA8888; never premultiplied.
// libpng errors come back through setjmp/longjmp and end in a false answer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/render/ImageDecoding.h"

namespace vn {

bool decodePng(const uint8_t* data, std::size_t size, DecodedImage& out);

} // namespace vn
