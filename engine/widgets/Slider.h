// vn::gui::Slider: a bar with a progress image and a thumb ("ball") that a touch drags; the
// percent (0..100) follows the touch along the bar, clamped at its ends, and a receiver is
// told of every change. Bar and progress can be nine-slice sprites. Owns its renderer
// nodes; made by create() (autoreleased); main thread only.
//
//     Slider* volume = Slider::create();
//     volume->loadBarImage("track.png");
//     volume->loadProgressImage("filled.png");
//     volume->loadBallNormalImage("thumb.png");
//     volume->setTouchable(true);
//     volume->setPercentReceiver(this, &Options::onVolume);
#pragma once

#include <cstdint>
#include <string>

#include "engine/scene/Sprite.h"
#include "engine/widgets/Widget.h"

namespace vn::extension {
class Scale9Sprite;
}

namespace vn::gui {

class Slider;

// A receiver's member operation taking the slider and percentChanged.
using PercentHandler = void (Object::*)(Slider* sender, int32_t code);

class Slider : public Widget {
public:
    static constexpr int32_t percentChanged = 0;

    static Slider* create();

    std::string describe() const override { return "Slider"; }

    // Each takes a file name (imageFile) or a sprite-frame name (imageFrame); an empty name
    // changes nothing. Bar and progress may be nine-slice; the balls are plain sprites.
    void loadBarImage(const std::string& name, int32_t source = imageFile);
    void loadProgressImage(const std::string& name, int32_t source = imageFile);
    void loadBallNormalImage(const std::string& name, int32_t source = imageFile);
    void loadBallPressedImage(const std::string& name, int32_t source = imageFile);
    void loadBallDisabledImage(const std::string& name, int32_t source = imageFile);
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return scale9Enabled_; }
    void setCapInsets(const Rect& insets); // bar and progress
    // Clamped to 0..100; moves the ball and cuts the progress image.
    void setPercent(int32_t percent);
    int32_t percent() const { return percent_; }
    float barLength() const { return barLength_; }
    // Not retained, like the touch receiver.
    void setPercentReceiver(Object* receiver, PercentHandler handler);
    template <class T> void setPercentReceiver(T* receiver, void (T::*handler)(Slider*, int32_t))
    {
        setPercentReceiver(static_cast<Object*>(receiver), static_cast<PercentHandler>(handler));
    }

    Node* barRenderer() const { return bar_.renderer.get(); }
    Node* progressRenderer() const { return progress_.renderer.get(); }
    Node* ballNode() const { return ballNode_.get(); }
    Sprite* ballNormalRenderer() const { return balls_[ballNormal].sprite.get(); }
    Sprite* ballPressedRenderer() const { return balls_[ballPressed].sprite.get(); }
    Sprite* ballDisabledRenderer() const { return balls_[ballDisabled].sprite.get(); }

    // --- overrides
    const Size& contentSize() const override { return bar_.renderer->contentSize(); }
    // The bar as drawn: centred on the position whatever the anchor (the renderers keep
    // their own anchors), edges included.
    bool hitTest(const Point& point) override;
    // Sets the percent from where the touch lies along the bar.
    bool handleTouchBegin(Touch* touch, Event* event) override;
    // Drags the ball: no hit test, focus change or touch code while dragging. A slider
    // disabled or hidden during the drag keeps its percent.
    void handleTouchMove(Touch* touch, Event* event) override;
    void setSizeIgnored(bool ignored) override;
    Node* renderNode() override { return bar_.renderer.get(); }
    void sizeChanged() override;
    void createRenderers() override;
    void showNormalState() override;
    void showPressedState() override;
    void showDisabledState() override;
    Widget* newBlankCopy() const override { return Slider::create(); }
    void copyOwnProperties(const Widget* model) override;

private:
    enum Ball { ballNormal = 0, ballPressed, ballDisabled, ballCount };
    struct Image {
        RefPtr<Node> renderer; // a sprite, or a nine-slice sprite while scale9Enabled_
        std::string name;
        int32_t source = imageFile;
        Rect insets;
    };
    struct BallImage {
        RefPtr<Sprite> sprite;
        std::string name;
        int32_t source = imageFile;
    };

    Node* makeRenderer(bool progress) const;
    static extension::Scale9Sprite* scale9(const Image& image);
    void loadBar(const std::string& name, int32_t source);
    void loadProgress(const std::string& name, int32_t source);
    void loadBall(Ball ball, const std::string& name, int32_t source);
    void fitBar();
    void fitProgress();
    void showBall(Ball ball);
    // The percent for a point in world coordinates, from its place along the bar.
    int32_t percentAt(const Point& worldPoint);
    void notifyPercentReceiver();

    Image bar_;
    Image progress_;
    Size progressImageSize_;
    BallImage balls_[ballCount];
    RefPtr<Node> ballNode_;
    float barLength_ = 0.0f;
    int32_t percent_ = 0;
    bool scale9Enabled_ = false;
    bool prevSizeIgnored_ = true;
    Object* percentReceiver_ = nullptr; // not retained
    PercentHandler percentHandler_ = nullptr;
};

} // namespace vn::gui
