// WebP decoding with libwebp from memory: the features first, then one pixel as a check of
// the headers, then decoding straight into the image's own RGBA buffer (row stride
// 4 x width), allocated only once the data has passed. RGBA8888, not premultiplied.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/render/ImageDecoding.h"

namespace vn {

bool decodeWebp(const uint8_t* data, std::size_t size, DecodedImage& out);
// Whether data is a WebP image whose headers and first pixel decode: the check decodeWebp
// makes before allocating, also asked of the WebP strips of TIFF files.
bool webpHeadersDecode(const uint8_t* data, std::size_t size);

} // namespace vn
