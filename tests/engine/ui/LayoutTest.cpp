// UIRect layout: anchors, pivots and the canvas scale at two screen sizes.
#include <gtest/gtest.h>

#include "UIBuild.h"

using namespace Engine;
using namespace UITest;

namespace {

void ExpectCorners(const UIRect& rt, float left, float bottom, float right, float top) {
    Vector3 c[4];
    rt.GetWorldCorners(c);
    EXPECT_NEAR(c[0].x, left, 0.01f);
    EXPECT_NEAR(c[0].y, bottom, 0.01f);
    EXPECT_NEAR(c[2].x, right, 0.01f);
    EXPECT_NEAR(c[2].y, top, 0.01f);
}

struct Screenful {
    UIRect* topRight;
    UIRect* stretched;
    UIRect* bottomCentre;
};

Screenful Build(World& w) {
    Canvas& canvas = MakeCanvas(w, "HUD");
    SceneObject& root = *canvas.gameObject();
    Screenful s;
    // 200 x 100 pinned 20 units in from the top-right corner.
    s.topRight = &MakeRect(w, root, "Corner", {1, 1}, {1, 1}, {1, 1}, {200, 100}, {-20, -20});
    // The whole canvas less a 50-unit margin on every side.
    s.stretched = &MakeRect(w, root, "Panel", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-100, -100}, {0, 0});
    // Bottom centre, pivot at its bottom, lifted 40 units.
    s.bottomCentre = &MakeRect(w, *s.stretched->gameObject(), "Bar", {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {300, 60}, {0, 40});
    return s;
}

}  // namespace

TEST(RectLayout, AnchorsAndPivotsFollowTheReferenceResolutionAtTheWindowSize) {
    ScreenGuard screen;
    Screen::SetResolution(720, 1280);  // two thirds of the 1080 x 1920 reference
    Testing::Harness h;
    h.world.CreateScene("UI");
    Screenful s = Build(h.world);
    h.world.Step();

    const float k = 720.0f / 1080.0f;
    ExpectCorners(*s.topRight, 720 - 20 * k - 200 * k, 1280 - 20 * k - 100 * k, 720 - 20 * k, 1280 - 20 * k);
    ExpectCorners(*s.stretched, 50 * k, 50 * k, 720 - 50 * k, 1280 - 50 * k);
    EXPECT_NEAR(s.stretched->rect().width, 980, 0.01f);
    EXPECT_NEAR(s.stretched->rect().height, 1820, 0.01f);
    ExpectCorners(*s.bottomCentre, 360 - 150 * k, (50 + 40) * k, 360 + 150 * k, (50 + 40 + 60) * k);
    EXPECT_NEAR(UISystem::Get().canvases()[0]->scaleFactor(), k, 1e-5f);
}

TEST(RectLayout, TheSameScreenRelaysOutAtAnotherSizeAndAspect) {
    ScreenGuard screen;
    Screen::SetResolution(720, 1280);
    Testing::Harness h;
    h.world.CreateScene("UI");
    Screenful s = Build(h.world);
    h.world.Step();

    Screen::SetResolution(1440, 1920);  // wider than the reference: width and height matched half-way
    h.world.Step();
    const float k = std::sqrt(1440.0f / 1080.0f);  // exp2(0.5 log2(4/3) + 0.5 log2(1))
    Canvas& canvas = *UISystem::Get().canvases()[0];
    EXPECT_NEAR(canvas.scaleFactor(), k, 1e-4f);
    EXPECT_NEAR(canvas.Get<UIRect>()->rect().width, 1440 / k, 0.01f);
    ExpectCorners(*s.topRight, 1440 - 220 * k, 1920 - 120 * k, 1440 - 20 * k, 1920 - 20 * k);
    ExpectCorners(*s.stretched, 50 * k, 50 * k, 1440 - 50 * k, 1920 - 50 * k);
    ExpectCorners(*s.bottomCentre, 720 - 150 * k, 90 * k, 720 + 150 * k, 150 * k);
}

TEST(RectLayout, WritesToTheTransformAreAdoptedAsTheAnchoredPosition) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.CreateScene("UI");
    Canvas& canvas = MakeCanvas(h.world, "HUD");
    UIRect& finger = MakeRect(h.world, *canvas.gameObject(), "Finger", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                                     {100, 100}, {10, 10});
    h.world.Step();
    EXPECT_FLOAT_EQ(finger.transform().localPosition.x, 10);

    // The tutorial moves the finger's rectangle by its local position.
    finger.transform().localPosition = Vector3(0, -300, 0);
    h.world.Step();
    EXPECT_FLOAT_EQ(finger.anchorOffset.x, 0);
    EXPECT_FLOAT_EQ(finger.anchorOffset.y, -300);

    // A world position in screen pixels (a camera's screen point) lands there.
    finger.transform().SetPosition(Vector3(100, 200, 0));
    h.world.Step();
    Vector3 c[4];
    finger.GetWorldCorners(c);
    EXPECT_NEAR((c[0].x + c[2].x) * 0.5f, 100, 0.01f);
    EXPECT_NEAR((c[0].y + c[2].y) * 0.5f, 200, 0.01f);

    // Setting the anchored position wins over the stale transform.
    finger.anchorOffset = {200, -400};
    h.world.Step();
    EXPECT_FLOAT_EQ(finger.transform().localPosition.x, 200);
    EXPECT_FLOAT_EQ(finger.transform().localPosition.y, -400);
}

TEST(RectLayout, SizeWithCurrentAnchorsAndRotationAndScaleComeFromTheTransform) {
    ScreenGuard screen;
    Screen::SetResolution(1080, 1920);
    Testing::Harness h;
    h.world.CreateScene("UI");
    Canvas& canvas = MakeCanvas(h.world, "HUD");
    UIRect& bar = MakeRect(h.world, *canvas.gameObject(), "Bar", {0, 0.5f}, {1, 0.5f}, {0, 0.5f}, {0, 50}, {0, 0});
    h.world.Step();
    EXPECT_FLOAT_EQ(bar.rect().width, 1080);
    bar.SetSizeKeepingAnchors(RectAxis::Horizontal, 400);
    EXPECT_FLOAT_EQ(bar.rect().width, 400);
    EXPECT_FLOAT_EQ(bar.sizeOffset.x, 400 - 1080);

    // A health bar's fill shrinks by the x scale of its transform.
    bar.transform().localScale = Vector3(0.25f, 1, 1);
    h.world.Step();
    Vector3 c[4];
    bar.GetWorldCorners(c);
    EXPECT_NEAR(c[3].x - c[0].x, 100, 0.01f);

    bar.transform().localScale = Vector3(1);
    bar.transform().SetLocalEulerAngles({0, 0, 90});
    h.world.Step();
    bar.GetWorldCorners(c);
    EXPECT_NEAR(c[3].y - c[0].y, 400, 0.01f);  // the bottom edge now points up
    EXPECT_FALSE(bar.frameState().axisAligned);
}

TEST(RectLayout, ASafeAreaFitterKeepsItsRectangleInsideTheSafeArea) {
    ScreenGuard screen;
    Screen::SetResolution(720, 1280);
    Screen::SetSafeArea({0, 60, 720, 1160});  // a notch above, a home bar below
    Testing::Harness h;
    h.world.CreateScene("UI");
    Canvas& canvas = MakeCanvas(h.world, "HUD");
    UIRect& safe = MakeRect(h.world, *canvas.gameObject(), "Safe");
    safe.gameObject()->AddComponent<SafeAreaFitter>();
    UIRect& top = MakeRect(h.world, *safe.gameObject(), "TopBar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 90});
    h.world.Step();
    ExpectCorners(safe, 0, 60, 720, 1220);
    Vector3 c[4];
    top.GetWorldCorners(c);
    EXPECT_NEAR(c[1].y, 1220, 0.01f);  // the top bar sits under the notch

    // A backdrop inside the safe rectangle (a pause screen's dimming) still
    // covers the notch and the home bar, and what lies on it keeps to the safe area.
    UIRect& panel = MakeRect(h.world, *safe.gameObject(), "Panel", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
    UIRect& backdrop = MakeRect(h.world, *panel.gameObject(), "Backdrop");
    backdrop.gameObject()->AddComponent<SafeAreaFitter>()->coversWholeScreen = true;
    UIRect& title = MakeRect(h.world, *panel.gameObject(), "Title", {0, 1}, {1, 1}, {0.5f, 1}, {0, 90});
    h.world.Step();
    ExpectCorners(backdrop, 0, 0, 720, 1280);
    title.GetWorldCorners(c);
    EXPECT_NEAR(c[1].y, 1220, 0.01f);
}
