// vn::MenuItemImage: a sprite menu item made from image files: a sprite for each name that
// is not empty (a file that cannot be loaded leaves its role empty). The close buttons of
// the application are these. Made by create() (autoreleased). Main thread only.
//
//     MenuItemImage* close = MenuItemImage::create("CloseNormal.png", "CloseSelected.png",
//                                                  [](Object*) { Director::instance()->end(); });
//     Menu* menu = Menu::createWithItems({close});
#pragma once

#include <string>

#include "engine/scene/MenuItemSprite.h"

namespace vn {

class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage* create();
    static MenuItemImage* create(const std::string& normal, const std::string& selected,
                                 const MenuCallback& callback);
    static MenuItemImage* create(const std::string& normal, const std::string& selected,
                                 const std::string& disabled, const MenuCallback& callback);

    // Three empty names and no callback.
    bool init() override;
    virtual bool initWithFiles(const std::string& normal, const std::string& selected,
                               const std::string& disabled, const MenuCallback& callback);

protected:
    template <class U, class Init> friend U* createAutoreleased(Init);
    MenuItemImage() = default;
};

} // namespace vn
