// vn::LayerColor: a layer that fills its content rectangle with one colour and opacity,
// drawn with one custom render command (a 4-vertex triangle strip with a colour per
// vertex, so vn::LayerGradient can shade it). Made by create() (autoreleased); held like
// any node. Main thread only.
//
//     LayerColor* shade = LayerColor::create(ColorRGBA(0, 0, 0, 128));  // the whole window
//     LayerColor* box = LayerColor::create(ColorRGBA::red, 100, 50);
//     box->setPosition(Point(10, 10));     // its corner: layers ignore the anchor
#pragma once

#include <string>

#include "engine/render/CustomCommand.h"
#include "engine/runtime/Types.h"
#include "engine/scene/BlendProtocol.h"
#include "engine/scene/Layer.h"

namespace vn {

class LayerColor : public Layer, public BlendProtocol {
public:
    // Transparent black over the whole window.
    static LayerColor* create();
    static LayerColor* create(const ColorRGBA& color); // the window's size
    static LayerColor* create(const ColorRGBA& color, float width, float height);

    ~LayerColor() override;

    // initWithColorAndSize((0, 0, 0, 0), window size).
    bool init() override;
    // False without a director. Colour and opacity from color, blend (SRC_ALPHA,
    // ONE_MINUS_SRC_ALPHA), the program "ShaderPositionColor_noMVP".
    virtual bool initWithColorAndSize(const ColorRGBA& color, float width, float height);
    bool initWithColor(const ColorRGBA& color);

    // "<LayerColor | Tag = %d>"
    std::string describe() const override;

    // Also moves the square's corners.
    void setContentSize(const Size& size) override;
    void changeWidth(float width) { setContentSize(Size(width, contentSize().height)); }
    void changeHeight(float height) { setContentSize(Size(contentSize().width, height)); }

    // The node's colour-change hook: the vertex colours follow the displayed colour.
    void updateColor() override { refreshVertexColors(); }
    // Every vertex colour = displayed colour and opacity, as floats.
    virtual void refreshVertexColors();

    // Queues the custom command and transforms the square into normalised device space.
    void draw(Renderer* renderer, const Matrix4& transform, bool transformUpdated) override;

    void setBlendFunc(const BlendFactors& blend) override { blend_ = blend; }
    const BlendFactors& blendFunc() const override { return blend_; }

    // Strip order (0,0), (w,0), (0,h), (w,h).
    const Point* squareVertices() const { return squareVertices_; }
    const ColorRGBAF* squareColors() const { return squareColors_; }
    const Vec3* transformedVertices() const { return transformedVertices_; }

    // Run by the renderer: the strip with the layer's program, colours and blend factors.
    virtual void drawQuad();

protected:
    template <class U, class Init> friend U* createAutoreleased(Init);
    LayerColor();

    ColorRGBAF squareColors_[4];

private:
    Point squareVertices_[4];
    CustomCommand command_;
    Vec3 transformedVertices_[4];
    BlendFactors blend_ = BlendFactors::alphaPremultiplied;
};

} // namespace vn
