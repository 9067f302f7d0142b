// vn::LayerGradient: a colour layer shaded from a start colour (the node's own colour, with
// startOpacity) to an end colour (with endOpacity) along a direction; compressed (the
// default) makes the start and end colours reach the edges exactly. Made by create()
// (autoreleased). Main thread only.
//
//     // red at the top fading to transparent blue at the bottom
//     LayerGradient* g = LayerGradient::create(ColorRGBA(255, 0, 0, 255), ColorRGBA(0, 0, 255, 0));
//     g->setDirection(Point(1, 0));   // start on the left, end on the right
#pragma once

#include <cstdint>
#include <string>

#include "engine/runtime/Types.h"
#include "engine/scene/LayerColor.h"

namespace vn {

class LayerGradient : public LayerColor {
public:
    // Opaque black to opaque black, direction (0, -1).
    static LayerGradient* create();
    // Direction (0, -1): start at the top, end at the bottom.
    static LayerGradient* create(const ColorRGBA& start, const ColorRGBA& end);
    static LayerGradient* create(const ColorRGBA& start, const ColorRGBA& end, const Point& direction);

    bool init() override;
    // The window's size; false without a director.
    virtual bool initWithColors(const ColorRGBA& start, const ColorRGBA& end, const Point& direction);

    // "<LayerGradient | Tag = %d>"
    std::string describe() const override;

    // The plain colour first; then, for a non-zero direction, the gradient.
    void refreshVertexColors() override;

    // The start colour is the node's own colour.
    void setStartColor(const ColorRGB& color) { setColor(color); }
    const ColorRGB& startColor() const { return color(); }
    void setEndColor(const ColorRGB& color);
    const ColorRGB& endColor() const { return endColor_; }
    void setStartOpacity(uint8_t opacity);
    uint8_t startOpacity() const { return startOpacity_; }
    void setEndOpacity(uint8_t opacity);
    uint8_t endOpacity() const { return endOpacity_; }
    void setDirection(const Point& direction);
    const Point& direction() const { return direction_; }
    void setCompressed(bool compressed);
    bool isCompressed() const { return compressed_; }

protected:
    template <class U, class Init> friend U* createAutoreleased(Init);
    LayerGradient() = default;

private:
    ColorRGB endColor_ = ColorRGB::black;
    uint8_t startOpacity_ = 255;
    uint8_t endOpacity_ = 255;
    Point direction_{0.0f, -1.0f};
    bool compressed_ = true;
};

} // namespace vn
