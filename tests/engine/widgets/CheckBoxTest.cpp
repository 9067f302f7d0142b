// Check boxes on the real GL view: the five images in their roles, toggling once per release
// over the box, and the receivers.
#include "engine/widgets/CheckBox.h"

#include <gtest/gtest.h>

#include "tests/engine/widgets/WidgetTestSupport.h"

namespace vn::testing {
namespace {

using gui::CheckBox;
using gui::Widget;

// Builds one check box from five images of different colours and tells its state from two pixels:
// the corner shows the box image in use and the middle shows the cross, if there is one. Touch
// codes go to recorder and selection codes to selections, so a test can check that a touch arrived
// without a toggle. The box is returned unplaced; shown() expects it at (200, 200).
class CheckBoxTest : public ControlSceneTest {
protected:
    // A 20 x 20 box whose crosses are 8 x 8 in the middle, each image its own colour.
    CheckBox* checkBox()
    {
        CheckBox* box = CheckBox::create();
        box->loadBoxImage(png("box.png", Picture(20, 20, ColorRGBA::white)));
        box->loadBoxSelectedImage(png("selected.png", Picture(20, 20, ColorRGBA::yellow)));
        box->loadBoxDisabledImage(png("disabled.png", Picture(20, 20, ColorRGBA::gray)));
        // The cross picture is transparent outside its 8 x 8 square, so the box image stays
        // visible around it.
        Picture cross(20, 20, ColorRGBA(0, 0, 0, 0));
        cross.fill(6, 6, 14, 14, ColorRGBA::green);
        box->loadCrossImage(png("cross.png", cross));
        // The same picture is refilled after cross.png was made from it, so the two files differ
        // only in the colour of the square.
        cross.fill(6, 6, 14, 14, ColorRGBA::magenta);
        box->loadCrossDisabledImage(png("crossDisabled.png", cross));
        box->setTouchable(true);
        box->setTouchReceiver(recorder.get(), &CodeRecorder::onCode);
        box->setSelectionReceiver(selections.get(), &CodeRecorder::onControl<CheckBox>);
        return box;
    }
    // The colours at the box's corner and middle, as drawn.
    std::pair<ColorRGBA, ColorRGBA> shown()
    {
        const vntest::FrameImage f = frame();
        // A box at (200, 200) covers 190..210 and its cross 196..204, so (192, 192) is on the box
        // but clear of the cross.
        return {f.pixel(192, 192), f.pixel(200, 200)};
    }

    RefPtr<CodeRecorder> selections = RefPtr<CodeRecorder>::adopt(new CodeRecorder());
};

TEST_F(CheckBoxTest, ShowsEachOfItsFiveImagesInItsRole)
{
    CheckBox* box = place(checkBox(), 200, 200);
    EXPECT_EQ(box->describe(), "CheckBox");
    EXPECT_FALSE(box->isSelected());
    EXPECT_EQ(box->size(), Size(20, 20));

    struct Case {
        const char* name;
        bool selected;
        bool bright;
        bool pressed;
        ColorRGBA corner, middle;
    };
    // The rows run in order on one box, so each starts from the state the row before left. The
    // last repeats the second after two disabled rows, to show that the normal images return.
    const Case cases[] = {
        {"unselected", false, true, false, ColorRGBA::white, ColorRGBA::white},
        {"selected", true, true, false, ColorRGBA::white, ColorRGBA::green},
        {"pressed", false, true, true, ColorRGBA::yellow, ColorRGBA::yellow},
        {"pressed while selected", true, true, true, ColorRGBA::yellow, ColorRGBA::green},
        {"disabled", false, false, false, ColorRGBA::gray, ColorRGBA::gray},
        {"disabled and selected", true, false, false, ColorRGBA::gray, ColorRGBA::magenta},
        {"selected after being disabled", true, true, false, ColorRGBA::white, ColorRGBA::green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->setSelected(c.selected);
        box->setBright(c.bright);
        // Focus set by hand stands in for a press here, so no touch is involved and nothing
        // toggles the selection.
        if (c.pressed)
            box->setFocused(true);
        const auto [corner, middle] = shown();
        EXPECT_EQ(corner, c.corner);
        EXPECT_EQ(middle, c.middle);
        // Without this the rows after a pressed one would start with the box still pressed.
        box->setFocused(false);
    }
}

TEST_F(CheckBoxTest, AReleaseOverTheBoxTogglesItOnceAndOneThatMovedOffDoesNot)
{
    CheckBox* box = place(checkBox(), 200, 200);
    mouse().press(200, 200);
    EXPECT_FALSE(box->isSelected()); // only a release toggles
    // (205, 205) is still inside the box, which ends at 210, so this move reports a code but does
    // not cost the toggle.
    mouse().moveTo(205, 205);
    mouse().release();
    EXPECT_TRUE(box->isSelected());
    EXPECT_EQ(selections->codes, (std::vector<int32_t>{CheckBox::selectionSelected}));
    EXPECT_EQ(selections->senders, (std::vector<Widget*>{box}));
    EXPECT_EQ(recorder->codes,
              (std::vector<int32_t>{Widget::touchBegan, Widget::touchMoved, Widget::touchEnded}));
    EXPECT_EQ(shown().second, ColorRGBA::green);

    mouse().click(200, 200);
    EXPECT_FALSE(box->isSelected());
    // The second click goes the other way, from selected to unselected, with a code of its own.
    EXPECT_EQ(selections->codes.back(), CheckBox::selectionUnselected);

    // Moved off before the release: no toggle, and no code for the release.
    recorder->codes.clear();
    mouse().press(200, 200);
    mouse().moveTo(300, 300);
    mouse().release();
    EXPECT_FALSE(box->isSelected());
    // The two codes are those of the toggles above; the release outside added none.
    EXPECT_EQ(selections->codes.size(), 2u);
    EXPECT_EQ(recorder->codes, (std::vector<int32_t>{Widget::touchBegan, Widget::touchMoved}));

    // A null selection receiver is simply not told.
    box->setSelectionReceiver(static_cast<CodeRecorder*>(nullptr), &CodeRecorder::onControl<CheckBox>);
    mouse().click(200, 200);
    // The box still changes state with nobody to tell, and the old receiver hears nothing more.
    EXPECT_TRUE(box->isSelected());
    EXPECT_EQ(selections->codes.size(), 2u);
}

TEST_F(CheckBoxTest, DisabledOrHiddenDuringATouchItDoesNotToggle)
{
    CheckBox* box = place(checkBox(), 200, 200);
    struct Step {
        const char* name;
        // The flag goes straight to the setter: false switches the box off in mid-touch, and true
        // puts it back for the next step.
        void (*apply)(CheckBox*, bool undo);
    };
    const Step steps[] = {
        {"disabled", [](CheckBox* b, bool undo) { b->setEnabled(undo); }},
        {"hidden", [](CheckBox* b, bool undo) { b->setVisible(undo); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        recorder->codes.clear();
        mouse().press(200, 200);
        // This happens between press and release, so the release finds a box that may no longer
        // take it.
        step.apply(box, false);
        mouse().release();
        EXPECT_FALSE(box->isSelected());
        EXPECT_TRUE(selections->codes.empty());
        // The began code from before the switch is the only one; the release gives neither an
        // ended code nor a toggle.
        EXPECT_EQ(recorder->codes, (std::vector<int32_t>{Widget::touchBegan}));
        EXPECT_FALSE(box->isFocused());
        step.apply(box, true);
        // The corner would be yellow if the box had kept its pressed image through the
        // interruption.
        EXPECT_EQ(shown().first, ColorRGBA::white); // the normal look, not the pressed one
    }
}

TEST_F(CheckBoxTest, ACloneKeepsTheImagesAndTheSelection)
{
    // The model is never placed, so what is drawn below comes from the copy.
    CheckBox* model = checkBox();
    model->setSelected(true);
    auto* copy = dynamic_cast<CheckBox*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isSelected());
    place(copy, 200, 200);
    // Green needs both things copied: without the cross image or without the selection the middle
    // would be white.
    EXPECT_EQ(shown().second, ColorRGBA::green);
}

} // namespace
} // namespace vn::testing
