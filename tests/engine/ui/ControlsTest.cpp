// Buttons and sliders driven through the scripted pointer.
#include <gtest/gtest.h>

#include "UIBuild.h"
#include "engine/input/InputSystem.h"

using namespace Engine;
using namespace UITest;

// Drives buttons and sliders and checks the listener calls, tints and fill rectangles that result.
// Most button tests click through UITestDriver, which finds a control by path or name and returns
// false with a reason when the click does not go through. The tests that press and slide queue
// pointer events on InputSystem and then step the world to have them handled. Those tests also
// step once before pressing, because a screen position only matches a control after layout.
TEST(ButtonControl, ClickingByNameRunsTheListenersInOrder) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.CreateScene("UI");
    Canvas& canvas = MakeCanvas(h.world, "Canvas");
    UIRect& panel = MakeRect(h.world, *canvas.gameObject(), "Panel", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
    Button& upgrade = MakeButton(h.world, *panel.gameObject(), "UpgradeButton", {400, 150}, {0, -600});
    std::vector<int> calls;
    upgrade.onClick.AddListener(nullptr, [&] { calls.push_back(1); });
    upgrade.onClick.AddListener(nullptr, [&] { calls.push_back(2); });
    h.world.Step();

    UITestDriver driver(h.world);
    std::string why;
    ASSERT_TRUE(driver.Click("Canvas/Panel/UpgradeButton", &why)) << why;
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    ASSERT_TRUE(driver.Click("UpgradeButton", &why)) << why;  // by name alone
    // Both listeners run again on the second click: 2 + 2 = 4.
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_FALSE(driver.Click("NoSuchButton", &why));
    EXPECT_NE(why.find("NoSuchButton"), std::string::npos);
}

// A button switched off itself tells of the refused press (onRefusedClick);
// one held by its canvas group refuses nothing in particular.
TEST(ButtonControl, ANonInteractableButtonOrGroupIgnoresClicksAndShowsTheDisabledTint) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.CreateScene("UI");
    Canvas& canvas = MakeCanvas(h.world, "Canvas");
    Button& b = MakeButton(h.world, *canvas.gameObject(), "Buy");
    int clicks = 0, refused = 0;
    b.onClick.AddListener(nullptr, [&] { ++clicks; });
    b.onRefusedClick.AddListener(nullptr, [&] { ++refused; });
    UITestDriver driver(h.world);

    b.interactable = false;
    std::string why;
    // Click reports false, yet the button still hears of the press: onRefusedClick has run once by
    // the time the count is checked.
    EXPECT_FALSE(driver.Click("Buy", &why));
    EXPECT_NE(why.find("not interactable"), std::string::npos) << why;
    EXPECT_EQ(b.target()->tint(), b.colors.disabledColor);
    EXPECT_EQ(refused, 1);

    b.interactable = true;
    CanvasGroup& group = *canvas.gameObject()->AddComponent<CanvasGroup>();
    group.interactable = false;
    EXPECT_FALSE(driver.Click("Buy"));
    // With both switched off the group wins: the refusal is not announced and the count stays at
    // 1.
    b.interactable = false;
    EXPECT_FALSE(driver.Click("Buy"));
    EXPECT_EQ(refused, 1) << "the group holds it";
    b.interactable = true;
    group.interactable = true;
    EXPECT_TRUE(driver.Click("Buy"));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(b.target()->tint(), b.colors.normalColor);
}

TEST(ButtonControl, APressTintsTheButtonAndSlidingOffBeforeReleaseDoesNotClick) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.CreateScene("UI");
    Canvas& canvas = MakeCanvas(h.world, "Canvas");
    Button& b = MakeButton(h.world, *canvas.gameObject(), "Claim", {300, 120});
    int clicks = 0;
    b.onClick.AddListener(nullptr, [&] { ++clicks; });
    h.world.Step();
    const Vector2 centre = UITestDriver(h.world).ScreenCenter(*b.gameObject());

    auto& in = InputSystem::Get();
    in.PressAt(centre);
    h.world.Step();
    EXPECT_TRUE(b.isPressed());
    EXPECT_EQ(b.target()->tint(), b.colors.pressedColor);
    // The drawn colour carries the tint.
    const auto quads = UISystem::Get().drawList().QuadsOf(b.target());
    ASSERT_FALSE(quads.empty());
    // The image itself is white, so the drawn red equals the tint's red.
    EXPECT_NEAR(quads[0]->color.x, b.colors.pressedColor.x, 1e-5f);

    // The move is queued ahead of the release, so the pointer is already off the button when it
    // lifts; (10, 10) is in a corner of the screen, far from the centred button.
    in.MoveTo({10, 10});
    in.Release();
    h.world.StepFrames(2);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(b.isPressed());
    EXPECT_EQ(b.target()->tint(), b.colors.normalColor);
}

TEST(ButtonControl, ListenersBoundToADestroyedComponentAreNotCalled) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.CreateScene("UI");
    Canvas& canvas = MakeCanvas(h.world, "Canvas");
    Button& b = MakeButton(h.world, *canvas.gameObject(), "Restart");
    SceneObject* panel = h.world.CreateObject("Panel");
    int calls = 0;
    // The first argument ties the listener to the panel. Once the panel is gone the button still
    // accepts clicks but skips this call, so the count stays at 1.
    b.onClick.AddListener(panel, [&] { ++calls; });
    UITestDriver driver(h.world);
    EXPECT_TRUE(driver.Click("Restart"));
    // A step follows Destroy so that the removal has taken effect before the second click.
    h.world.Destroy(panel);
    h.world.Step();
    EXPECT_TRUE(driver.Click("Restart"));
    EXPECT_EQ(calls, 1);
}

TEST(SliderControl, ValueIsClampedRoundedAndAnnouncedOnlyWhenItChanges) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.CreateScene("UI");
    Canvas& canvas = MakeCanvas(h.world, "Canvas");
    UIRect& root = MakeRect(h.world, *canvas.gameObject(), "HP", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {600, 40});
    UIRect& area = MakeRect(h.world, *root.gameObject(), "Fill Area", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
    UIRect& fill = MakeRect(h.world, *area.gameObject(), "Fill", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
    fill.gameObject()->AddComponent<Image>();
    Slider& s = *root.gameObject()->AddComponent<Slider>();
    s.fillRect = &fill;
    s.SetMaxValue(200);
    std::vector<float> seen;
    s.onValueChanged.AddListener(nullptr, [&](float v) { seen.push_back(v); });

    s.SetValue(50);
    s.SetValue(50);    // no change, no call
    s.SetValue(500);   // clamped to 200
    s.SetValue(-3);    // clamped to 0
    // The value is 0 here, already whole, so turning rounding on announces nothing.
    s.SetWholeNumbers(true);
    s.SetValue(12.6f);  // rounded to 13
    s.SetValueWithoutNotify(100);
    // The repeated 50 and the silent 100 are missing; 500 and -3 appear as the clamped 200 and 0.
    EXPECT_EQ(seen, (std::vector<float>{50, 200, 0, 13}));
    EXPECT_FLOAT_EQ(s.value(), 100);
    EXPECT_FLOAT_EQ(s.normalizedValue(), 0.5f);

    h.world.Step();
    EXPECT_FLOAT_EQ(fill.anchorMax.x, 0.5f);
    Vector3 c[4];
    fill.GetWorldCorners(c);
    // Half of the 600-unit slider is 300 units, and at a canvas scale of 720 / 1080 that is 200
    // pixels. Corner 0 is the bottom left and corner 3 the bottom right.
    EXPECT_NEAR(c[3].x - c[0].x, 300 * (720.0f / 1080.0f), 0.01f);
}

TEST(SliderControl, PressingAndDraggingAlongTheSliderSetsTheValue) {
    ScreenGuard screen;
    // At this size one canvas unit is one pixel, so pointer positions can be worked out by hand.
    Screen::SetResolution(1080, 1920);
    Testing::Harness h;
    h.world.CreateScene("UI");
    Canvas& canvas = MakeCanvas(h.world, "Canvas");
    UIRect& root = MakeRect(h.world, *canvas.gameObject(), "Volume", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 60});
    root.gameObject()->AddComponent<Image>();  // the background catches the pointer
    UIRect& area = MakeRect(h.world, *root.gameObject(), "Fill Area", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
    UIRect& fill = MakeRect(h.world, *area.gameObject(), "Fill", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
    Slider& s = *root.gameObject()->AddComponent<Slider>();
    s.fillRect = &fill;
    s.SetMaxValue(10);
    s.SetWholeNumbers(true);
    // -1 lies outside the slider's range of 0 to 10, so a listener that was not called would show.
    float last = -1;
    s.onValueChanged.AddListener(nullptr, [&](float v) { last = v; });
    h.world.Step();

    // The slider spans x 340..740 on a 1080-wide screen.
    auto& in = InputSystem::Get();
    in.PressAt({440, 960});  // a quarter along
    h.world.Step();
    EXPECT_FLOAT_EQ(s.value(), 2);  // 2.5: halves round to the even neighbour
    in.MoveTo({700, 960});
    in.MoveTo({900, 960});  // past the end
    in.Release();
    // The last move is at (900 - 340) / 400 = 1.4 of the width, held to 1, which gives the maximum
    // of 10. Both moves and the release are queued together, and these frames let them be handled.
    h.world.StepFrames(3);
    EXPECT_FLOAT_EQ(s.value(), 10);
    EXPECT_FLOAT_EQ(last, 10);
}
