// Grid, row and column layout groups and the content size fitter.
#include <gtest/gtest.h>

#include "UIBuild.h"

using namespace Engine;
using namespace UITest;

namespace {

// Checks where layout components put child rectangles by comparing measured centres and edges with
// hand-computed numbers. The grid tests build a centred panel of numbered cards with MakeGrid, set
// the grid's fields, step the world so the layout runs, then read positions through FromTopLeft.
// The row test builds its own bar and reads world corners directly. Each test fixes the screen at
// 1080 x 1920, so expected values need no canvas scaling.
struct Grid {
    UIRect* panel;
    GridLayout* grid;
    std::vector<UIRect*> cells;
};

// Cards are stored in creation order, so cells[i] is the i-th child the grid places. The size
// given is the panel's; the cards get theirs from cellSize on the next step.
Grid MakeGrid(World& w, int count, Vector2 size = {400, 400}) {
    Canvas& canvas = MakeCanvas(w, "Canvas");
    Grid g;
    g.panel = &MakeRect(w, *canvas.gameObject(), "Cards", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, size);
    g.grid = g.panel->gameObject()->AddComponent<GridLayout>();
    for (int i = 0; i < count; ++i) g.cells.push_back(&MakeRect(w, *g.panel->gameObject(), "Card" + std::to_string(i)));
    return g;
}

// Centre of a cell relative to the panel's top-left corner, y down (as a designer reads it).
Vector2 FromTopLeft(const Grid& g, int i) {
    Vector3 p[4], c[4];
    g.panel->GetWorldCorners(p);
    g.cells[static_cast<size_t>(i)]->GetWorldCorners(c);
    // Corners 0 and 2 are opposite, so their average is the cell's centre. World y points up, so
    // it is subtracted from the panel's top edge (corner 1) to count downwards.
    return {(c[0].x + c[2].x) * 0.5f - p[1].x, p[1].y - (c[0].y + c[2].y) * 0.5f};
}

}  // namespace

TEST(GridLayout, CellsFillRowsFromTheTopLeftWithSpacingAndPadding) {
    ScreenGuard screen;
    Screen::SetResolution(1080, 1920);  // one unit is one pixel
    Testing::Harness h;
    h.world.CreateScene("UI");
    Grid g = MakeGrid(h.world, 5);
    g.grid->cellSize = {100, 100};
    g.grid->spacing = {10, 20};
    g.grid->padding.left = 5;
    g.grid->padding.top = 7;
    g.grid->constraint = GridConstraint::FixedColumnCount;
    g.grid->constraintCount = 3;
    h.world.Step();

    // Cell 4 is in column 1, row 1: x = 5 + 110 + 50 = 165 and y = 7 + 120 + 50 = 177.
    const Vector2 expected[5] = {{55, 57}, {165, 57}, {275, 57}, {55, 177}, {165, 177}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(FromTopLeft(g, i).x, expected[i].x, 0.01f) << "cell " << i;
        EXPECT_NEAR(FromTopLeft(g, i).y, expected[i].y, 0.01f) << "cell " << i;
        EXPECT_EQ(g.cells[static_cast<size_t>(i)]->sizeOffset, Vector2(100, 100));
    }
    // Top padding, two rows of 100 and the one 20 gap between them make 227; no gap follows the
    // last row.
    EXPECT_NEAR(g.grid->PreferredSize(g.panel->rect()).y, 7 + 2 * 120 - 20, 0.01f);
}

TEST(GridLayout, StartCornerAxisAlignmentAndInactiveChildren) {
    ScreenGuard screen;
    Screen::SetResolution(1080, 1920);
    Testing::Harness h;
    h.world.CreateScene("UI");
    Grid g = MakeGrid(h.world, 4);
    g.grid->cellSize = {100, 100};
    g.grid->spacing = {10, 10};
    g.grid->startCorner = GridCorner::UpperRight;
    g.grid->childAlignment = TextAnchor::UpperRight;
    h.world.Step();
    // Flexible: floor((400 + 10) / 110) = 3 columns; filled right to left.
    EXPECT_NEAR(FromTopLeft(g, 0).x, 350, 0.01f);
    // Card 2 is two steps of 110 left of card 0; card 3 wraps back to the right edge, one row
    // down.
    EXPECT_NEAR(FromTopLeft(g, 2).x, 130, 0.01f);
    EXPECT_NEAR(FromTopLeft(g, 3).x, 350, 0.01f);
    EXPECT_NEAR(FromTopLeft(g, 3).y, 160, 0.01f);

    // Columns first; an inactive child leaves no gap.
    g.grid->startCorner = GridCorner::UpperLeft;
    g.grid->childAlignment = TextAnchor::UpperLeft;
    g.grid->startAxis = GridAxis::Vertical;
    g.cells[1]->gameObject()->SetActiveFlag(false);
    h.world.Step();
    EXPECT_NEAR(FromTopLeft(g, 0).y, 50, 0.01f);
    EXPECT_NEAR(FromTopLeft(g, 2).y, 160, 0.01f);
    EXPECT_NEAR(FromTopLeft(g, 3).y, 270, 0.01f);
    // Cards 0, 2 and 3 fill the three rows that fit. If card 1 still counted, card 3 would start a
    // second column.
    EXPECT_NEAR(FromTopLeft(g, 3).x, 50, 0.01f);

    // A centred block: 3 x 100 + 2 x 10 = 320 wide in 400 leaves 40 each side.
    g.grid->startAxis = GridAxis::Horizontal;
    g.grid->childAlignment = TextAnchor::UpperCenter;
    h.world.Step();
    EXPECT_NEAR(FromTopLeft(g, 0).x, 40 + 50, 0.01f);
}

TEST(GridLayout, AScalerStyleCellSizeAndAContentFitterThatGrowsWithRows) {
    ScreenGuard screen;
    Screen::SetResolution(1080, 1920);
    Testing::Harness h;
    h.world.CreateScene("UI");
    Grid g = MakeGrid(h.world, 11, {430, 100});
    // What the game's grid scaler computes for 430 units, 5 columns, gap 10.
    g.grid->constraint = GridConstraint::FixedColumnCount;
    g.grid->constraintCount = 5;
    // 5 x 78 + 4 x 10 = 430, exactly the panel's width.
    g.grid->cellSize = {78, 78};
    g.grid->spacing = {10, 10};
    auto& fitter = *g.panel->gameObject()->AddComponent<ContentSizeFitter>();
    // The panel starts 100 high, so the 254 expected below has to come from the fitter.
    fitter.verticalFit = FitMode::PreferredSize;
    h.world.Step();
    EXPECT_NEAR(g.panel->rect().height, 3 * 78 + 2 * 10, 0.01f);  // 11 children in 5 columns: 3 rows
    EXPECT_NEAR(FromTopLeft(g, 4).x, 4 * 88 + 39, 0.01f);
    EXPECT_NEAR(FromTopLeft(g, 10).y, 2 * 88 + 39, 0.01f);
}

TEST(RowLayout, AHorizontalGroupPlacesChildrenWithSpacingAndCanShareTheWidth) {
    ScreenGuard screen;
    Screen::SetResolution(1080, 1920);
    Testing::Harness h;
    h.world.CreateScene("UI");
    Canvas& canvas = MakeCanvas(h.world, "Canvas");
    UIRect& bar = MakeRect(h.world, *canvas.gameObject(), "Tabs", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {600, 100});
    auto& row = *bar.gameObject()->AddComponent<HorizontalLayoutGroup>();
    row.spacing = 30;
    std::vector<UIRect*> tabs;
    for (int i = 0; i < 3; ++i) tabs.push_back(&MakeRect(h.world, *bar.gameObject(), "Tab" + std::to_string(i), {}, {}, {}, {100, 80}));
    h.world.Step();
    Vector3 c[4];
    tabs[1]->GetWorldCorners(c);
    const float barLeft = 540 - 300;
    EXPECT_NEAR(c[0].x - barLeft, 130, 0.01f);
    row.childControlWidth = true;
    row.childForceExpandWidth = true;
    h.world.Step();
    // Two gaps of 30 leave 540 to share, so each tab grows from 100 to 180 and the last one ends
    // at the bar's right edge.
    EXPECT_NEAR(tabs[2]->rect().width, (600 - 60) / 3.0f, 0.01f);
    tabs[2]->GetWorldCorners(c);
    EXPECT_NEAR(c[2].x, 540 + 300, 0.01f);
}
