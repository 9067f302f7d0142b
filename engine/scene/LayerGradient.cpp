/*
 * Shades a colour layer by giving its four corners different colours, which GL blends across the
 * strip that LayerColor draws. The setters for the end colour, opacities, direction and
 * compression store a value and recompute the corners at once. The start colour is the node's own,
 * so a change to it comes back through the base class's colour hook to the same computation.
 */
#include "engine/scene/LayerGradient.h"

#include <cmath>

#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"

namespace vn {

LayerGradient* LayerGradient::create()
{
    return createAutoreleased<LayerGradient>([](LayerGradient* layer) { return layer->init(); });
}

LayerGradient* LayerGradient::create(const ColorRGBA& start, const ColorRGBA& end)
{
    return create(start, end, Point(0.0f, -1.0f));
}

LayerGradient* LayerGradient::create(const ColorRGBA& start, const ColorRGBA& end, const Point& direction)
{
    return createAutoreleased<LayerGradient>(
        [&](LayerGradient* layer) { return layer->initWithColors(start, end, direction); });
}

bool LayerGradient::init()
{
    return initWithColors(ColorRGBA(0, 0, 0, 255), ColorRGBA(0, 0, 0, 255), Point(0.0f, -1.0f));
}

bool LayerGradient::initWithColors(const ColorRGBA& start, const ColorRGBA& end, const Point& direction)
{
    if (!Director::exists()) {
        engineLog("LayerGradient: init needs a director");
        return false;
    }
    // These fields must be set before the base init at the end, which already calls
    // refreshVertexColors() and so reads them.
    endColor_ = ColorRGB{end.r, end.g, end.b};
    startOpacity_ = start.a;
    endOpacity_ = end.a;
    direction_ = direction;
    compressed_ = true;
    const Size size = Director::instance()->winSize();
    // The node's opacity starts at 255 and start.a stays in startOpacity_; passing start.a here
    // would apply it twice to the start and also fade the end.
    return initWithColorAndSize(ColorRGBA(start.r, start.g, start.b, 255), size.width, size.height);
}

std::string LayerGradient::describe() const
{
    return formatString("<LayerGradient | Tag = %d>", tag());
}

void LayerGradient::refreshVertexColors()
{
    LayerColor::refreshVertexColors();
    const float h = direction_.length();
    // Without a direction the plain colour just set by the base stays, and the division by h below
    // is avoided.
    if (h == 0.0f)
        return;
    const float c = std::sqrt(2.0f);
    Point u(direction_.x / h, direction_.y / h);
    // Scales u until |x| + |y| equals c, so that the factors below reach exactly 0 and 1.
    // Direction (0, -1) becomes about (0, -1.414); a diagonal already has that sum and stays the
    // same. Uncompressed, (0, -1) gives factors of only about 0.146 and 0.854.
    if (compressed_) {
        const float k = c / (std::fabs(u.x) + std::fabs(u.y));
        u = u * k;
    }
    const float o = displayedOpacity() / 255.0f;
    const ColorRGB& s = displayedColor();
    // The node's opacity scales both ends: a start opacity of 128 under a displayed opacity of 128
    // gives about 0.25.
    const ColorRGBAF start(s.r / 255.0f, s.g / 255.0f, s.b / 255.0f, startOpacity_ * o / 255.0f);
    const ColorRGBAF end(endColor_.r / 255.0f, endColor_.g / 255.0f, endColor_.b / 255.0f,
                         endOpacity_ * o / 255.0f);
    // The share of the start colour at each corner, in strip order. For compressed (0, -1) they
    // are 0, 0, 1, 1: the end colour at the bottom, the start colour at the top.
    const float factors[4] = {
        (c + u.x + u.y) / (2.0f * c),
        (c - u.x + u.y) / (2.0f * c),
        (c + u.x - u.y) / (2.0f * c),
        (c - u.x - u.y) / (2.0f * c),
    };
    for (int i = 0; i < 4; ++i) {
        const float f = factors[i];
        squareColors_[i] = ColorRGBAF(end.r + (start.r - end.r) * f, end.g + (start.g - end.g) * f,
                                      end.b + (start.b - end.b) * f, end.a + (start.a - end.a) * f);
    }
}

void LayerGradient::setEndColor(const ColorRGB& color)
{
    endColor_ = color;
    refreshVertexColors();
}

void LayerGradient::setStartOpacity(uint8_t opacity)
{
    startOpacity_ = opacity;
    refreshVertexColors();
}

void LayerGradient::setEndOpacity(uint8_t opacity)
{
    endOpacity_ = opacity;
    refreshVertexColors();
}

void LayerGradient::setDirection(const Point& direction)
{
    direction_ = direction;
    refreshVertexColors();
}

void LayerGradient::setCompressed(bool compressed)
{
    compressed_ = compressed;
    refreshVertexColors();
}

} // namespace vn
