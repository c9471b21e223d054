// Pointer routing: the top-most canvas takes the pointer, canvas groups can
// let it through, and what no UI takes falls through to colliders.
#include <gtest/gtest.h>

#include "UIBuild.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Camera.h"
#include "engine/physics/Collider.h"

using namespace Engine;
using namespace UITest;

namespace {

const Vector2 kCentre{360, 640};

void Tap(World& w, Vector2 at) {
    InputSystem::Get().PressAt(at);
    InputSystem::Get().Release();
    w.StepFrames(2);
}

PointerProbe& FullScreenProbe(World& w, Canvas& canvas, const std::string& name) {
    Image& img = MakeFullScreenImage(w, *canvas.gameObject(), name);
    return *img.gameObject()->AddComponent<PointerProbe>();
}

// A world-space canvas at the origin (100 x 100 units = 1 x 1 world unit),
// and the main camera 10 units before it, looking along +z at it.
Canvas& WorldCanvasBeforeTheCamera(World& w, const std::string& name) {
    SceneObject* cam = w.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().localPosition = {0, 0, -10};
    cam->AddComponent<Camera>();
    SceneObject* panel = w.CreateObject(name);
    panel->transform().localScale = Vector3(0.01f);
    panel->AddComponent<UIRect>();
    Canvas& canvas = *panel->AddComponent<Canvas>();
    canvas.renderMode = RenderMode::WorldSpace;
    return canvas;
}

// A camera 10 units above the origin looking straight down, and a unit-sized
// box at the origin: the screen centre's ray hits it.
PointerProbe& UnitUnderTheCamera(World& w) {
    (void)UISystem::Get();  // routing runs even in a scene without canvases
    SceneObject* cam = w.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().localPosition = {0, 10, 0};
    cam->transform().SetLocalEulerAngles({90, 0, 0});
    cam->AddComponent<Camera>();
    SceneObject* unit = w.CreateObject("Unit");
    unit->AddComponent<BoxCollider>();
    return *unit->AddComponent<PointerProbe>();
}

}  // namespace

TEST(PointerRouting, TheTopMostCanvasTakesThePress) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.CreateScene("UI");
    Canvas& low = MakeCanvas(h.world, "Low", 0);
    Canvas& high = MakeCanvas(h.world, "High", 5);
    PointerProbe& under = FullScreenProbe(h.world, low, "Backdrop");
    PointerProbe& over = FullScreenProbe(h.world, high, "Overlay");
    h.world.Step();

    Tap(h.world, kCentre);
    EXPECT_EQ(over.downs, 1);
    EXPECT_EQ(over.ups, 1);
    EXPECT_EQ(over.clicks, 1);
    EXPECT_EQ(under.downs + under.ups + under.clicks, 0);

    // Sorting order decides, not creation order.
    low.sortingOrder = 10;
    Tap(h.world, kCentre);
    EXPECT_EQ(under.clicks, 1);
    EXPECT_EQ(over.clicks, 1);

    // Equal orders: the canvas later in the hierarchy is on top.
    low.sortingOrder = 5;
    Tap(h.world, kCentre);
    EXPECT_EQ(over.clicks, 2);
    EXPECT_EQ(under.clicks, 1);
}

TEST(PointerRouting, WithinACanvasTheLastDrawnGraphicIsOnTop) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.CreateScene("UI");
    Canvas& canvas = MakeCanvas(h.world, "HUD");
    PointerProbe& back = FullScreenProbe(h.world, canvas, "Back");
    Image& front = MakeImage(h.world, *canvas.gameObject(), "Front", {200, 200});
    PointerProbe& frontProbe = *front.gameObject()->AddComponent<PointerProbe>();
    h.world.Step();

    Tap(h.world, kCentre);
    EXPECT_EQ(frontProbe.clicks, 1);
    EXPECT_EQ(back.clicks, 0);
    Tap(h.world, {20, 20});  // outside the front image
    EXPECT_EQ(back.clicks, 1);

    // A graphic that is no raycast target is looked through.
    front.catchesPointer = false;
    Tap(h.world, kCentre);
    EXPECT_EQ(back.clicks, 2);
    EXPECT_EQ(frontProbe.clicks, 1);
}

TEST(PointerRouting, PressesThatNoUiTakesFallThroughToTheColliderUnderTheCameraRay) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.CreateScene("Field");
    PointerProbe& unit = UnitUnderTheCamera(h.world);
    Canvas& hud = MakeCanvas(h.world, "HUD");
    Button& button = MakeButton(h.world, *hud.gameObject(), "Pause", {200, 200}, {0, 700});
    int clicks = 0;
    button.onClick.AddListener(nullptr, [&] { ++clicks; });
    h.world.Step();

    Tap(h.world, kCentre);
    EXPECT_EQ(unit.downs, 1);
    EXPECT_EQ(unit.ups, 1);
    EXPECT_EQ(unit.clicks, 1);
    EXPECT_FALSE(UISystem::Get().IsPointerOverUI());

    UITestDriver driver(h.world);
    EXPECT_TRUE(driver.Click("HUD/Pause"));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(unit.downs, 1);  // the button took that press

    // A full-screen panel eats taps meant for the field.
    FullScreenProbe(h.world, hud, "Panel");
    Tap(h.world, kCentre);
    EXPECT_EQ(unit.downs, 1);
}

TEST(PointerRouting, ACanvasGroupThatDoesNotBlockThePointerLetsTouchesThrough) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.CreateScene("UI");
    PointerProbe& unit = UnitUnderTheCamera(h.world);
    Canvas& battle = MakeCanvas(h.world, "Battle", 0);
    Button& card = MakeButton(h.world, *battle.gameObject(), "Card", {300, 300});
    int clicks = 0;
    card.onClick.AddListener(nullptr, [&] { ++clicks; });

    Canvas& tutorial = MakeCanvas(h.world, "Tutorial", 100);
    UIRect& holder = MakeRect(h.world, *tutorial.gameObject(), "Holder", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
    CanvasGroup& group = *holder.gameObject()->AddComponent<CanvasGroup>();
    MakeFullScreenImage(h.world, *holder.gameObject(), "Dark");
    h.world.Step();

    // Shown: the overlay takes the tap.
    UITestDriver driver(h.world);
    std::string why;
    EXPECT_FALSE(driver.Click("Battle/Card", &why));
    EXPECT_NE(why.find("Tutorial/Holder/Dark"), std::string::npos) << why;
    EXPECT_EQ(clicks, 0);

    // Invisible is not enough: a transparent group still blocks.
    group.alpha = 0;
    EXPECT_FALSE(driver.Click("Battle/Card"));

    // Hidden the way the game hides groups: touches pass to the card below.
    group.alpha = 0;
    group.interactable = false;
    group.blocksPointer = false;
    EXPECT_TRUE(driver.Click("Battle/Card", &why)) << why;
    EXPECT_EQ(clicks, 1);

    // With the card's canvas not blocking either, the field gets the press.
    battle.gameObject()->AddComponent<CanvasGroup>()->blocksPointer = false;
    Tap(h.world, UITestDriver(h.world).ScreenCenter(*card.gameObject()));
    EXPECT_EQ(unit.clicks, 1);
    EXPECT_EQ(clicks, 1);
}

TEST(PointerRouting, ADraggedColliderGetsPressDragAndRelease) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.CreateScene("Field");
    PointerProbe& unit = UnitUnderTheCamera(h.world);
    h.world.Step();

    auto& in = InputSystem::Get();
    in.PressAt(kCentre);
    in.MoveTo(kCentre + Vector2(4, 0));   // within the drag threshold
    in.MoveTo(kCentre + Vector2(30, 0));  // past it: the drag begins
    in.MoveTo(kCentre + Vector2(60, 0));
    in.Release();
    h.world.StepFrames(2);
    EXPECT_EQ(unit.downs, 1);
    EXPECT_EQ(unit.beginDrags, 0);
    h.world.StepFrames(1);
    EXPECT_EQ(unit.beginDrags, 1);
    EXPECT_EQ(unit.drags, 1);
    EXPECT_EQ(UISystem::Get().pressedObject(), unit.gameObject());
    h.world.StepFrames(2);
    EXPECT_EQ(unit.drags, 2);
    EXPECT_EQ(unit.endDrags, 1);
    EXPECT_EQ(unit.ups, 1);  // the release goes to the pressed unit wherever the pointer is
    EXPECT_FLOAT_EQ(unit.lastPosition.x, kCentre.x + 60);
    EXPECT_EQ(UISystem::Get().pressedObject(), nullptr);
}

TEST(PointerRouting, ReleaseGoesToThePressedObjectEvenIfItWasDestroyed) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.CreateScene("UI");
    Canvas& canvas = MakeCanvas(h.world, "HUD");
    PointerProbe& probe = FullScreenProbe(h.world, canvas, "Panel");
    h.world.Step();

    InputSystem::Get().PressAt(kCentre);
    h.world.Step();
    EXPECT_EQ(probe.downs, 1);
    h.world.DestroyImmediate(probe.gameObject());
    InputSystem::Get().Release();
    h.world.StepFrames(2);  // nothing to call, nothing freed touched
    EXPECT_EQ(UISystem::Get().pressedObject(), nullptr);
}

TEST(PointerRouting, IsPointerOverUiTellsWhetherAGraphicIsUnderThePointer) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.CreateScene("UI");
    Canvas& canvas = MakeCanvas(h.world, "HUD");
    MakeImage(h.world, *canvas.gameObject(), "Button", {200, 200});
    h.world.Step();
    EXPECT_TRUE(EventSystem::IsPointerOverUI(kCentre));
    EXPECT_FALSE(EventSystem::IsPointerOverUI({10, 10}));

    InputSystem::Get().PressAt(kCentre);
    h.world.Step();
    EXPECT_TRUE(EventSystem::IsPointerOverSceneObject());
    InputSystem::Get().MoveTo({10, 10});
    h.world.Step();
    EXPECT_FALSE(EventSystem::IsPointerOverSceneObject());
}

TEST(PointerRouting, AWorldSpaceCanvasTakesThePointerThroughTheCameraWhenAsked) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.CreateScene("World");
    Canvas& canvas = WorldCanvasBeforeTheCamera(h.world, "Sign");
    SceneObject* panel = canvas.gameObject();
    Button& b = MakeButton(h.world, *panel, "Open", {100, 100});
    int clicks = 0;
    b.onClick.AddListener(nullptr, [&] { ++clicks; });
    h.world.Step();

    UITestDriver driver(h.world);
    const Vector2 at = driver.ScreenCenter(*b.gameObject());
    EXPECT_NEAR(at.x, 360, 0.01f);
    EXPECT_NEAR(at.y, 640, 0.01f);
    EXPECT_FALSE(driver.Click("Sign/Open"));  // off by default (health bars never steal presses)
    canvas.worldSpaceRaycasts = true;
    std::string why;
    EXPECT_TRUE(driver.Click("Sign/Open", &why)) << why;
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(driver.HitPath({5, 5}), "");
}

TEST(PointerRouting, PanelsLaidOutOnChangeAreHitTopMostFirstWhileTheirLayoutIsReused) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.CreateScene("World");
    Canvas& canvas = WorldCanvasBeforeTheCamera(h.world, "Board");
    canvas.worldSpaceRaycasts = true;
    SceneObject* board = canvas.gameObject();
    UIRect& panel = MakeRect(h.world, *board, "Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100});
    panel.gameObject()->AddComponent<Canvas>()->layoutOnChange = true;
    MakeImage(h.world, *panel.gameObject(), "Back", {100, 100});
    Image& front = MakeImage(h.world, *panel.gameObject(), "Front", {40, 40});
    h.world.StepFrames(3);  // laid out once, reused since

    UITestDriver driver(h.world);
    EXPECT_EQ(driver.HitPath(kCentre), "Board/Panel/Front");
    EXPECT_EQ(driver.HitPath(kCentre + Vector2(30, 0)), "Board/Panel/Back");
    front.gameObject()->SetActiveFlag(false);
    panel.gameObject()->Get<Canvas>()->MarkChanged();
    h.world.Step();
    EXPECT_EQ(driver.HitPath(kCentre), "Board/Panel/Back");
    h.world.DestroyImmediate(panel.gameObject());  // nothing dangles
    EXPECT_EQ(driver.HitPath(kCentre), "");
}
