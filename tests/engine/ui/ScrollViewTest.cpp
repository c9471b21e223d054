// Scroll views: dragging, clamping, elastic spring-back, inertia, masking.
#include <gtest/gtest.h>

#include "UIBuild.h"
#include "engine/input/InputSystem.h"

using namespace Engine;
using namespace UITest;

namespace {

// Drives a vertical list with simulated pointer input and checks how far its content moves.
// MakeView builds the list and hands back the scroll view, its content and the first item's
// button. The tests queue presses, moves and releases, or let UITestDriver do it, then step frames
// so the input and any later motion play out. The main reading is the content's anchorOffset.y,
// which runs from 0 at the top of the list to 600 at the bottom.
struct View {
    ScrollView* scroll;
    UIRect* content;
    Button* firstItem;
};

// A 400 x 400 viewport (centred on a 1080 x 1920 screen: y 760..1160) over a
// 400 x 1000 content pinned to its top.
View MakeView(World& w) {
    Canvas& canvas = MakeCanvas(w, "Canvas");
    UIRect& viewport = MakeRect(w, *canvas.gameObject(), "List", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 400});
    viewport.gameObject()->AddComponent<Image>();
    viewport.gameObject()->AddComponent<ClipRect>();
    // The top pivot on the top anchor makes an offset of 0 show the first item. Ten items of 100
    // fill the 1000 units, of which the viewport shows 400, so 600 stay hidden.
    UIRect& content = MakeRect(w, *viewport.gameObject(), "Content", {0, 1}, {1, 1}, {0.5f, 1}, {0, 1000});
    auto& column = *content.gameObject()->AddComponent<VerticalLayoutGroup>();
    column.childControlWidth = column.childForceExpandWidth = true;
    Button* first = nullptr;
    for (int i = 0; i < 10; ++i) {
        UIRect& item = MakeRect(w, *content.gameObject(), "Item" + std::to_string(i), {}, {}, {0.5f, 0.5f}, {400, 100});
        item.gameObject()->AddComponent<Image>();
        Button* b = item.gameObject()->AddComponent<Button>();
        if (!first) first = b;
    }
    ScrollView& s = *viewport.gameObject()->AddComponent<ScrollView>();
    s.content = &content;
    s.horizontal = false;
    return {&s, &content, first};
}

}  // namespace

TEST(ScrollView, ClampedMovementStopsAtTheEnds) {
    ScreenGuard screen;
    Screen::SetResolution(1080, 1920);
    Testing::Harness h;
    h.world.CreateScene("UI");
    View v = MakeView(h.world);
    v.scroll->movementType = MovementType::Clamped;
    std::vector<Vector2> changes;
    v.scroll->onValueChanged.AddListener(nullptr, [&](Vector2 n) { changes.push_back(n); });
    h.world.Step();
    EXPECT_NEAR(v.scroll->normalizedPosition().y, 1, 1e-4f);  // at the top

    UITestDriver ui(h.world);
    // Screen y points up, so this drag pushes the content up by as much as 1100 pixels and must
    // stop at 600.
    ui.Drag({540, 800}, {540, 1900}, 10);  // far more than the 600 hidden units
    h.world.StepFrames(60);
    EXPECT_NEAR(v.content->anchorOffset.y, 600, 0.01f);
    EXPECT_NEAR(v.scroll->normalizedPosition().y, 0, 1e-4f);  // at the bottom
    // Stops the test here if no change was reported, since back() on an empty vector is undefined.
    ASSERT_FALSE(changes.empty());
    EXPECT_NEAR(changes.back().y, 0, 1e-4f);

    ui.Drag({540, 1100}, {540, 100}, 10);  // back past the top
    h.world.StepFrames(60);
    EXPECT_NEAR(v.content->anchorOffset.y, 0, 0.01f);
    EXPECT_FLOAT_EQ(v.content->anchorOffset.x, 0);  // horizontal is off
}

TEST(ScrollView, ElasticMovementStretchesPastTheEndAndSpringsBack) {
    ScreenGuard screen;
    Screen::SetResolution(1080, 1920);
    Testing::Harness h;
    h.world.CreateScene("UI");
    View v = MakeView(h.world);
    v.scroll->movementType = MovementType::Elastic;
    h.world.Step();

    auto& in = InputSystem::Get();
    in.PressAt({540, 1100});
    for (int i = 1; i <= 6; ++i) in.MoveTo({540, 1100 - 50.0f * float(i)});
    // One queued event is taken per frame: the press and six moves need seven. The pointer is
    // still held when the offset is read, so no spring-back has begun.
    h.world.StepFrames(7);
    const float pulled = v.content->anchorOffset.y;
    EXPECT_LT(pulled, -10);   // past the top
    EXPECT_GT(pulled, -250);  // but held back by the rubber band (the pointer went 250)
    in.Release();
    h.world.StepFrames(90);
    EXPECT_NEAR(v.content->anchorOffset.y, 0, 0.5f);
    // The comparison is exact, so the spring has to end at rest rather than keep creeping towards
    // the edge.
    EXPECT_EQ(v.scroll->velocity(), Vector2(0));
}

TEST(ScrollView, InertiaKeepsAFlickGoingThenItSlowsToAStop) {
    ScreenGuard screen;
    Screen::SetResolution(1080, 1920);
    Testing::Harness h;
    h.world.CreateScene("UI");
    View v = MakeView(h.world);
    h.world.Step();

    auto& in = InputSystem::Get();
    in.PressAt({540, 800});
    for (int i = 1; i <= 4; ++i) in.MoveTo({540, 800 + 20.0f * float(i)});
    in.Release();
    // Press, four moves and release take six frames, so the velocity below is what the 80-pixel
    // flick leaves behind.
    h.world.StepFrames(6);
    const float atRelease = v.content->anchorOffset.y;
    EXPECT_GT(v.scroll->velocity().y, 100);
    h.world.StepFrames(10);
    EXPECT_GT(v.content->anchorOffset.y, atRelease + 5);  // it coasts on
    h.world.StepFrames(600);
    EXPECT_EQ(v.scroll->velocity(), Vector2(0));
    EXPECT_GE(v.content->anchorOffset.y, 0);
    // Wherever the coasting ends, the content must rest within its 0 to 600 range, give or take
    // half a unit at the bottom.
    EXPECT_LE(v.content->anchorOffset.y, 600.5f);
}

TEST(ScrollView, ATapOnAnItemClicksItButADragDoesNot) {
    ScreenGuard screen;
    Screen::SetResolution(1080, 1920);
    Testing::Harness h;
    h.world.CreateScene("UI");
    View v = MakeView(h.world);
    int clicks = 0;
    v.firstItem->onClick.AddListener(nullptr, [&] { ++clicks; });
    UITestDriver ui(h.world);
    EXPECT_TRUE(ui.Click("Item0"));
    // Items below the viewport are masked: not hit, and cut from the draw list.
    EXPECT_EQ(ui.HitPath({540, 700}), "");
    const auto quads = UISystem::Get().drawList().QuadsOf(v.firstItem->target());
    ASSERT_EQ(quads.size(), 1u);
    // Item0 spans y 1060 to 1160, wholly in view, yet its quad is flagged: the flag does not mean
    // that something was cut away.
    EXPECT_TRUE(quads[0]->clipped);
    for (const auto& q : UISystem::Get().drawList().quads)
        for (const auto& c : q.corners)
            if (q.clipped) {
                EXPECT_GE(c.y, 760 - 0.01f);
                EXPECT_LE(c.y, 1160 + 0.01f);
            }

    ui.Drag({540, 1100}, {540, 800}, 6);  // starts on Item0
    // The count still stands at 1 from the tap above, so the drag added no click.
    EXPECT_EQ(clicks, 1);
}
