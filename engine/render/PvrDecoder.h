// PVR containers, versions 2 ("PVR!" tag at byte 44) and 3 ("PVR" 0x03 at the start).
// The pixel data of every stored mipmap level is kept as it is, with the format named by
// the header. Version 2 leaves the premultiplied flag to the texture setting and is refused
// for non-power-of-two sizes without NPOT support, PVRTC without PVRTC support and BGRA8888
// without BGRA support. Version 3 is premultiplied when header flag bit 1 is set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/render/ImageDecoding.h"

namespace vn {

bool isPvrData(const uint8_t* data, std::size_t size);
bool decodePvr(const uint8_t* data, std::size_t size, const DecoderSupport& support, DecodedImage& out);

} // namespace vn
