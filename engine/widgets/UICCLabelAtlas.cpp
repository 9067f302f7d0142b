/*
 * Keeps a label without a texture atlas from drawing: draw() hands over to LabelAtlas::draw() only
 * once a character map has supplied one.
 */
#include "engine/widgets/UICCLabelAtlas.h"

namespace vn::gui {

UICCLabelAtlas* UICCLabelAtlas::create()
{
    return createAutoreleased<UICCLabelAtlas>([](UICCLabelAtlas* label) { return label->init(); });
}

void UICCLabelAtlas::draw(Renderer* renderer, const Matrix4& transform, bool transformUpdated)
{
    if (!textureAtlas())
        return;
    LabelAtlas::draw(renderer, transform, transformUpdated);
}

} // namespace vn::gui
