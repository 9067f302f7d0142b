// What the image suites share: loading test bytes into an Image, reading its pixels back,
// and the check that bad data is refused. Test code only.
#pragma once

#include <cstddef>

#include <gtest/gtest.h>

#include "engine/render/Image.h"
#include "engine/runtime/Log.h"
#include "tests/support/ImageTestEncoders.h"

namespace vntest {

inline Bytes pixelsOf(const vn::Image& image)
{
    return Bytes(image.data(), image.data() + image.dataLength());
}

inline bool load(vn::Image& image, const Bytes& bytes)
{
    return image.loadData(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size()));
}

// The answer to bad data: false, one log line at least, and no pixels in image.
inline void expectRefusedInto(vn::Image& image, const Bytes& bytes)
{
    vn::ScopedLogCapture log;
    EXPECT_FALSE(load(image, bytes));
    EXPECT_FALSE(log.lines().empty()) << "a refusal is logged";
    EXPECT_EQ(image.data(), nullptr);
}

} // namespace vntest
