#include "engine/scene/MenuItemImage.h"

#include "engine/scene/Sprite.h"

namespace vn {

namespace {

// A sprite for a name that is not empty; null for an empty name or a file that cannot be
// loaded (the sprite logs why).
Node* imageFor(const std::string& file)
{
    return file.empty() ? nullptr : Sprite::create(file);
}

} // namespace

MenuItemImage* MenuItemImage::create()
{
    return createAutoreleased<MenuItemImage>([](MenuItemImage* item) { return item->init(); });
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const MenuCallback& callback)
{
    return create(normal, selected, std::string(), callback);
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, const MenuCallback& callback)
{
    return createAutoreleased<MenuItemImage>(
        [&](MenuItemImage* item) { return item->initWithFiles(normal, selected, disabled, callback); });
}

bool MenuItemImage::init()
{
    return initWithFiles(std::string(), std::string(), std::string(), MenuCallback());
}

bool MenuItemImage::initWithFiles(const std::string& normal, const std::string& selected,
                                  const std::string& disabled, const MenuCallback& callback)
{
    return initWithImages(imageFor(normal), imageFor(selected), imageFor(disabled), callback);
}

} // namespace vn
