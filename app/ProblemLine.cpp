/*
 * Makes a label in one shared helper, redLabel, and lets the two public functions differ in
 * alignment and position. A null from the helper is already logged and is passed on to the caller
 * unplaced.
 */
#include "app/ProblemLine.h"

#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/scene/LabelTTF.h"

namespace {
constexpr char font[] = "Arial";

vn::LabelTTF* redLabel(const std::string& text, vn::TextHAlignment alignment)
{
    // A visible width of 480 leaves 480 - 16 - 160 = 304 points for the text.
    const float width = vn::Director::instance()->visibleSize().width - 2 * ProblemLine::margin -
                        ProblemLine::statisticsWidth;
    vn::LabelTTF* label =
        vn::LabelTTF::create(text, font, ProblemLine::fontSize, vn::Size(width, 0.0f), alignment);
    if (!label) {
        vn::engineLog("ProblemLine: cannot show \"%s\"", text.c_str());
        return nullptr;
    }
    label->setColor(vn::ColorRGB::red);
    return label;
}
} // namespace

vn::LabelTTF* ProblemLine::createCentred(const std::string& text)
{
    vn::LabelTTF* label = redLabel(text, vn::TextHAlignment::CENTER);
    if (label) {
        vn::Director* director = vn::Director::instance();
        const vn::Size visible = director->visibleSize();
        const vn::Point origin = director->visibleOrigin();
        label->setPosition(vn::Point(origin.x + visible.width / 2, origin.y + visible.height / 2));
    }
    return label;
}

vn::LabelTTF* ProblemLine::createAboveCloseButton(const std::string& text, float closeButtonHeight)
{
    vn::LabelTTF* label = redLabel(text, vn::TextHAlignment::RIGHT);
    if (label) {
        vn::Director* director = vn::Director::instance();
        const vn::Size visible = director->visibleSize();
        const vn::Point origin = director->visibleOrigin();
        // With the lower right corner as anchor, extra lines grow upwards, away from the button.
        // Visible width 480, origin (0, 0) and a button 40 high put that corner at (472, 48).
        label->setAnchor(vn::Point(1.0f, 0.0f));
        label->setPosition(
            vn::Point(origin.x + visible.width - margin, origin.y + closeButtonHeight + margin));
    }
    return label;
}
