// vn::gui::Layout: the container widget of the UI files (a "Panel"): a rectangle of the
// widget's size with an optional background (solid colour or gradient layer, plain or
// nine-slice image), optional clipping of its children to that rectangle through the stencil
// buffer, and one of four ways to arrange its widget children, applied lazily at the next
// draw. Owned like any node (create() autoreleases); scroll, list and page views derive from
// it. Main thread only.
//
//     Layout* column = Layout::create();
//     column->setSize(Size(300, 200));
//     column->setLayoutKind(Layout::kindVertical);    // children get linear parameters
//     column->setClipping(true);                       // nothing of them shows outside
//     column->addChild(button);                        // placed below the previous one
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/runtime/Object.h"
#include "engine/runtime/Types.h"
#include "engine/widgets/LayoutArrangement.h"
#include "engine/widgets/LayoutClipper.h"
#include "engine/widgets/Widget.h"

namespace vn {
class DrawNode;
class LayerColor;
class LayerGradient;
} // namespace vn

namespace vn::gui {

class Layout : public Widget {
public:
    // colorKind values.
    static constexpr int32_t colorNone = 0;
    static constexpr int32_t colorSolid = 1;
    static constexpr int32_t colorGradient = 2;
    // backgroundImageSource values: a file (texture cache) or a sprite-frame name.
    static constexpr int32_t imageFile = 0;
    static constexpr int32_t imageFrame = 1;
    // layoutKind values.
    static constexpr int32_t kindAbsolute = 0;
    static constexpr int32_t kindVertical = 1;
    static constexpr int32_t kindHorizontal = 2;
    static constexpr int32_t kindRelative = 3;
    // z-orders and tag of the background's renderer nodes: colour behind the image, both
    // behind every child of z 0 or more.
    static constexpr int32_t colorLayerZ = -2;
    static constexpr int32_t imageZ = -1;
    static constexpr int32_t backgroundTag = -1;

    static Layout* create();

    Layout();
    ~Layout() override;

    // The widget's init, then size (0, 0) used as set (not ignored), anchor (0, 0).
    bool init() override;
    // "Layout"
    std::string describe() const override;

    // --- clipping
    // On: children (and the layout's own drawing) show only inside (0, 0, width, height).
    virtual void setClipping(bool clipping);
    bool isClipping() const override { return clipping_; }

    // --- arrangement
    // Values other than the four kinds are refused with a log line.
    virtual void setLayoutKind(int32_t kind);
    virtual int32_t layoutKindOf() const { return layoutKind_; }
    // Places the widget children by the layout kind now and clears layoutDirty. Drawing
    // calls it through sortChildren while layoutDirty is set.
    virtual void arrangeChildren();
    bool isLayoutDirty() const { return layoutDirty_; }

    // --- background colour
    // Nothing if unchanged; the old colour layer goes, the new kind's layer (of the layout's
    // size) comes at z colorLayerZ. Kinds other than 0-2 are refused with a log line.
    void setColorKind(int32_t kind);
    int32_t colorKind() const { return colorKind_; }
    void setSolidColor(const ColorRGB& color);
    const ColorRGB& solidColor() const { return solidColor_; }
    void setGradientColors(const ColorRGB& start, const ColorRGB& end);
    const ColorRGB& gradientStart() const { return gradientStart_; }
    const ColorRGB& gradientEnd() const { return gradientEnd_; }
    // Start to end along the vector; (0, -1): start at the top.
    void setGradientDirection(const Point& direction);
    const Point& gradientDirection() const { return gradientDirection_; }
    void setBackgroundOpacity(uint8_t opacity);
    uint8_t backgroundOpacity() const { return static_cast<uint8_t>(backgroundOpacity_); }
    LayerColor* solidLayer() const { return solidLayer_.get(); }
    LayerGradient* gradientLayer() const { return gradientLayer_.get(); }

    // --- background image
    // source: imageFile (0) or imageFrame (1). An empty name does nothing; an image
    // that cannot be had is logged and changes nothing.
    void setBackgroundImage(const std::string& name, int32_t source = 0);
    const std::string& backgroundImageName() const { return backgroundImageName_; }
    int32_t backgroundImageSource() const { return backgroundImageSource_; }
    // Nothing if unchanged; otherwise the image node is made anew of the other kind and the
    // stored image shown on it.
    void setImageScale9(bool scale9);
    bool isImageScale9() const { return imageScale9_; }
    // Cap insets of a nine-slice image (as Scale9Sprite reads them); kept for a plain one.
    void setBackgroundImageInsets(const Rect& insets);
    const Rect& backgroundImageInsets() const { return backgroundImageInsets_; }
    // A Sprite, a Scale9Sprite or null.
    Node* backgroundImage() const { return backgroundImage_.get(); }
    const Size& backgroundImageSize() const { return backgroundImageSize_; }

    // --- drawing only what can show
    // Children of which nothing drawn (their own drawing and their descendants') can reach
    // into region, in this layout's space, are left out of the draw: a scroll view's inner
    // container shows only through the view. A child holding a node whose drawing is not
    // known to stay in its rectangle is always drawn. With a window, the children of z 0 or
    // more are drawn only from index begin up to end of the sorted list: for a caller that
    // knows the others draw outside the region.
    void setDrawnRegion(const Rect& region, std::size_t begin = 0, std::size_t end = SIZE_MAX);
    // Every child is drawn again.
    void clearDrawnRegion() { hasDrawnRegion_ = false; }
    bool hasDrawnRegion() const { return hasDrawnRegion_; }
    const Rect& drawnRegion() const { return drawnRegion_; }
    // The box that everything node and its descendants draw covers in the space toSpace maps
    // node's space into, for the drawn regions. False when some of it may draw anywhere (a
    // kind of node not known to draw within its rectangle); *drew tells whether anything is
    // drawn at all (a clipping layout draws nothing beyond its rectangle; invisible and
    // disabled parts draw nothing, unless hiddenToo: what they would draw when shown).
    static bool drawnBox(Node* node, const Affine2D& toSpace, Rect* box, bool* drew, bool hiddenToo = false);

    // The clipping shape; null while clipping is off.
    DrawNode* stencil() const { return stencil_.get(); }
    const LayoutClipper& clipper() const { return clipper_; }

    // --- widget and node overrides
    // Inside (0, 0, width, height) in node space, edges included; the anchor plays no part.
    bool hitTest(const Point& point) override;
    // A widget child first gets the parameter the layout kind reads, if it has none.
    void addChild(Node* child, int32_t localZ, int32_t tag) override;
    using Widget::addChild;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    // Children, content size, stencil rectangle, background: all follow the size.
    void sizeChanged() override;
    // The widget's sort, then the arrangement while layoutDirty.
    void sortChildren() override;
    // With clipping on, the children's commands go into a group between the stencil
    // commands; otherwise as any widget.
    void visit(Renderer* renderer, bool parentTransformUpdated) override;
    void onEnter() override;
    void onExit() override;
    Widget* newBlankCopy() const override;
    void copyOwnProperties(const Widget* model) override;

protected:
    void setLayoutDirty(bool dirty) { layoutDirty_ = dirty; }
    // The parameter kind a layout kind reads: linear, relative, or none (absolute).
    static int32_t parameterTypeFor(int32_t layoutKind);
    // Gives the widget child the parameter the layout kind reads, if it has none.
    void supplyLayoutParameter(Widget* child) const;

private:
    void buildStencilRectangle();
    // Children and the layout's own drawing, leaving out what lies outside the drawn region.
    void visitContents(Renderer* renderer);
    // Every visible child is known to draw inside the layout's rectangle.
    bool contentStaysInside() const;
    void addColorLayer();
    void removeColorLayers();
    void makeBackgroundImageNode();
    bool showBackgroundImage();
    void fitBackgroundImage();

    bool clipping_ = false;
    bool imageScale9_ = false;
    RefPtr<Node> backgroundImage_; // also a renderer node (child) while it exists
    std::string backgroundImageName_;
    Rect backgroundImageInsets_;
    int32_t colorKind_ = colorNone;
    int32_t backgroundImageSource_ = imageFile;
    RefPtr<LayerColor> solidLayer_;       // a renderer node while colorKind is solid
    RefPtr<LayerGradient> gradientLayer_; // a renderer node while colorKind is gradient
    ColorRGB solidColor_ = ColorRGB::white;
    ColorRGB gradientStart_ = ColorRGB::white;
    ColorRGB gradientEnd_ = ColorRGB::white;
    Point gradientDirection_{0.0f, -1.0f};
    int32_t backgroundOpacity_ = 255;
    Size backgroundImageSize_;
    int32_t layoutKind_ = kindAbsolute;
    // Not a child: visited by hand between the clipper's first and second commands.
    RefPtr<DrawNode> stencil_;
    bool layoutDirty_ = true;
    bool hasDrawnRegion_ = false;
    Rect drawnRegion_;
    std::size_t drawnBegin_ = 0;
    std::size_t drawnEnd_ = SIZE_MAX;
    LayoutClipper clipper_;
    arrangement::RelativeLinks relativeLinks_;
};

} // namespace vn::gui
