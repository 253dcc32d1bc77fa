#include "engine/scene/Menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/core/RefPtr.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchAllAtOnce.h"
#include "engine/events/Touch.h"
#include "engine/platform/ios/GLView.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/ImageEncoders.h"
#include "tests/support/RendererFixture.h"

namespace engine {
namespace {

using Log = std::vector<std::string>;

constexpr float kWindowHeight = 960;

enum class Phase { BEGIN, MOVE, END, CANCEL };

// One platform touch: its identity and where it is, in GL coordinates (origin lower left).
struct Step {
    Phase phase;
    std::intptr_t id;
    float x;
    float y;
};

// The Director with a GL view of 640 × 960 points, white button images in the bundle, and an
// all-at-once listener at fixed priority 1, as the game's screens register one, logging what
// reaches it.
class MenuTest : public test::RendererFixture {
protected:
    void SetUp() override {
        test::RendererFixture::SetUp();
        director = Director::getInstance();
        auto* view = new test::RecordingGLView(&viewLog);
        director->setGLView(view);
        view->release();
        test::writeWhitePng(bundle, "button.png", 100, 50);
        test::writeWhitePng(bundle, "button_on.png", 100, 50);
        test::writeWhitePng(bundle, "button_off.png", 100, 50);

        auto* listener = EventListenerTouchAllAtOnce::create();
        listener->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event*) {
            record("began", touches);
        };
        listener->onTouchesEnded = [this](const std::vector<Touch*>& touches, Event*) {
            record("ended", touches);
        };
        director->getEventDispatcher()->addListenerWithPriority(listener, 1);
    }

    void record(const char* what, const std::vector<Touch*>& touches) {
        for (Touch* touch : touches) {
            others.push_back(std::string(what) + " " + std::to_string(touch->getID()));
        }
    }

    // A button of 100 × 50 points centred at (x, y) that logs its name when activated.
    MenuItemImage* button(const std::string& name, float x, float y) {
        MenuItemImage* item =
            MenuItemImage::create("button.png", "button_on.png", "button_off.png",
                                  [this, name](Ref*) { activated.push_back(name); });
        EXPECT_NE(item, nullptr);
        item->setPosition(x, y);
        return item;
    }

    // As the game places its menus: the anchor counts, so the menu's origin is the window's and
    // item positions are window positions.
    static Menu* windowMenu(Menu* menu) {
        EXPECT_NE(menu, nullptr);
        menu->setIgnoreAnchorPointForPosition(false);
        return menu;
    }

    // Makes the scene the running one.
    void run(Scene* scene) {
        if (director->getRunningScene() == nullptr) {
            director->runFirstScene(scene);
        } else {
            director->replaceScene(scene);
        }
        director->drawFrame();
        ASSERT_EQ(director->getRunningScene(), scene);
    }

    void send(const Step& step) {
        GLView* view = director->getOpenGLView();
        const std::intptr_t ids[] = {step.id};
        // The platform counts from the top of the view.
        const float xs[] = {step.x};
        const float ys[] = {kWindowHeight - step.y};
        switch (step.phase) {
            case Phase::BEGIN:
                view->beginTouches(1, ids, xs, ys);
                break;
            case Phase::MOVE:
                view->moveTouches(1, ids, xs, ys);
                break;
            case Phase::END:
                view->endTouches(1, ids, xs, ys);
                break;
            case Phase::CANCEL:
                view->cancelTouches(1, ids, xs, ys);
                break;
        }
    }

    void send(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            send(step);
        }
    }

    Director* director = nullptr;
    Log viewLog;
    Log activated;
    Log others;
};

// Items A at (100, 100) and B at (300, 100), 100 × 50 each; C, when a case adds it, overlaps
// A's right half; S at (400, 400) is scaled to 0.8, so it spans x 360 to 440.
TEST_F(MenuTest, TouchSequencesSelectAndActivateTheItemUnderTheFinger) {
    using Items = std::map<std::string, MenuItem*>;
    struct Case {
        const char* name;
        std::function<void(Menu*, Node*, Items&)> arrange;
        std::vector<Step> steps;
        Log activated;
        Log others;
    };
    const Step beginA{Phase::BEGIN, 1, 100, 100};
    const Step endA{Phase::END, 1, 100, 100};
    const auto none = [](Menu*, Node*, Items&) {};
    const std::vector<Case> cases = {
        {"A to A", none, {beginA, endA}, {"A"}, {}},
        {"A, off every item, ended there",
         none,
         {beginA, {Phase::MOVE, 1, 100, 300}, {Phase::END, 1, 100, 300}},
         {},
         {}},
        {"A, off, back onto A",
         none,
         {beginA, {Phase::MOVE, 1, 100, 300}, {Phase::MOVE, 1, 110, 110}, endA},
         {"A"},
         {}},
        {"A to B",
         none,
         {beginA, {Phase::MOVE, 1, 300, 100}, {Phase::END, 1, 300, 100}},
         {"B"},
         {}},
        // The ended step does not look at the position again.
        {"A, ended off A without a move", none, {beginA, {Phase::END, 1, 100, 300}}, {"A"}, {}},
        {"outside every item",
         none,
         {{Phase::BEGIN, 1, 500, 500}, {Phase::END, 1, 500, 500}},
         {},
         {"began 0", "ended 0"}},
        {"cancelled on A", none, {beginA, {Phase::CANCEL, 1, 100, 100}}, {}, {}},
        {"disabled A",
         [](Menu*, Node*, Items& items) { items["A"]->setEnabled(false); },
         {beginA, endA},
         {},
         {"began 0", "ended 0"}},
        {"invisible A",
         [](Menu*, Node*, Items& items) { items["A"]->setVisible(false); },
         {beginA, endA},
         {},
         {"began 0", "ended 0"}},
        {"invisible parent",
         [](Menu*, Node* parent, Items&) { parent->setVisible(false); },
         {beginA, endA},
         {},
         {"began 0", "ended 0"}},
        {"disabled menu",
         [](Menu* menu, Node*, Items&) { menu->setEnabled(false); },
         {beginA, endA},
         {},
         {"began 0", "ended 0"}},
        // The second finger is refused and so reaches the other listeners.
        {"a second finger",
         none,
         {beginA, {Phase::BEGIN, 2, 300, 100}, {Phase::END, 2, 300, 100}, endA},
         {"A"},
         {"began 1", "ended 1"}},
        {"overlapping items: the later child wins",
         [this](Menu* menu, Node*, Items& items) {
             items["C"] = button("C", 140, 100);
             menu->addChild(items["C"]);
         },
         {{Phase::BEGIN, 1, 120, 100}, {Phase::END, 1, 120, 100}},
         {"C"},
         {}},
        {"0.8-scaled item, just inside its scaled edge",
         none,
         {{Phase::BEGIN, 1, 362, 400}, {Phase::END, 1, 362, 400}},
         {"S"},
         {}},
        {"0.8-scaled item, just outside its scaled edge",
         none,
         {{Phase::BEGIN, 1, 358, 400}, {Phase::END, 1, 358, 400}},
         {},
         {"began 0", "ended 0"}},
        {"0.8-scaled item, inside its unscaled rectangle only",
         none,
         {{Phase::BEGIN, 1, 445, 420}, {Phase::END, 1, 445, 420}},
         {},
         {"began 0", "ended 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Items items;
        items["A"] = button("A", 100, 100);
        items["B"] = button("B", 300, 100);
        items["S"] = button("S", 400, 400);
        items["S"]->setScale(0.8f);
        Menu* menu = windowMenu(Menu::create(items["A"], items["B"], items["S"], nullptr));
        Node* parent = Node::create();
        parent->addChild(menu);
        Scene* scene = Scene::create();
        scene->addChild(parent);
        c.arrange(menu, parent, items);
        run(scene);

        activated.clear();
        others.clear();
        send(c.steps);
        EXPECT_EQ(activated, c.activated);
        EXPECT_EQ(others, c.others);
        EXPECT_EQ(menu->getState(), Menu::State::WAITING);
        for (const auto& entry : items) {
            EXPECT_FALSE(entry.second->isSelected()) << entry.first;
        }
    }
}

TEST_F(MenuTest, ItemsTakeTheirIndexAsZOrderAndTheMenuCoversTheWindow) {
    MenuItemImage* a = button("A", 0, 0);
    MenuItemImage* b = button("B", 0, 0);
    MenuItemImage* c = button("C", 0, 0);
    // Items after the first null are left out.
    Menu* menu = Menu::create(a, b, nullptr, c);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getChildrenCount(), 2u);
    EXPECT_EQ(a->getLocalZOrder(), 0);
    EXPECT_EQ(b->getLocalZOrder(), 1);
    EXPECT_EQ(c->getParent(), nullptr);
    EXPECT_TRUE(menu->getContentSize().equals(Size(640, 960)));
    EXPECT_TRUE(menu->getPosition().equals(Vec2(320, 480)));
    // The position names the lower-left corner: the menu's origin is the window's centre.
    EXPECT_TRUE(menu->convertToWorldSpace(Vec2(10, 20)).equals(Vec2(330, 500)));
    EXPECT_EQ(menu->getDescription(), "<Menu | Tag = -1>");
    EXPECT_EQ(a->getDescription(), "<MenuItem | tag = -1>");
    EXPECT_EQ(Menu::create(nullptr)->getChildrenCount(), 0u);
    EXPECT_EQ(Menu::create()->getChildrenCount(), 0u);
}

TEST_F(MenuTest, SpriteItemsShowTheImageOfTheirState) {
    // Which of normal, selected and disabled images show ("-" for an image the item lacks).
    struct Case {
        const char* name;
        const char* selectedFile;
        const char* disabledFile;
        std::function<void(MenuItemSprite*)> act;
        const char* shown;
    };
    const auto idle = [](MenuItemSprite*) {};
    const std::vector<Case> cases = {
        {"all images, idle", "button_on.png", "button_off.png", idle, "N.."},
        {"all images, selected", "button_on.png", "button_off.png",
         [](MenuItemSprite* item) { item->selected(); }, ".S."},
        {"all images, selected then unselected", "button_on.png", "button_off.png",
         [](MenuItemSprite* item) {
             item->selected();
             item->unselected();
         },
         "N.."},
        {"all images, disabled", "button_on.png", "button_off.png",
         [](MenuItemSprite* item) { item->setEnabled(false); }, "..D"},
        {"all images, disabled and enabled again", "button_on.png", "button_off.png",
         [](MenuItemSprite* item) {
             item->setEnabled(false);
             item->setEnabled(true);
         },
         "N.."},
        {"no selected image, selected", "", "button_off.png",
         [](MenuItemSprite* item) { item->selected(); }, "N-."},
        {"no disabled image, disabled", "button_on.png", "",
         [](MenuItemSprite* item) { item->setEnabled(false); }, "N.-"},
        {"selected image missing on disk, selected", "absent.png", "button_off.png",
         [](MenuItemSprite* item) { item->selected(); }, "N-."},
        // The normal image stays: null is refused, and it cannot be the selected image too.
        {"normal image set to null", "button_on.png", "button_off.png",
         [](MenuItemSprite* item) { item->setNormalImage(nullptr); }, "N.."},
        {"normal image offered as the selected one", "", "button_off.png",
         [](MenuItemSprite* item) {
             item->setSelectedImage(item->getNormalImage());
             item->selected();
         },
         "N-."},
        {"selected image taken away", "button_on.png", "button_off.png",
         [](MenuItemSprite* item) {
             item->setSelectedImage(nullptr);
             item->selected();
         },
         "N-."},
        // The item alone holds its images, and each is passed again in another role.
        {"set up again with its images swapped", "button_on.png", "button_off.png",
         [](MenuItemSprite* item) {
             Node* normal = item->getNormalImage();
             Node* selected = item->getSelectedImage();
             Node* disabled = item->getDisabledImage();
             item->retain();
             ReleasePoolManager::getInstance()->getCurrentPool()->clear();
             item->initWithNormalSprite(selected, disabled, normal, nullptr);
             item->autorelease();
             EXPECT_EQ(item->getNormalImage(), selected);
             EXPECT_EQ(item->getSelectedImage(), disabled);
             EXPECT_EQ(item->getDisabledImage(), normal);
             item->selected();
         },
         ".S."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuItemImage* item =
            MenuItemImage::create("button.png", c.selectedFile, c.disabledFile, nullptr);
        ASSERT_NE(item, nullptr);
        c.act(item);
        std::string shown;
        const char letters[] = {'N', 'S', 'D'};
        Node* images[] = {item->getNormalImage(), item->getSelectedImage(),
                          item->getDisabledImage()};
        for (int i = 0; i < 3; ++i) {
            shown += images[i] == nullptr ? '-' : images[i]->isVisible() ? letters[i] : '.';
        }
        EXPECT_EQ(shown, c.shown);
        // Every image present is a child, tagged by its role, anchored at its lower left.
        std::size_t present = 0;
        for (int i = 0; i < 3; ++i) {
            if (images[i] != nullptr) {
                ++present;
                EXPECT_EQ(images[i]->getParent(), item);
                EXPECT_EQ(images[i]->getTag(), i + 1);
                EXPECT_TRUE(images[i]->getAnchorPoint().equals(Vec2(0, 0)));
            }
        }
        EXPECT_EQ(item->getChildrenCount(), present);
        EXPECT_TRUE(item->getContentSize().equals(Size(100, 50)));
    }

    // No normal image at all: an empty item, which a menu never finds under a finger.
    MenuItemImage* empty = MenuItemImage::create("absent.png", "", nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getNormalImage(), nullptr);
    EXPECT_TRUE(empty->getContentSize().equals(Size(0, 0)));
    empty->selected();
    EXPECT_TRUE(empty->isSelected());
}

TEST_F(MenuTest, AnItemWhoseImagesTheGameTookOutStillShowsTheImageOfItsState) {
    // The images are children, so emptying the item takes them out; once nothing else holds
    // them, the item's state changes still reach them.
    for (const bool cleanup : {true, false}) {
        SCOPED_TRACE(cleanup ? "with cleanup" : "without cleanup");
        MenuItemImage* item =
            MenuItemImage::create("button.png", "button_on.png", "button_off.png", nullptr);
        ASSERT_NE(item, nullptr);
        item->retain();
        item->removeAllChildrenWithCleanup(cleanup);
        ReleasePoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(item->getChildrenCount(), 0u);
        item->selected();
        EXPECT_FALSE(item->getNormalImage()->isVisible());
        EXPECT_TRUE(item->getSelectedImage()->isVisible());
        item->unselected();
        item->setEnabled(false);
        EXPECT_FALSE(item->getNormalImage()->isVisible());
        EXPECT_TRUE(item->getDisabledImage()->isVisible());
        item->release();
    }
}

// An image that has a parent (another item, this item in another role, any node) is refused by
// each image setter with one log line naming it and its parent; the item keeps its images, its
// children and its size, and the image stays where it was.
TEST_F(MenuTest, AnImageThatHasAParentIsRefusedAndTheItemKeepsItsOwn) {
    test::writeWhitePng(bundle, "wide.png", 120, 60);
    using Setter = void (MenuItemSprite::*)(Node*);
    struct Role {
        const char* name;
        Setter set;
    };
    const std::vector<Role> roles = {
        {"normal", &MenuItemSprite::setNormalImage},
        {"selected", &MenuItemSprite::setSelectedImage},
        {"disabled", &MenuItemSprite::setDisabledImage},
    };
    // Where the offered image is, from the item, the other item and a plain node holding a
    // sprite; the parent's name as the log line names it.
    struct Source {
        const char* name;
        std::function<Node*(MenuItemSprite* item, MenuItemSprite* other, Node* holder, Setter set)>
            image;
        const char* parent;
    };
    const std::vector<Source> sources = {
        {"the other item's normal image",
         [](MenuItemSprite*, MenuItemSprite* other, Node*, Setter) {
             return other->getNormalImage();
         },
         "b"},
        {"the other item's selected image",
         [](MenuItemSprite*, MenuItemSprite* other, Node*, Setter) {
             return other->getSelectedImage();
         },
         "b"},
        {"this item's image in another role",
         [](MenuItemSprite* item, MenuItemSprite*, Node*, Setter set) {
             return set == &MenuItemSprite::setDisabledImage ? item->getSelectedImage()
                                                             : item->getDisabledImage();
         },
         "a"},
        {"a sprite under a plain node",
         [](MenuItemSprite*, MenuItemSprite*, Node* holder, Setter) {
             return holder->getChildren().at(0);
         },
         "holder"},
    };
    for (const Role& role : roles) {
        for (const Source& source : sources) {
            SCOPED_TRACE(std::string(role.name) + " image set to " + source.name);
            MenuItemImage* a = button("A", 100, 100);
            a->setName("a");
            MenuItemImage* b = MenuItemImage::create("wide.png", "wide.png", "wide.png", nullptr);
            ASSERT_NE(b, nullptr);
            b->setName("b");
            Node* holder = Node::create();
            holder->setName("holder");
            holder->addChild(Sprite::create("wide.png"));
            Menu* menu = Menu::create(a, b, nullptr);
            ASSERT_NE(menu, nullptr);
            const std::vector<Node*> aImages = {a->getNormalImage(), a->getSelectedImage(),
                                                a->getDisabledImage()};
            const std::vector<Node*> bImages = {b->getNormalImage(), b->getSelectedImage(),
                                                b->getDisabledImage()};
            Node* image = source.image(a, b, holder, role.set);
            ASSERT_NE(image, nullptr);
            Node* parent = image->getParent();

            testing::internal::CaptureStdout();
            (a->*role.set)(image);
            const std::string log = testing::internal::GetCapturedStdout();
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
            EXPECT_NE(log.find(std::string("'") + source.parent + "'"), std::string::npos) << log;

            EXPECT_EQ(image->getParent(), parent);
            for (const auto& [item, images] :
                 {std::make_pair(a, aImages), std::make_pair(b, bImages)}) {
                EXPECT_EQ((std::vector<Node*>{item->getNormalImage(), item->getSelectedImage(),
                                              item->getDisabledImage()}),
                          images)
                    << item->getName();
                // Its images are its children, once each, and nothing else is, and only the
                // normal image shows.
                EXPECT_EQ(
                    std::vector<Node*>(item->getChildren().begin(), item->getChildren().end()),
                    images)
                    << item->getName();
                for (Node* own : images) {
                    EXPECT_EQ(own->getParent(), item);
                    EXPECT_EQ(own->isVisible(), own == images[0]);
                }
            }
            EXPECT_TRUE(a->getContentSize().equals(Size(100, 50)));
            EXPECT_TRUE(b->getContentSize().equals(Size(120, 60)));
            EXPECT_EQ(holder->getChildrenCount(), 1u);
        }
    }
}

TEST_F(MenuTest, CallbacksMayRemoveTheirItemTheMenuOrTheScene) {
    struct Case {
        const char* name;
        std::function<void(MenuItem*, Menu*)> callback;
    };
    const std::vector<Case> cases = {
        {"the item removes itself", [](MenuItem* item, Menu*) { item->removeFromParent(); }},
        {"the item is replaced by a new one",
         [this](MenuItem* item, Menu* menu) {
             menu->removeChild(item);
             menu->addChild(button("new", 100, 100));
         }},
        {"every item is removed", [](MenuItem*, Menu* menu) { menu->removeAllChildren(); }},
        {"the menu removes itself", [](MenuItem*, Menu* menu) { menu->removeFromParent(); }},
        {"the scene is emptied",
         [this](MenuItem*, Menu*) { director->getRunningScene()->removeAllChildren(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* scene = Scene::create();
        MenuItemImage* item = button("A", 100, 100);
        Menu* menu = windowMenu(Menu::create(item, nullptr));
        item->setCallback([&c, item, menu](Ref* sender) {
            EXPECT_EQ(sender, item);
            c.callback(item, menu);
            // Still alive here, whatever the callback removed.
            EXPECT_FALSE(item->isSelected());
        });
        scene->addChild(menu);
        run(scene);
        // Only the scene graph holds the menu and the item from here on.
        ReleasePoolManager::getInstance()->getCurrentPool()->clear();

        send({{Phase::BEGIN, 1, 100, 100}, {Phase::END, 1, 100, 100}});
        // The next touches find whatever is left.
        send({{Phase::BEGIN, 1, 100, 100}, {Phase::MOVE, 1, 120, 100}, {Phase::END, 1, 100, 100}});
        director->drawFrame();
    }
}

// "Disable after the first press": a callback that clears or replaces the item's callback while
// it runs still reads what it captured.
TEST_F(MenuTest, AnItemsCallbackMayClearOrReplaceItself) {
    struct Case {
        const char* name;
        std::function<void(MenuItem*)> change;
        Log expected;
    };
    const std::vector<Case> cases = {
        {"cleared", [](MenuItem* item) { item->setCallback(nullptr); }, {"first press"}},
        {"replaced",
         [this](MenuItem* item) {
             item->setCallback([this](Ref*) { activated.push_back("second press"); });
         },
         {"first press", "second press"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        activated.clear();
        const RefPtr<MenuItemImage> item(button("A", 100, 100));
        // The capture is large enough to live outside the callback object.
        item->setCallback([this, &c, words = std::string("first press")](Ref* sender) {
            c.change(static_cast<MenuItem*>(sender));
            activated.push_back(words);
        });
        item->activate();
        item->activate();
        EXPECT_EQ(activated, c.expected);
    }
}

TEST_F(MenuTest, ATrackedItemThatGoesAwayIsForgotten) {
    struct Case {
        const char* name;
        std::function<void(Menu*, MenuItem*)> removal;
        std::vector<Step> then;
    };
    const std::vector<Case> cases = {
        {"removeChild, then moved and ended",
         [](Menu* menu, MenuItem* item) { menu->removeChild(item); },
         {{Phase::MOVE, 1, 110, 100}, {Phase::END, 1, 110, 100}}},
        {"removeAllChildren, then moved and ended",
         [](Menu* menu, MenuItem*) { menu->removeAllChildren(); },
         {{Phase::MOVE, 1, 110, 100}, {Phase::END, 1, 110, 100}}},
        {"removeAllChildrenWithCleanup, then cancelled",
         [](Menu* menu, MenuItem*) { menu->removeAllChildrenWithCleanup(false); },
         {{Phase::CANCEL, 1, 110, 100}}},
        {"removeAllChildren, then the menu leaves the scene",
         [](Menu* menu, MenuItem*) {
             menu->removeAllChildren();
             menu->removeFromParent();
         },
         {{Phase::END, 1, 110, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* scene = Scene::create();
        MenuItemImage* item = button("A", 100, 100);
        Menu* menu = windowMenu(Menu::create(item, nullptr));
        scene->addChild(menu);
        run(scene);
        menu->retain();
        ReleasePoolManager::getInstance()->getCurrentPool()->clear();
        activated.clear();

        send({Phase::BEGIN, 1, 100, 100});
        ASSERT_EQ(menu->getSelectedItem(), item);
        c.removal(menu, item);
        EXPECT_EQ(menu->getSelectedItem(), nullptr);
        send(c.then);
        EXPECT_TRUE(activated.empty());
        EXPECT_EQ(menu->getState(), Menu::State::WAITING);
        menu->release();
        // Touches that began with no item under them, or none at all, are ignored.
        send({{Phase::MOVE, 7, 100, 100}, {Phase::END, 7, 100, 100}, {Phase::CANCEL, 8, 1, 1}});
    }
}

TEST_F(MenuTest, LeavingTheSceneWhileTrackingUnselectsTheItem) {
    Scene* scene = Scene::create();
    MenuItemImage* item = button("A", 100, 100);
    Menu* menu = windowMenu(Menu::create(item, nullptr));
    scene->addChild(menu);
    run(scene);
    send({Phase::BEGIN, 1, 100, 100});
    ASSERT_TRUE(item->isSelected());
    ASSERT_EQ(menu->getState(), Menu::State::TRACKING_TOUCH);

    run(Scene::create());
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(menu->getState(), Menu::State::WAITING);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    send({Phase::END, 1, 100, 100});
    EXPECT_TRUE(activated.empty());
}

// The real frame loop drawing into a view of 64 × 64 pixels.
using MenuFrameTest = test::FrameLoopFixture;

// The way ordinary code reaches a second parent: one item given another's image. Refused, each
// item still shows its own image where it stands, and no image shows twice.
TEST_F(MenuFrameTest, AnItemOfferedAnotherItemsImageStillShowsItsOwn) {
    const auto solid = [](unsigned char r, unsigned char g, unsigned char b) {
        std::vector<unsigned char> pixels;
        for (int i = 0; i < 16 * 16; ++i) {
            pixels.insert(pixels.end(), {r, g, b, 255});
        }
        return Sprite::createWithTexture(test::textureFromPixels(pixels, 16, 16, true));
    };
    MenuItemImage* a = MenuItemImage::create("", "", nullptr);
    MenuItemImage* b = MenuItemImage::create("", "", nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->setNormalImage(solid(255, 0, 0));
    b->setNormalImage(solid(0, 255, 0));
    a->setPosition(16, 32);
    b->setPosition(48, 32);
    Node* items = Node::create();
    items->addChild(a);
    items->addChild(b);

    Node* red = a->getNormalImage();
    testing::internal::CaptureStdout();
    a->setNormalImage(b->getNormalImage());
    EXPECT_NE(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(a->getNormalImage(), red);
    EXPECT_EQ(red->getParent(), a);
    EXPECT_EQ(a->getChildrenCount(), 1u);
    EXPECT_EQ(b->getNormalImage()->getParent(), b);
    EXPECT_EQ(b->getChildrenCount(), 1u);

    const host::PixelImage picture = drawAlone(items);
    // Rows count from the top; the items are centred on row 32 from the bottom.
    const std::uint8_t* left = picture.pixel(16, 31);
    const std::uint8_t* right = picture.pixel(48, 31);
    EXPECT_EQ((std::vector<int>{left[0], left[1], left[2]}), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ((std::vector<int>{right[0], right[1], right[2]}), (std::vector<int>{0, 255, 0}));
    // Two quads of six vertices.
    EXPECT_EQ(director->getRenderer()->getDrawnVertices(), 2u * 6);
}

}  // namespace
}  // namespace engine
