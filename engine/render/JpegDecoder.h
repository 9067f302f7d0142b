// JPEG decoding with libjpeg from memory: greyscale -> I8, everything else decoded as RGB ->
// RGB888; not premultiplied. libjpeg errors come back through setjmp/longjmp; data that
// ends before the image does, and the warnings about damaged data, are errors, not grey
// padding; a frame larger than its coded data can hold is refused before decoding.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/render/ImageDecoding.h"

namespace vn {

bool decodeJpeg(const uint8_t* data, std::size_t size, DecodedImage& out);

} // namespace vn
