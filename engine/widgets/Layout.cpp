// Sections: creation, children and arrangement, size, clipping and drawing, background
// colour, background image, cloning.
#include "engine/widgets/Layout.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/render/TextureCache.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/MatrixStack.h"
#include "engine/scene/AtlasNode.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/LayerGradient.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/widgets/LayoutArrangement.h"
#include "engine/widgets/LinearLayoutParameter.h"
#include "engine/widgets/RelativeLayoutParameter.h"
#include "engine/widgets/Scale9Sprite.h"

namespace vn::gui {

namespace {

// The draw node fills a polygon inset by half a unit and rims it with a half-unit fringe on
// either side of the outline, so its shape reaches half a unit beyond the corners. The
// stencil takes every fragment whole, so corners this far inside cover the layout's
// rectangle exactly instead of one pixel row more.
constexpr float drawNodeFringe = 0.5f;
// Half the width the inset polygon keeps at least: an edge of no length gets no fringe, so
// corners that met would leave the shape without its ends.
constexpr float leastHalfWidth = 1.0f / 1024.0f;

const ColorRGBAF stencilShapeColor(0.0f, 0.0f, 0.0f, 0.0f); // only the stencil is written

// outer after inner: what inner maps into the space outer maps from, mapped on by outer.
Affine2D compose(const Affine2D& outer, const Affine2D& inner)
{
    return {outer.a * inner.a + outer.c * inner.b,
            outer.b * inner.a + outer.d * inner.b,
            outer.a * inner.c + outer.c * inner.d,
            outer.b * inner.c + outer.d * inner.d,
            outer.a * inner.tx + outer.c * inner.ty + outer.tx,
            outer.b * inner.tx + outer.d * inner.ty + outer.ty};
}

// A growing box; empty until the first rectangle.
struct Extent {
    bool any = false;
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;

    // False for a box that is no box (a transform gone non-finite): nothing can be known.
    bool add(const Rect& r)
    {
        if (!std::isfinite(r.minX()) || !std::isfinite(r.maxX()) || !std::isfinite(r.minY()) ||
            !std::isfinite(r.maxY()))
            return false;
        if (!any) {
            any = true;
            minX = r.minX();
            minY = r.minY();
            maxX = r.maxX();
            maxY = r.maxY();
            return true;
        }
        minX = std::min(minX, r.minX());
        minY = std::min(minY, r.minY());
        maxX = std::max(maxX, r.maxX());
        maxY = std::max(maxY, r.maxY());
        return true;
    }
};

// Kinds of node that draw nothing themselves (only their children do).
bool drawsNothingItself(Node* node)
{
    return typeid(*node) == typeid(Node) || dynamic_cast<Widget*>(node) || dynamic_cast<Layer*>(node) ||
           dynamic_cast<MenuItem*>(node) || dynamic_cast<extension::Scale9Sprite*>(node);
}

bool addDrawn(Node* node, const Affine2D& toSpace, Extent* extent, bool hiddenToo)
{
    if (!node->isVisible() && !hiddenToo)
        return true;
    if (auto* widget = dynamic_cast<Widget*>(node)) {
        if (!widget->isEnabled() && !hiddenToo)
            return true;
        // A clipping layout draws nothing outside its rectangle (unless nested deeper than
        // the stencil bits reach, when it draws unclipped).
        auto* layout = dynamic_cast<Layout*>(widget);
        if (layout && layout->isClipping() && layout->stencil() && LayoutClipper::levelAvailableBelow())
            return extent->add(toSpace.apply(Rect(Point::zero, layout->size())));
    } else if (auto* sprite = dynamic_cast<Sprite*>(node)) {
        const TexturedQuad& quad = sprite->quad();
        const float xs[4] = {quad.tl.vertices.x, quad.bl.vertices.x, quad.tr.vertices.x, quad.br.vertices.x};
        const float ys[4] = {quad.tl.vertices.y, quad.bl.vertices.y, quad.tr.vertices.y, quad.br.vertices.y};
        const float x0 = *std::min_element(xs, xs + 4);
        const float y0 = *std::min_element(ys, ys + 4);
        const Rect quadBox(x0, y0, *std::max_element(xs, xs + 4) - x0, *std::max_element(ys, ys + 4) - y0);
        if (!extent->add(toSpace.apply(quadBox)))
            return false;
    } else if (dynamic_cast<LayerColor*>(node) || dynamic_cast<AtlasNode*>(node)) {
        // Both draw their content rectangle (an atlas label: its characters' cells).
        if (!extent->add(toSpace.apply(Rect(Point::zero, node->Node::contentSize()))))
            return false;
    } else if (!drawsNothingItself(node)) {
        return false; // a draw node, a batch node, or a kind not known here: anywhere
    }
    for (Node* child : node->Node::children()) {
        if (!addDrawn(child, compose(toSpace, child->localAffine()), extent, hiddenToo))
            return false;
    }
    return true;
}

// The visit's skip test for a drawn region (context): a child nothing of whose drawing can
// reach into the region. Touching edges count as inside.
bool outsideRegion(Node* child, const void* context)
{
    const Rect& region = *static_cast<const Rect*>(context);
    const Affine2D toLayout = child->localAffine();
    // Its rectangle reaches in: drawn, without a look at what it holds.
    const Size& size = child->contentSize();
    if (size.width > 0.0f && size.height > 0.0f) {
        // A node's own space starts at its rectangle's corner, a plain widget's at its anchor
        // point (its renderers sit around it): the anchor in points tells which.
        const Point& anchor = child->anchor();
        const Point corner = child->anchorInPoints() - Point(anchor.x * size.width, anchor.y * size.height);
        if (toLayout.apply(Rect(corner, size)).intersectsRect(region))
            return false;
    }
    Rect box;
    bool drew = false;
    if (!Layout::drawnBox(child, toLayout, &box, &drew))
        return false;
    return !drew || !box.intersectsRect(region);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Creation

Layout* Layout::create()
{
    return createAutoreleased<Layout>([](Layout* layout) { return layout->init(); });
}

Layout::Layout()
{
    setWidgetType(typeContainer);
}

Layout::~Layout() = default;

bool Layout::init()
{
    if (!Widget::init())
        return false;
    setSizeIgnored(false);
    setSize(Size::zero);
    setAnchor(Point::zero);
    return true;
}

std::string Layout::describe() const
{
    return "Layout";
}

// ---------------------------------------------------------------------------------------
// Children and arrangement

int32_t Layout::parameterTypeFor(int32_t layoutKind)
{
    switch (layoutKind) {
    case kindVertical:
    case kindHorizontal:
        return LayoutParameter::typeLinear;
    case kindRelative:
        return LayoutParameter::typeRelative;
    default:
        return LayoutParameter::typeNone;
    }
}

void Layout::supplyLayoutParameter(Widget* child) const
{
    const int32_t type = parameterTypeFor(layoutKind_);
    if (type == LayoutParameter::typeNone || child->layoutParameterOf(type))
        return;
    if (type == LayoutParameter::typeLinear)
        child->setLayoutParameter(LinearLayoutParameter::create());
    else
        child->setLayoutParameter(RelativeLayoutParameter::create());
}

void Layout::addChild(Node* child, int32_t localZ, int32_t tag)
{
    if (auto* widget = dynamic_cast<Widget*>(child))
        supplyLayoutParameter(widget);
    Widget::addChild(child, localZ, tag);
    layoutDirty_ = true;
}

void Layout::removeChild(Node* child, bool cleanup)
{
    Widget::removeChild(child, cleanup);
    // The others close up at the next draw.
    layoutDirty_ = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup)
{
    Widget::removeAllChildrenWithCleanup(cleanup);
    layoutDirty_ = true;
}

void Layout::setLayoutKind(int32_t kind)
{
    if (kind < kindAbsolute || kind > kindRelative) {
        engineLog("Layout: layout kind %d refused for '%s' (0 absolute, 1 vertical, 2 horizontal, 3 "
                  "relative); it stays %d",
                  kind, name_.c_str(), layoutKind_);
        return;
    }
    layoutKind_ = kind;
    for (Node* child : widgetChildren())
        supplyLayoutParameter(static_cast<Widget*>(child));
    layoutDirty_ = true;
}

void Layout::arrangeChildren()
{
    switch (layoutKind_) {
    case kindVertical:
        arrangement::column(size_, widgetChildren());
        break;
    case kindHorizontal:
        arrangement::row(size_, widgetChildren());
        break;
    case kindRelative:
        arrangement::relative(size_, widgetChildren(), name_, relativeLinks_);
        break;
    default:
        break; // absolute: children keep their positions
    }
    layoutDirty_ = false;
}

void Layout::sortChildren()
{
    Widget::sortChildren();
    if (layoutDirty_)
        arrangeChildren();
}

bool Layout::hitTest(const Point& point)
{
    const Point local = worldToLocal(point);
    return local.x >= 0.0f && local.x <= size_.width && local.y >= 0.0f && local.y <= size_.height;
}

// ---------------------------------------------------------------------------------------
// Size

void Layout::sizeChanged()
{
    Widget::sizeChanged();
    Node::setContentSize(size_);
    buildStencilRectangle();
    layoutDirty_ = true;
    fitBackgroundImage();
    if (solidLayer_)
        solidLayer_->setContentSize(size_);
    if (gradientLayer_)
        gradientLayer_->setContentSize(size_);
}

// ---------------------------------------------------------------------------------------
// Clipping and drawing

void Layout::setClipping(bool clipping)
{
    if (clipping == clipping_)
        return;
    if (!clipping) {
        if (stencil_ && isRunning())
            stencil_->onExit();
        // Turned off while a frame is drawn, the shape's queued command must outlive the
        // renderer's pass: the pool lets go of it at the end of the frame.
        if (stencil_)
            stencil_.detach()->autorelease();
        clipping_ = false;
        noticeGeometryChange(); // what it draws may reach beyond it now
        return;
    }
    DrawNode* stencil = DrawNode::create();
    if (!stencil) {
        engineLog("Layout: no clipping shape could be made for '%s'; it stays unclipped", name_.c_str());
        return;
    }
    clipping_ = true;
    stencil_ = stencil;
    if (isRunning())
        stencil_->onEnter();
    buildStencilRectangle();
}

void Layout::buildStencilRectangle()
{
    if (!clipping_ || !stencil_)
        return;
    stencil_->clear();
    const float w = size_.width;
    const float h = size_.height;
    if (w <= 0.0f || h <= 0.0f)
        return; // no area: nothing of the children shows
    // A side of about one unit or less cannot take the whole inset: the shape is then as
    // narrow as the fringe allows, a unit and a little, around the side's middle.
    const float ix = std::min(drawNodeFringe, w * 0.5f - leastHalfWidth);
    const float iy = std::min(drawNodeFringe, h * 0.5f - leastHalfWidth);
    const Point corners[4] = {Point(ix, iy), Point(w - ix, iy), Point(w - ix, h - iy), Point(ix, h - iy)};
    stencil_->drawPolygon(corners, 4, stencilShapeColor, 0.0f, stencilShapeColor);
}

bool Layout::drawnBox(Node* node, const Affine2D& toSpace, Rect* box, bool* drew, bool hiddenToo)
{
    Extent extent;
    if (!node || !addDrawn(node, toSpace, &extent, hiddenToo))
        return false;
    *drew = extent.any;
    *box = extent.any ? Rect(extent.minX, extent.minY, extent.maxX - extent.minX, extent.maxY - extent.minY)
                      : Rect::zero;
    return true;
}

void Layout::setDrawnRegion(const Rect& region, std::size_t begin, std::size_t end)
{
    drawnRegion_ = region;
    drawnBegin_ = begin;
    drawnEnd_ = end;
    hasDrawnRegion_ = true;
}

void Layout::visitContents(Renderer* renderer)
{
    // The transform may have changed without this visit knowing: draw as if it had.
    if (hasDrawnRegion_)
        visitChildrenAndDraw(renderer, true, outsideRegion, &drawnRegion_, drawnBegin_, drawnEnd_);
    else
        visitChildrenAndDraw(renderer, true);
}

bool Layout::contentStaysInside() const
{
    // Only what is known to draw within its own rectangle: leaf sprites and colour layers,
    // and layouts that clip to theirs. Anything else may reach out and must be clipped.
    const Rect bounds(0.0f, 0.0f, size_.width, size_.height);
    for (Node* child : Node::children()) {
        if (!child->isVisible())
            continue;
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            if (!layout->isEnabled())
                continue;
            // A layout nested deeper than the stencil bits draws unclipped.
            if (!layout->isClipping() || !layout->stencil_ || !LayoutClipper::levelAvailableBelow())
                return false;
        } else if (dynamic_cast<Widget*>(child)) {
            return false;
        } else if (!child->children().empty() ||
                   (!dynamic_cast<Sprite*>(child) && !dynamic_cast<LayerColor*>(child))) {
            return false;
        }
        // What it draws: a sprite's quad, which its content size may not cover.
        Rect box;
        bool drew = false;
        if (!drawnBox(child, child->localAffine(), &box, &drew))
            return false;
        if (drew && (box.minX() < bounds.minX() || box.maxX() > bounds.maxX() || box.minY() < bounds.minY() ||
                     box.maxY() > bounds.maxY()))
            return false;
    }
    return true;
}

void Layout::visit(Renderer* renderer, bool parentTransformUpdated)
{
    const bool clips = clipping_ && stencil_ && renderer;
    if (!clips && !hasDrawnRegion_) {
        Widget::visit(renderer, parentTransformUpdated);
        return;
    }
    if (!isEnabled() || !isVisible())
        return;
    MatrixStack& modelView = MatrixStack::get(MatrixMode::modelView);
    modelView.push();
    applyTransform();
    bool clipsNow = false;
    LayoutClipper::Placement placement;
    if (clips) {
        placement = LayoutClipper::place(size_.width, size_.height);
        if (!placement.onScreen) {
            // Nothing of it can show; its children are still arranged as at any draw.
            sortChildren();
            modelView.pop();
            return;
        }
        clipsNow = clipper_.canClip();
    }
    // Content that stays inside the rectangle needs no clipping: nothing is queued for it,
    // and the content batches with what is drawn around it. The level is taken all the same,
    // so the layouts inside clip as they would otherwise.
    const bool needed = clipsNow && !contentStaysInside();
    const auto depth = static_cast<int32_t>(vertexZ());
    if (needed) {
        clipper_.begin(renderer, depth, placement, placement.upright);
        if (!placement.upright) {
            stencil_->visit(renderer, true);
            clipper_.afterShape(renderer, depth);
        }
    } else if (clipsNow) {
        clipper_.beginUnneeded();
    }
    visitContents(renderer);
    if (needed)
        clipper_.end(renderer, depth);
    else if (clipsNow)
        clipper_.endUnneeded();
    setArrivalOrder(0);
    modelView.pop();
}

void Layout::onEnter()
{
    Widget::onEnter();
    if (stencil_)
        stencil_->onEnter();
}

void Layout::onExit()
{
    if (stencil_)
        stencil_->onExit();
    Widget::onExit();
}

// ---------------------------------------------------------------------------------------
// Background colour

void Layout::setColorKind(int32_t kind)
{
    if (kind == colorKind_)
        return;
    if (kind < colorNone || kind > colorGradient) {
        engineLog("Layout: colour kind %d refused for '%s' (0 none, 1 solid, 2 gradient); it stays %d", kind,
                  name_.c_str(), colorKind_);
        return;
    }
    removeColorLayers();
    colorKind_ = kind;
    addColorLayer();
}

void Layout::removeColorLayers()
{
    if (solidLayer_) {
        removeRendererNode(solidLayer_.get());
        solidLayer_.reset();
    }
    if (gradientLayer_) {
        removeRendererNode(gradientLayer_.get());
        gradientLayer_.reset();
    }
}

void Layout::addColorLayer()
{
    const auto opacity = static_cast<uint8_t>(backgroundOpacity_);
    if (colorKind_ == colorSolid) {
        LayerColor* layer = LayerColor::create();
        if (!layer) {
            engineLog("Layout: no solid background layer could be made for '%s'", name_.c_str());
            return;
        }
        layer->setContentSize(size_);
        layer->setOpacity(opacity);
        layer->setColor(solidColor_);
        solidLayer_ = layer;
        addRendererNode(layer, colorLayerZ, backgroundTag);
    } else if (colorKind_ == colorGradient) {
        LayerGradient* layer = LayerGradient::create();
        if (!layer) {
            engineLog("Layout: no gradient background layer could be made for '%s'", name_.c_str());
            return;
        }
        layer->setContentSize(size_);
        layer->setOpacity(opacity);
        layer->setStartColor(gradientStart_);
        layer->setEndColor(gradientEnd_);
        layer->setDirection(gradientDirection_);
        gradientLayer_ = layer;
        addRendererNode(layer, colorLayerZ, backgroundTag);
    }
}

void Layout::setSolidColor(const ColorRGB& color)
{
    solidColor_ = color;
    if (solidLayer_)
        solidLayer_->setColor(color);
}

void Layout::setGradientColors(const ColorRGB& start, const ColorRGB& end)
{
    gradientStart_ = start;
    gradientEnd_ = end;
    if (gradientLayer_) {
        gradientLayer_->setStartColor(start);
        gradientLayer_->setEndColor(end);
    }
}

void Layout::setGradientDirection(const Point& direction)
{
    gradientDirection_ = direction;
    if (gradientLayer_)
        gradientLayer_->setDirection(direction);
}

void Layout::setBackgroundOpacity(uint8_t opacity)
{
    backgroundOpacity_ = opacity;
    if (colorKind_ == colorSolid && solidLayer_)
        solidLayer_->setOpacity(opacity);
    else if (colorKind_ == colorGradient && gradientLayer_)
        gradientLayer_->setOpacity(opacity);
}

// ---------------------------------------------------------------------------------------
// Background image

void Layout::setBackgroundImage(const std::string& name, int32_t source)
{
    if (name.empty())
        return;
    if (source == imageFile) {
        TextureCache* cache = Director::instance()->textureCache();
        if (!cache || !cache->addImage(name)) {
            engineLog(
                "Layout: no background image from the file '%s' for '%s'; the background stays as it was",
                name.c_str(), name_.c_str());
            return;
        }
    } else if (source == imageFrame) {
        if (!SpriteFrameCache::instance()->frameByName(name)) {
            engineLog(
                "Layout: no sprite frame named '%s' for the background of '%s'; the background stays as it "
                "was",
                name.c_str(), name_.c_str());
            return;
        }
    } else {
        engineLog("Layout: background image source %d for '%s' is neither a file (0) nor a sprite frame (1); "
                  "'%s' not loaded",
                  source, name_.c_str(), name.c_str());
        return;
    }
    if (!backgroundImage_)
        makeBackgroundImageNode();
    backgroundImageName_ = name;
    backgroundImageSource_ = source;
    showBackgroundImage();
}

void Layout::makeBackgroundImageNode()
{
    Node* image = nullptr;
    if (imageScale9_)
        image = extension::Scale9Sprite::create();
    else
        image = Sprite::create();
    if (!image) {
        engineLog("Layout: no background image node could be made for '%s'", name_.c_str());
        return;
    }
    backgroundImage_ = image;
    addRendererNode(image, imageZ, backgroundTag);
}

bool Layout::showBackgroundImage()
{
    if (!backgroundImage_ || backgroundImageName_.empty())
        return false;
    const std::string& name = backgroundImageName_;
    bool shown = false;
    if (imageScale9_) {
        auto* image = static_cast<extension::Scale9Sprite*>(backgroundImage_.get());
        shown = backgroundImageSource_ == imageFile ? image->initWithFile(name)
                                                    : image->initWithSpriteFrameName(name);
        if (shown) {
            image->setCapInsets(backgroundImageInsets_);
            image->setPreferredSize(size_);
        }
    } else {
        auto* image = static_cast<Sprite*>(backgroundImage_.get());
        if (backgroundImageSource_ == imageFile) {
            image->setTextureFromFile(name);
            shown = image->texture() != nullptr;
        } else if (SpriteFrame* frame = SpriteFrameCache::instance()->frameByName(name)) {
            image->setSpriteFrame(frame);
            shown = true;
        }
    }
    if (!shown) {
        engineLog("Layout: the background image '%s' of '%s' could not be shown", name.c_str(),
                  name_.c_str());
        return false;
    }
    backgroundImage_->setColor(color());
    backgroundImage_->setOpacity(opacity());
    backgroundImageSize_ = backgroundImage_->contentSize();
    backgroundImage_->setPosition(Point(size_.width * 0.5f, size_.height * 0.5f));
    return true;
}

void Layout::fitBackgroundImage()
{
    if (!backgroundImage_)
        return;
    backgroundImage_->setPosition(Point(size_.width * 0.5f, size_.height * 0.5f));
    if (imageScale9_ && !backgroundImageName_.empty())
        static_cast<extension::Scale9Sprite*>(backgroundImage_.get())->setPreferredSize(size_);
}

void Layout::setImageScale9(bool scale9)
{
    if (scale9 == imageScale9_)
        return;
    if (backgroundImage_) {
        removeRendererNode(backgroundImage_.get());
        backgroundImage_.reset();
    }
    imageScale9_ = scale9;
    makeBackgroundImageNode();
    showBackgroundImage();
}

void Layout::setBackgroundImageInsets(const Rect& insets)
{
    backgroundImageInsets_ = insets;
    if (imageScale9_ && backgroundImage_)
        static_cast<extension::Scale9Sprite*>(backgroundImage_.get())->setCapInsets(insets);
}

// ---------------------------------------------------------------------------------------
// Cloning

Widget* Layout::newBlankCopy() const
{
    return Layout::create();
}

void Layout::copyOwnProperties(const Widget* model)
{
    const auto* layout = dynamic_cast<const Layout*>(model);
    if (!layout)
        return;
    setImageScale9(layout->imageScale9_);
    setBackgroundImageInsets(layout->backgroundImageInsets_);
    setBackgroundImage(layout->backgroundImageName_, layout->backgroundImageSource_);
    setSolidColor(layout->solidColor_);
    setGradientColors(layout->gradientStart_, layout->gradientEnd_);
    setGradientDirection(layout->gradientDirection_);
    setBackgroundOpacity(static_cast<uint8_t>(layout->backgroundOpacity_));
    setColorKind(layout->colorKind_);
    setLayoutKind(layout->layoutKind_);
    setClipping(layout->clipping_);
}

} // namespace vn::gui
