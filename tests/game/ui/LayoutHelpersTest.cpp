// The layout helpers on small authored trees: grids sized to their width or
// to a page of their parent, a strip's side arrows, press-and-release events
// and swipes judged from the scripted touch screen.
#include <gtest/gtest.h>

#include <string>

#include "ContentRoot.h"
#include "Harness.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Screen.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UITestDriver.h"
#include "game/app/SwipeDetector.h"
#include "game/ui/layout/ShapeLayout.h"
#include "game/ui/layout/GridLayoutScalers.h"
#include "game/ui/layout/ScrollViewWithContentIndicators.h"
#include "game/ui/layout/UIButtonHandler.h"

namespace {

using namespace Corvalis::Scripts;

// Builds the cells as a JSON list, with a comma before each cell but the first. Cells(0) gives
// empty text, so a grid or strip without children still becomes a valid empty array.
std::string Cells(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += std::string(i ? ", " : "") + R"({"name": "C)" + std::to_string(i) + R"(", "components": [{"type": "UIRect"}]})";
    return out;
}

// A grid `width` wide with `children` cells and the scaler's authored fields.
std::string Grid(const std::string& name, float width, int children, const std::string& scaler, const std::string& padding = "[0, 0, 0, 0]") {
    return R"({"name": ")" + name + R"(", "components": [{"type": "UIRect", "fields": {"sizeOffset": [)" + std::to_string(width) +
           R"(, 300]}}, {"type": "GridLayout", "fields": {"constraint": "FixedColumnCount", "padding": )" + padding +
           R"(}}, {"type": "GridLayoutScaler", "fields": {)" + scaler + R"(}}], "children": [)" + Cells(children) + "]}";
}

// A horizontal strip 600 wide over a content `contentWidth` wide of five items.
std::string Strip(const std::string& name, float contentWidth) {
    const std::string at = "UI/" + name;
    return R"({"name": ")" + name + R"(", "components": [{"type": "UIRect", "fields": {"sizeOffset": [600, 200]}},
      {"type": "ScrollView", "fields": {"content": {"object": ")" + at + R"(/Content"}, "vertical": false, "movementType": "Unrestricted", "inertia": false}},
      {"type": "ScrollViewWithContentIndicators", "fields": {"_contentIndicatorLeft": {"object": ")" + at + R"(/Left"}, "_contentIndicatorRight": {"object": ")" + at + R"(/Right"}}}],
     "children": [
      {"name": "Content", "components": [{"type": "UIRect", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5], "sizeOffset": [)" +
           std::to_string(contentWidth) + R"(, 0]}}], "children": [)" + Cells(5) + R"(]},
      {"name": "Left", "components": [{"type": "UIRect"}, {"type": "CanvasGroup", "fields": {"alpha": 1}}]},
      {"name": "Right", "components": [{"type": "UIRect"}, {"type": "CanvasGroup", "fields": {"alpha": 1}}]}]})";
}

// Each test writes its own scene through Load and then reads components by path. The harness and
// the content root are members, so every test starts with a fresh world and fresh files.
class LayoutHelpers : public ::testing::Test {
protected:
    Testing::Harness h;
    Testing::ContentRoot root;

    // Wraps the given objects in a canvas named UI, so paths in the tests start with UI/. The
    // scene file has to be written before the scene is loaded by name. The single step at the end
    // gives the layout components a frame to run, so a test can check measured sizes right after
    // the call.
    void Load(const std::string& children) {
        root.Write("scenes/Layout.json", R"({"objects": [{"name": "UI", "components": [{"type": "UIRect"}, {"type": "Canvas"}], "children": [)" +
                                             children + "]}]}");
        Engine::ContentDatabase::Install(h.world, root.root);
        std::string error;
        ASSERT_TRUE(h.world.LoadSceneNow("Layout", Engine::LoadSceneMode::Single, &error)) << error;
        h.world.Step();
    }
    template <class T>
    T& Get(const std::string& path) {
        Engine::SceneObject* o = h.world.Find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o->Get<T>();
    }
};

// The cell is the width without side padding and gaps, divided by the columns. Fixed: (430 - 4 *
// 10) / 5 = 78, and 11 children fill 3 rows of five. Padded: 430 - 15 - 15 leaves 400, and (400 -
// 40) / 5 = 72. Three: (600 - 2 * 30) / 3 = 180.
TEST_F(LayoutHelpers, SquareCellsShareOutTheGridsWidthRoundedToWholeUnits) {
    struct Case {
        const char* name;
        float width;
        int children;
        const char* scaler;
        const char* padding;
        // Cells and gaps are square, so one number stands for both axes. The cell is rounded to a
        // whole unit while the gap is not: the relative gap is 430 * 0.025 = 10.75, which leaves
        // (430 - 43) / 5 = 77.4 for the cell.
        float cell, gap;
        // The children divided by the columns, rounded up: 7 children in 3 columns take 3 rows,
        // and no children take none.
        int rows;
    };
    const Case cases[] = {
        {"Fixed", 430, 11, "", "[0, 0, 0, 0]", 78, 10, 3},
        {"Relative", 430, 5, R"("_useRelativeSpacing": true)", "[0, 0, 0, 0]", 77, 10.75f, 1},  // 77.4
        {"Padded", 430, 10, "", "[15, 15, 40, 0]", 72, 10, 2},                                 // only the sides count
        {"HalfDown", 432.5f, 1, "", "[0, 0, 0, 0]", 78, 10, 1},                                // 78.5: the even neighbour
        {"HalfUp", 437.5f, 0, "", "[0, 0, 0, 0]", 80, 10, 0},                                  // 79.5
        {"Three", 600, 7, R"("_cols": 3, "_spacing": 30)", "[0, 0, 0, 0]", 180, 30, 3},
    };
    std::string grids;
    for (const Case& c : cases) grids += std::string(grids.empty() ? "" : ", ") + Grid(c.name, c.width, c.children, c.scaler, c.padding);
    // All the grids share one scene, so each case needs a name of its own to be found by path.
    Load(grids);
    for (const Case& c : cases) {
        const std::string path = std::string("UI/") + c.name;
        const auto& grid = Get<Engine::GridLayout>(path);
        const auto& scaler = Get<UI::GridLayoutScaler>(path);
        EXPECT_EQ(grid.cellSize, Engine::Vector2(c.cell, c.cell)) << c.name;
        EXPECT_EQ(grid.spacing, Engine::Vector2(c.gap, c.gap)) << c.name;
        // The name is compared as a std::string, because comparing two character pointers would
        // test addresses and not text.
        EXPECT_EQ(grid.constraintCount, c.name == std::string("Three") ? 3 : 5) << c.name;
        EXPECT_EQ(scaler.Rows(), c.rows) << c.name;
    }
}

TEST_F(LayoutHelpers, GridScalersActOnlyWhenTheMeasuredSizeChanges) {
    // The page's grid is stretched over its parent with no offset, so it takes the parent's 600 by
    // 800. That is what lets the test resize the page below and expect the grid inside it to
    // follow.
    Load(Grid("Fixed", 430, 3, "") + R"(, {"name": "Page", "components": [{"type": "UIRect", "fields": {"sizeOffset": [600, 800]}}],
        "children": [{"name": "Grid", "components": [{"type": "UIRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeOffset": [0, 0]}},
                     {"type": "GridLayout"}, {"type": "GridLayoutCellSizeScaler"}]}]})");
    auto& grid = Get<Engine::GridLayout>("UI/Fixed");
    auto& page = Get<Engine::GridLayout>("UI/Page/Grid");
    EXPECT_EQ(page.cellSize, Engine::Vector2(300, 200)) << "two columns and four rows a page by default";

    // Neither scaler could produce a 1 by 1 cell from these sizes, so finding the mark intact
    // after two frames shows that the scalers did not write.
    grid.cellSize = page.cellSize = Engine::Vector2(1, 1);  // marks: a recompute would overwrite them
    h.world.StepFrames(2);
    EXPECT_EQ(grid.cellSize, Engine::Vector2(1, 1)) << "the same size: nothing to do";
    EXPECT_EQ(page.cellSize, Engine::Vector2(1, 1));

    // The fixed grid gets (440 - 40) / 5 = 80. The page's grid divides its parent's new size, 700
    // / 2 = 350 and 900 / 4 = 225, without rounding to squares. One step must be enough for both.
    Get<Engine::UIRect>("UI/Fixed").sizeOffset.x = 440;
    Get<Engine::UIRect>("UI/Page").sizeOffset = {700, 900};
    h.world.Step();
    EXPECT_EQ(grid.cellSize, Engine::Vector2(80, 80));
    EXPECT_FLOAT_EQ(page.cellSize.x, 350);
    EXPECT_FLOAT_EQ(page.cellSize.y, 225);

    // Below 0.00001 units of change (squared: 1e-10) is the same size.
    struct Case {
        Engine::Vector2 size;
        bool changed;
    };
    // A difference of 0.000005 squares to 2.5e-11, under the limit, while 0.00002 squares to
    // 4e-10, over it. The last case is a plain large change.
    for (const Case c : {Case{{1, 1}, false}, {{1.000005f, 1}, false}, {{1, 0.999995f}, false}, {{1.00002f, 1}, true}, {{0, 0}, true}})
        EXPECT_EQ(UI::GridSizeChanged(c.size, {1, 1}), c.changed) << c.size.x << " x " << c.size.y;
}

TEST_F(LayoutHelpers, StripArrowsShowWhileHalfAnItemOrMoreLiesBeyondThatSide) {
    // The strip shows 600, so the wide content has 400 beyond it and the narrow one 50. As 50 is
    // less than half an item of 130, the narrow strip shows no arrow at any position tried here.
    Load(Strip("Wide", 1000) + ", " + Strip("Narrow", 650));  // items of 200 (half: 100) and of 130 (half: 65)
    struct Case {
        const char* strip;
        float x;
        bool left, right;
    };
    // The first page, before any scroll, already shows the way to the rest.
    h.world.StepFrames(2);
    // Both arrows are authored with an alpha of 1, so a 0 here proves that the component wrote it.
    for (const char* strip : {"Wide", "Narrow"}) {
        const std::string at = std::string("UI/") + strip;
        EXPECT_FLOAT_EQ(Get<Engine::CanvasGroup>(at + "/Left").alpha, 0) << strip << ": nothing lies to the left";
        EXPECT_FLOAT_EQ(Get<Engine::CanvasGroup>(at + "/Right").alpha, strip == std::string("Wide") ? 1 : 0) << strip;
    }
    // The bounds are inclusive on both sides. At -100 exactly half an item is hidden on the left
    // and the arrow shows; at -99 it does not. At -300 the right side still has 400 - 300 = 100
    // and shows; at -301 it has 99 and does not.
    for (const Case& c : {Case{"Wide", -50, false, true}, {"Wide", -100, true, true}, {"Wide", -300, true, true},
                          {"Wide", -301, true, false}, {"Wide", -99, false, true}, {"Wide", -10, false, true},
                          {"Narrow", -20, false, false}, {"Narrow", -50, false, false}, {"Narrow", -1, false, false}}) {
        const std::string at = std::string("UI/") + c.strip;
        Get<Engine::UIRect>(at + "/Content").anchorOffset.x = c.x;
        // The offset is set directly and not by a drag, so the arrows have to be worked out from
        // the content's position during the step.
        h.world.Step();
        const auto& view = Get<UI::ScrollViewWithContentIndicators>(at);
        EXPECT_EQ(view.IsLeftVisible(), c.left) << c.strip << " at " << c.x;
        EXPECT_EQ(view.IsRightVisible(), c.right) << c.strip << " at " << c.x;
        EXPECT_FLOAT_EQ(Get<Engine::CanvasGroup>(at + "/Left").alpha, c.left ? 1 : 0) << c.strip << " at " << c.x;
        EXPECT_FLOAT_EQ(Get<Engine::CanvasGroup>(at + "/Right").alpha, c.right ? 1 : 0) << c.strip << " at " << c.x;
    }
}

TEST_F(LayoutHelpers, AHeldElementReportsItsPressAndItsReleaseButNoClick) {
    Load(R"({"name": "Hold", "components": [{"type": "UIRect", "fields": {"sizeOffset": [300, 300]}}, {"type": "Image"}, {"type": "UIButtonHandler"}]})");
    auto& handler = Get<UI::UIButtonHandler>("UI/Hold");
    int downs = 0, ups = 0, clicks = 0;
    handler.onDown.AddListener(nullptr, [&] { ++downs; });
    handler.onUp.AddListener(nullptr, [&] { ++ups; });
    handler.onClick.AddListener(nullptr, [&] { ++clicks; });
    Engine::UITestDriver ui(h.world);
    // The position is taken once, while the element is laid out, and serves both for the press and
    // for the point of release.
    const Engine::Vector2 centre = ui.ScreenCenter(*h.world.Find("UI/Hold"));
    auto& input = Engine::InputSystem::Get();
    input.PressAt(centre);
    // The press has to be stepped before the release is scripted, so that the held state can be
    // observed on its own.
    h.world.Step();
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 0) << "held";
    // The element is 300 wide, so a point 400 from its centre is well past its edge at 150. The
    // release must still reach the element that took the press, but it does not count as a click.
    input.MoveTo(centre + Engine::Vector2(400, 0));  // released off the element: the press still ends
    input.Release();
    h.world.StepFrames(2);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(clicks, 0);
}

// Swipes judged on their own: the log says which way, nothing opens without a canvas controller.
class Swipes : public ::testing::Test {
protected:
    Testing::Harness h;
    Engine::InputSystem& input = Engine::InputSystem::Get();
    const Engine::Vector2 start{360, 600};

    // A scene has to exist before the object is created in it. The step gives the detector a frame
    // before the first touch.
    void SetUp() override {
        h.world.CreateScene("Swipes");
        h.world.CreateObject("Swipe")->AddComponent<ApplicationCore::SwipeDetector>();
        h.world.Step();
    }
    // Adds up all four directions, so a total of 1 together with one matching line proves that no
    // other direction was logged.
    int Swiped() const {
        return h.log.Count("Swipe UP") + h.log.Count("Swipe Down") + h.log.Count("Swipe Left") + h.log.Count("Swipe Right");
    }
};

// The threshold is exclusive: 20 is no swipe and 21 is one. The longer axis decides the direction,
// so (-21, 5) goes left. With both axes equal, as in (30, 30), neither is longer and nothing is
// reported, however far the finger went.
TEST_F(Swipes, MoreThanTwentyPixelsAlongTheMainAxisIsASwipeThatWay) {
    struct Case {
        Engine::Vector2 travel;
        const char* line;  // nullptr: no swipe
    };
    for (const Case& c : {Case{{0, 20}, nullptr}, {{0, 21}, "Swipe UP"}, {{0, -21}, "Swipe Down"}, {{21, 0}, "Swipe Right"},
                          {{-21, 5}, "Swipe Left"}, {{30, 30}, nullptr}, {{-25, -25}, nullptr}, {{20, -20}, nullptr}}) {
        // The counts run over the whole log, so it is emptied before each case.
        h.log.Clear();
        input.PressAt(start);
        input.MoveTo(start + c.travel);
        h.world.StepFrames(2);
        EXPECT_EQ(Swiped(), c.line ? 1 : 0) << c.travel.x << ", " << c.travel.y << ": judged while moving";
        if (c.line) {
            EXPECT_EQ(h.log.Count(c.line), 1) << c.line;
        }
        // The touch is ended before the next case, which begins with a press of its own. The total
        // is then checked again, so a swipe reported while moving must not be repeated on the
        // release.
        input.Release();
        h.world.StepFrames(2);
        EXPECT_EQ(Swiped(), c.line ? 1 : 0) << c.travel.x << ", " << c.travel.y << ": the release starts no second swipe";
    }
}

TEST_F(Swipes, ALongDragSwipesAgainForEveryFurtherStretch) {
    input.PressAt(start);
    // The positions are absolute, measured from the start. After 11 px the threshold is not
    // passed; after 22 it is, and the next stretch is measured from there, so 110 / 22 gives 5
    // swipes.
    for (int i = 1; i <= 10; ++i) input.MoveTo(start + Engine::Vector2(0, 11.0f * float(i)));  // 110 px in steps of 11
    input.Release();
    // Thirteen frames cover the press, the ten moves and the release, with one to spare. The moves
    // have to be seen one by one: a single jump of 110 px would not give five swipes.
    h.world.StepFrames(13);
    EXPECT_EQ(h.log.Count("Swipe UP"), 5) << "every 22 px";
    EXPECT_EQ(Swiped(), 5);
}

TEST(SwipesOnRelease, AreJudgedOnlyWhenTheFingerLifts) {
    Testing::Harness h;
    Testing::ContentRoot root;
    // The detector comes from a scene file here because its mode and its threshold of 50 are
    // authored fields.
    root.Write("scenes/S.json", R"({"objects": [{"name": "Swipe", "components": [{"type": "SwipeDetector", "fields": {"_detectSwipeOnlyAfterRelease": true, "SWIPE_THRESHOLD": 50}}]}]})");
    Engine::ContentDatabase::Install(h.world, root.root);
    ASSERT_TRUE(h.world.LoadSceneNow("S", Engine::LoadSceneMode::Single));
    auto& input = Engine::InputSystem::Get();
    // The short drag must come first. The log is not cleared between the two, and the check while
    // moving would fail on a swipe left by an earlier long drag.
    for (const float travel : {40.0f, 120.0f}) {
        input.PressAt({300, 300});
        input.MoveTo({300, 300 + travel});
        h.world.StepFrames(3);
        EXPECT_FALSE(h.log.Contains("Swipe UP")) << travel << ": nothing while moving";
        input.Release();
        h.world.StepFrames(2);
        // 40 stays under the threshold of 50 and gives nothing; 120 passes it and gives one swipe,
        // not one for each stretch of 50.
        EXPECT_EQ(h.log.Count("Swipe UP"), travel > 50 ? 1 : 0) << travel;
    }
}

}  // namespace

namespace {

TEST_F(LayoutHelpers, AnShapeLayoutTakesItsLandscapeRectangleColumnsAndScaleWhileTheScreenIsWide) {
    // The rectangle and the four columns are the upright layout, authored on the ordinary
    // components. The ShapeLayout's own fields hold the values for a wide screen.
    Load(R"({"name": "Hand", "components": [
      {"type": "UIRect", "fields": {"anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0], "sizeOffset": [940, 310], "anchorOffset": [0, 165]}},
      {"type": "GridLayout", "fields": {"constraint": "FixedColumnCount", "constraintCount": 4}},
      {"type": "ShapeLayout", "fields": {"_landscapeAnchorMin": [1, 0], "_landscapeAnchorMax": [1, 0], "_landscapePivot": [1, 0],
                                          "_landscapeSizeOffset": [460, 630], "_landscapeAnchorOffset": [-20, 20], "_landscapeColumns": 2, "_landscapeScale": 0.75}}]})");
    auto& rect = Get<Engine::UIRect>("UI/Hand");
    auto& grid = Get<Engine::GridLayout>("UI/Hand");
    EXPECT_EQ(rect.sizeOffset, Engine::Vector2(940, 310)) << "portrait: as authored";
    // The second turn matters: if the component took its upright values from the rectangle after
    // it had been changed, the first return might pass and the second would bring back the wide
    // values.
    for (int turn = 0; turn < 2; ++turn) {
        Engine::Screen::SetResolution(1280, 720);
        h.world.Step();
        EXPECT_EQ(rect.anchorMin, Engine::Vector2(1, 0));
        EXPECT_EQ(rect.pivot, Engine::Vector2(1, 0));
        EXPECT_EQ(rect.sizeOffset, Engine::Vector2(460, 630));
        EXPECT_EQ(rect.anchorOffset, Engine::Vector2(-20, 20));
        EXPECT_EQ(grid.constraintCount, 2);
        EXPECT_FLOAT_EQ(rect.transform().localScale.x, 0.75f);
        Engine::Screen::SetResolution(720, 1280);
        h.world.Step();
        EXPECT_EQ(rect.anchorMin, Engine::Vector2(0.5f, 0)) << "turned back: the authored rectangle again";
        EXPECT_EQ(rect.sizeOffset, Engine::Vector2(940, 310));
        EXPECT_EQ(rect.anchorOffset, Engine::Vector2(0, 165));
        EXPECT_EQ(grid.constraintCount, 4);
        EXPECT_FLOAT_EQ(rect.transform().localScale.x, 1);
    }
    // The resolution is set through static calls and not on the harness, so it is put back here
    // rather than left for the tests that follow.
    Engine::Screen::Reset();
}

}  // namespace
