// TIFF decoding with libtiff from memory (opened under the name "file.tif"), read as RGBA
// with the top-left origin: RGBA8888, premultiplied (libtiff's RGBA reader associates
// alpha). Errors go to the engine log through per-handle handlers, safe on the loader thread.
// The raster is allocated only once every strip or tile lies inside the data and holds
// enough bytes for its compression to expand to the stated size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/render/ImageDecoding.h"

namespace vn {

bool decodeTiff(const uint8_t* data, std::size_t size, DecodedImage& out);

} // namespace vn
