// The draw list: fills, slicing, canvas order, group alpha, clipping and
// world-space canvases.
#include <gtest/gtest.h>

#include "UIBuild.h"

using namespace Engine;
using namespace UITest;

namespace {

// Area of a quad drawn as triangles (0,1,2) and (0,2,3).
float Area(const UIQuad& q) {
    // Half the absolute cross product of two edges, so the winding does not matter; z is ignored,
    // which fits quads facing the screen.
    auto tri = [](Vector3 a, Vector3 b, Vector3 c) { return 0.5f * std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)); };
    return tri(q.corners[0], q.corners[1], q.corners[2]) + tri(q.corners[0], q.corners[2], q.corners[3]);
}

// Overlapping quads are counted twice, and an empty list gives 0.
float TotalArea(const std::vector<const UIQuad*>& quads) {
    float a = 0;
    for (auto* q : quads) a += Area(*q);
    return a;
}

// Members are built in order and destroyed in reverse, so the screen guard exists before the
// harness and outlives it. The canvas fills a 1080 by 1920 screen, and its centre (540, 960) is
// the base for the expected corners.
struct Fixture {
    ScreenGuard screen;
    Testing::Harness h;
    Canvas* canvas = nullptr;
    Fixture() {
        Screen::SetResolution(1080, 1920);  // one unit = one pixel
        h.world.CreateScene("UI");
        canvas = &MakeCanvas(h.world, "Canvas");
    }
    // Makes a 400 by 100 image at the screen centre, covering x 340 to 740 and y 910 to 1010. What
    // `origin` means depends on the method: 1 is the right edge for a horizontal fill and the top
    // for a vertical one.
    Image& FilledImage(FillMethod method, float amount, int origin = 0) {
        Image& img = MakeImage(h.world, *canvas->gameObject(), "Cooldown", {400, 100});
        img.sprite = "Circle";
        img.type = ImageType::Filled;
        img.fillMethod = method;
        img.fillAmount = amount;
        img.fillOrigin = origin;
        return img;
    }
    // Steps first, so changes made since the last call are drawn. The pointers lead into the
    // current draw list, so callers fetch them again after each change instead of keeping them
    // across a step.
    std::vector<const UIQuad*> Quads(const Graphic& g) {
        h.world.Step();
        return UISystem::Get().drawList().QuadsOf(&g);
    }
};

}  // namespace

TEST(UIDrawList, AHorizontalFillDrawsThatShareOfTheImageAndOfItsSprite) {
    Fixture f;
    Image& img = f.FilledImage(FillMethod::Horizontal, 0.25f);
    auto quads = f.Quads(img);
    ASSERT_EQ(quads.size(), 1u);
    const UIQuad& q = *quads[0];
    EXPECT_TRUE(q.filled);
    EXPECT_EQ(q.fillMethod, FillMethod::Horizontal);
    EXPECT_FLOAT_EQ(q.fillAmount, 0.25f);
    // Corners go bottom left, top left, top right, bottom right, so 0 and 3 span the bottom edge.
    EXPECT_NEAR(q.corners[0].x, 540 - 200, 0.01f);
    EXPECT_NEAR(q.corners[3].x, 540 - 100, 0.01f);  // a quarter of 400
    const SpriteInfo& s = *Sprites::Find("Circle");
    // The texture span shrinks by the same share as the shape, so the sprite is cut off, not
    // squeezed.
    EXPECT_NEAR(q.uv[3].x - q.uv[0].x, (s.uvMax.x - s.uvMin.x) * 0.25f, 1e-6f);
    EXPECT_EQ(q.texture, Sprites::AtlasTexture());

    img.fillOrigin = 1;  // from the right
    quads = f.Quads(img);
    EXPECT_NEAR(quads[0]->corners[0].x, 540 + 100, 0.01f);
    EXPECT_NEAR(quads[0]->corners[3].x, 540 + 200, 0.01f);

    // An amount of 0 gives no quad at all, not one of zero width.
    img.fillAmount = 0;
    EXPECT_TRUE(f.Quads(img).empty());
}

TEST(UIDrawList, AVerticalFillFromTheTopKeepsTheTopPart) {
    Fixture f;
    Image& img = f.FilledImage(FillMethod::Vertical, 0.5f, 1);
    auto quads = f.Quads(img);
    ASSERT_EQ(quads.size(), 1u);
    // The rectangle runs from y 910 to 1010, so its top half starts at 960.
    EXPECT_NEAR(quads[0]->corners[0].y, 960, 0.01f);
    EXPECT_NEAR(quads[0]->corners[1].y, 1010, 0.01f);
    // The sprite's top half: v runs from the atlas row of the top edge down to the middle.
    const SpriteInfo& s = *Sprites::Find("Circle");
    EXPECT_NEAR(quads[0]->uv[1].y, s.uvMin.y, 1e-6f);
    EXPECT_NEAR(quads[0]->uv[0].y, (s.uvMin.y + s.uvMax.y) * 0.5f, 1e-6f);
}

TEST(UIDrawList, ARadialFillCoversItsShareOfTheRectangle) {
    Fixture f;
    Image& img = f.FilledImage(FillMethod::Radial360, 0.5f);
    const float full = 400.0f * 100.0f;
    // 0.3 and 0.99 get the bounds and amount checks below but not the area check, as equal angles
    // do not cover equal areas there.
    for (float amount : {0.125f, 0.3f, 0.5f, 0.75f, 0.99f, 1.0f}) {
        img.fillAmount = amount;
        auto quads = f.Quads(img);
        ASSERT_FALSE(quads.empty()) << amount;
        // Shares are of the angle in the unit square, as our radial fill
        // measures them; at 1/8 steps they are exact shares of the area.
        if (amount == 0.125f || amount == 0.5f || amount == 0.75f || amount == 1.0f) {
            // At 0.125 the sweep is 45 degrees, from the middle of an edge to a corner of the unit
            // square, which cuts off exactly an eighth: 40000 x 0.125 = 5000. Stretching the
            // square to 400 by 100 keeps the shares.
            EXPECT_NEAR(TotalArea(quads), full * amount, 1.0f) << amount;
        }
        for (auto* q : quads) {
            EXPECT_FLOAT_EQ(q->fillAmount, amount);
            for (const auto& c : q->corners) {
                EXPECT_GE(c.x, 340 - 0.01f);
                EXPECT_LE(c.x, 740 + 0.01f);
                EXPECT_GE(c.y, 910 - 0.01f);
                EXPECT_LE(c.y, 1010 + 0.01f);
            }
        }
    }
    // Clockwise from the bottom: the first eighth is the bottom-left triangle half.
    img.fillAmount = 0.125f;
    auto quads = f.Quads(img);
    for (auto* q : quads)
        for (const auto& c : q->corners) EXPECT_LE(c.x, 540 + 0.01f);
    // Turning the other way mirrors the wedge into the right half, x 540 and up.
    img.fillClockwise = false;
    quads = f.Quads(img);
    for (auto* q : quads)
        for (const auto& c : q->corners) EXPECT_GE(c.x, 540 - 0.01f);
}

TEST(UIDrawList, ASlicedRoundedRectangleKeepsItsCorners) {
    Fixture f;
    Image& img = MakeImage(f.h.world, *f.canvas->gameObject(), "Panel", {500, 300});
    img.sprite = "RoundedRect";
    img.type = ImageType::Sliced;
    auto quads = f.Quads(img);
    // Three columns by three rows, listed from the bottom left, so index 4 is the middle piece; it
    // keeps 500 - 2 x 32 = 436 of the width.
    ASSERT_EQ(quads.size(), 9u);
    EXPECT_NEAR(quads[0]->corners[2].x - quads[0]->corners[0].x, 32, 0.01f);  // bottom-left corner piece
    EXPECT_NEAR(quads[4]->corners[2].x - quads[4]->corners[0].x, 500 - 64, 0.01f);  // the stretched middle
    img.fillCenter = false;
    EXPECT_EQ(f.Quads(img).size(), 8u);
    // fillCenter is still false, but a Simple image ignores it and draws its single quad.
    img.type = ImageType::Simple;
    EXPECT_EQ(f.Quads(img).size(), 1u);
}

TEST(UIDrawList, PreserveAspectFitsTheSpriteInsideTheRectangle) {
    Fixture f;
    Image& img = MakeImage(f.h.world, *f.canvas->gameObject(), "Icon", {400, 100});
    img.sprite = "Coin";
    img.preserveAspect = true;
    auto quads = f.Quads(img);
    ASSERT_EQ(quads.size(), 1u);
    // The sprite is square, so the height of 100 limits it to 100 by 100, centred from 540 - 50 =
    // 490.
    EXPECT_NEAR(quads[0]->corners[3].x - quads[0]->corners[0].x, 100, 0.01f);
    EXPECT_NEAR(quads[0]->corners[0].x, 490, 0.01f);
}

TEST(UIDrawList, BatchesFollowSortingOrderAndGroupsMultiplyAlpha) {
    Fixture f;
    Canvas& top = MakeCanvas(f.h.world, "Popup", 10);
    Image& back = MakeImage(f.h.world, *f.canvas->gameObject(), "Back");
    Image& front = MakeImage(f.h.world, *top.gameObject(), "Front");
    // A nested canvas with its own sorting goes above both.
    UIRect& nested = MakeRect(f.h.world, *f.canvas->gameObject(), "Hand");
    Canvas& hand = *nested.gameObject()->AddComponent<Canvas>();
    // Without this the nested canvas would draw in its parent's batch; with it the order of 20000
    // puts it last, after the popup's 10.
    hand.overrideSorting = true;
    hand.sortingOrder = 20000;
    Image& card = MakeImage(f.h.world, *nested.gameObject(), "Card");
    // Comes after the nested canvas in the hierarchy yet belongs to the first canvas, so its quad
    // must sit right behind Back's in that batch.
    Image& after = MakeImage(f.h.world, *f.canvas->gameObject(), "After");

    f.canvas->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
    auto& inner = *back.gameObject()->AddComponent<CanvasGroup>();
    inner.alpha = 0.5f;
    back.color = Color(1, 0, 0, 0.8f);
    f.h.world.Step();

    const UIDrawList& list = UISystem::Get().drawList();
    ASSERT_EQ(list.batches.size(), 3u);
    EXPECT_EQ(list.batches[0].canvas, f.canvas);
    EXPECT_EQ(list.batches[1].canvas, &top);
    EXPECT_EQ(list.batches[2].canvas, &hand);
    EXPECT_EQ(list.batches[0].quadCount, 2u);  // Back and After; Card sorts on its own
    EXPECT_EQ(list.quads[list.batches[0].firstQuad].source, &back);
    EXPECT_EQ(list.quads[list.batches[0].firstQuad + 1].source, &after);
    EXPECT_EQ(list.quads[list.batches[1].firstQuad].source, &front);
    EXPECT_EQ(list.quads[list.batches[2].firstQuad].source, &card);
    // The image's own alpha and both groups multiply: 0.8 x 0.5 x 0.5 = 0.2.
    EXPECT_NEAR(list.QuadsOf(&back)[0]->color.w, 0.8f * 0.5f * 0.5f, 1e-6f);
    EXPECT_NEAR(list.QuadsOf(&card)[0]->color.w, 0.5f, 1e-6f);  // groups cross nested canvases

    // Takes the outer canvas's group out of the product, leaving 0.8 x 0.5 = 0.4.
    inner.ignoreParentGroups = true;
    f.h.world.Step();
    EXPECT_NEAR(UISystem::Get().drawList().QuadsOf(&back)[0]->color.w, 0.8f * 0.5f, 1e-6f);

    // Nothing is drawn at alpha 0, nor for disabled or inactive graphics.
    inner.alpha = 0;
    front.SetEnabled(false);
    card.gameObject()->SetActiveFlag(false);
    f.h.world.Step();
    EXPECT_TRUE(UISystem::Get().drawList().QuadsOf(&back).empty());
    EXPECT_TRUE(UISystem::Get().drawList().QuadsOf(&front).empty());
    EXPECT_TRUE(UISystem::Get().drawList().QuadsOf(&card).empty());
}

TEST(UIDrawList, AWorldSpaceCanvasDrawsInWorldUnits) {
    Fixture f;
    SceneObject* bar = f.h.world.CreateObject("HealthBar");
    bar->transform().localPosition = {2, 3, -2};
    // At 0.01 the 100 by 12 rectangle measures 1 by 0.12 world units.
    bar->transform().localScale = Vector3(0.01f);
    UIRect& rt = *bar->AddComponent<UIRect>();
    rt.sizeOffset = {100, 12};
    bar->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
    // The pivot is on the left edge, so scaling x shortens the bar from the right and its left end
    // stays put.
    UIRect& fill = MakeRect(f.h.world, *bar, "Fill", {0, 0}, {1, 1}, {0, 0.5f}, {0, 0});
    Image& img = *fill.gameObject()->AddComponent<Image>();
    fill.transform().localScale = {0.75f, 1, 1};  // three quarters of the health left
    f.h.world.Step();

    const UIDrawList& list = UISystem::Get().drawList();
    const UICanvasBatch* batch = nullptr;
    for (const auto& b : list.batches)
        if (b.worldSpace) batch = &b;
    ASSERT_NE(batch, nullptr);
    auto quads = list.QuadsOf(&img);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_NEAR(quads[0]->corners[0].x, 2 - 0.5f, 1e-4f);
    // The left edge is 2 - 0.5 = 1.5, and 0.75 of the 1-unit width ends at 2.25.
    EXPECT_NEAR(quads[0]->corners[3].x, 2 - 0.5f + 0.75f, 1e-4f);
    EXPECT_NEAR(quads[0]->corners[1].y - quads[0]->corners[0].y, 0.12f, 1e-4f);
    EXPECT_NEAR(quads[0]->corners[0].z, -2, 1e-4f);
    // World-space canvases do not take the pointer unless asked.
    EXPECT_FALSE(EventSystem::IsPointerOverUI({540, 960}));
}

TEST(UIDrawList, AClipRectCutsQuadsAndTheirTextureCoordinates) {
    Fixture f;
    UIRect& mask = MakeRect(f.h.world, *f.canvas->gameObject(), "Viewport", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200});
    mask.gameObject()->AddComponent<ClipRect>();
    Image& img = MakeImage(f.h.world, *mask.gameObject(), "Item", {200, 200}, {100, 0});  // half outside, to the right
    // Centred at x 1040, wholly outside the mask, so it gets no quad.
    Image& gone = MakeImage(f.h.world, *mask.gameObject(), "Far", {50, 50}, {500, 0});
    auto quads = f.Quads(img);
    ASSERT_EQ(quads.size(), 1u);
    // The item spans x 540 to 740 and the mask 440 to 640, so the part from 540 to 640 is left.
    EXPECT_NEAR(quads[0]->corners[3].x, 640, 0.01f);
    EXPECT_NEAR(quads[0]->corners[0].x, 540, 0.01f);
    EXPECT_TRUE(quads[0]->clipped);
    EXPECT_EQ(quads[0]->clip, Rect(440, 860, 200, 200));
    const SpriteInfo& white = Sprites::White();
    EXPECT_NEAR(quads[0]->uv[3].x - quads[0]->uv[0].x, (white.uvMax.x - white.uvMin.x) * 0.5f, 1e-6f);
    EXPECT_TRUE(UISystem::Get().drawList().QuadsOf(&gone).empty());
}

namespace {

// World-space panels under one root, each its own canvas laid out on change.
struct Panels {
    ScreenGuard screen;
    Testing::Harness h;
    Canvas* root = nullptr;
    Panels() {
        Screen::SetResolution(1080, 1920);
        h.world.CreateScene("Panels");
        root = &MakeCanvas(h.world, "Root");
        // In world space the sizes and offsets below are world units, so expected edges are plain
        // sums of positions.
        root->renderMode = RenderMode::WorldSpace;
    }
    // A panel canvas at `x` with a frame image and a fill image inside it.
    Canvas& Panel(float x, Image*& fill) {
        // overrideSorting is not set, so a panel draws in the root's batch with two quads, the
        // frame and then the fill. `fill` hands the second image back to the caller.
        UIRect& panel = MakeRect(h.world, *root->gameObject(), "Panel", {0.5f, 0.5f}, {0.5f, 0.5f},
                                        {0.5f, 0.5f}, {1.2f, 0.2f}, {x, 0});
        auto* c = panel.gameObject()->AddComponent<Canvas>();
        c->layoutOnChange = true;
        MakeImage(h.world, *panel.gameObject(), "Frame", {1.2f, 0.2f});
        fill = &MakeImage(h.world, *panel.gameObject(), "Fill", {1.0f, 0.1f});
        return *c;
    }
    // Steps, then gives the x of the left edge; -1e9 stands for an image that drew nothing and
    // lies far from the positions used here.
    float Left(const Graphic& g) {
        h.world.Step();
        const auto quads = UISystem::Get().drawList().QuadsOf(&g);
        return quads.empty() ? -1e9f : quads[0]->corners[0].x;
    }
};

}  // namespace

TEST(UIDrawList, ACanvasLaidOutOnChangeFollowsItsMovesAndMarkedChangesInOneBatch) {
    Panels p;
    Image* fillA = nullptr;
    Image* fillB = nullptr;
    Canvas& a = p.Panel(-2, fillA);
    p.Panel(2, fillB);
    // The fill is 1 unit wide, so its left edge is half a unit left of the panel: -2 - 0.5 = -2.5.
    EXPECT_NEAR(p.Left(*fillA), -2.5f, 1e-5f);
    EXPECT_NEAR(p.Left(*fillB), 1.5f, 1e-5f);
    EXPECT_EQ(UISystem::Get().drawList().batches.size(), 1u) << "every panel draws in its root's batch";
    EXPECT_EQ(UISystem::Get().drawList().quads.size(), 4u);

    a.transform().localPosition.x = -1;  // the canvas itself moved: seen without a word
    EXPECT_NEAR(p.Left(*fillA), -1.5f, 1e-5f);
    p.root->transform().localPosition.x = 10;  // what it hangs from moved
    EXPECT_NEAR(p.Left(*fillA), 8.5f, 1e-5f);
    EXPECT_NEAR(p.Left(*fillB), 11.5f, 1e-5f);

    fillA->rectTransform().sizeOffset.x = 0.5f;  // inside: told by MarkChanged
    a.MarkChanged();
    // The panel is at 10 - 1 = 9 and the fill is now 0.5 wide, so its left edge is 9 - 0.25 =
    // 8.75.
    EXPECT_NEAR(p.Left(*fillA), 8.75f, 1e-5f);
    fillA->gameObject()->SetActiveFlag(false);
    a.MarkChanged();
    EXPECT_EQ(p.Left(*fillA), -1e9f);
    EXPECT_EQ(UISystem::Get().drawList().quads.size(), 3u);

    // No MarkChanged follows: the destruction itself must drop the kept quads, or their source
    // pointers would outlive the image. The two frames remain.
    p.h.world.DestroyImmediate(fillB->gameObject());  // destroyed inside: laid out afresh, nothing dangles
    p.h.world.Step();
    EXPECT_EQ(UISystem::Get().drawList().quads.size(), 2u);
}

// Panels that mark every change (health bars) draw as one run kept from frame
// to frame: what is marked shows at once, in place, and whatever changes the
// run's shape (a panel shown, hidden, destroyed or added) lays all out afresh.
TEST(UIDrawList, PanelsThatMarkEveryChangeDrawAsOneRunThatFollowsEveryMark) {
    Panels p;
    // Sized up front because Panel writes each image through a reference to its slot.
    std::vector<Image*> fills(3);
    std::vector<Canvas*> panels;
    for (int i = 0; i < 3; ++i) {
        panels.push_back(&p.Panel(static_cast<float>(i * 4), fills[static_cast<size_t>(i)]));
        panels.back()->marksEveryChange = true;
    }
    auto left = [&](int i) { return p.Left(*fills[static_cast<size_t>(i)]); };
    // Counts the quads of external batches without stepping, so it describes the frame last drawn,
    // whereas left() steps first.
    auto externalQuads = [] {
        size_t n = 0;
        for (const UICanvasBatch& b : UISystem::Get().drawList().batches)
            if (b.external) n += b.quadCount;
        return n;
    };
    EXPECT_NEAR(left(0), -0.5f, 1e-5f);
    p.h.world.Step();  // the run is made from the first pass
    EXPECT_EQ(externalQuads(), 6u) << "drawn from the run's kept quads";
    EXPECT_EQ(UISystem::Get().drawList().QuadCount(), 6u);

    panels[1]->transform().localPosition.x = 5;  // a move, marked
    panels[1]->MarkChanged();
    // The panel now sits at 5, so its fill starts at 4.5, while the neighbours at 0 and 8 keep
    // their edges.
    EXPECT_NEAR(left(1), 4.5f, 1e-5f);
    EXPECT_NEAR(left(0), -0.5f, 1e-5f);
    EXPECT_NEAR(left(2), 7.5f, 1e-5f);
    EXPECT_EQ(externalQuads(), 6u) << "a marked panel is laid out again inside the run";
    fills[2]->color = Color(1, 0, 0, 1);  // a look, marked
    panels[2]->MarkChanged();
    p.h.world.Step();
    EXPECT_EQ(UISystem::Get().drawList().QuadsOf(fills[2])[0]->color, Color(1, 0, 0, 1));
    fills[0]->gameObject()->SetActiveFlag(false);  // fewer quads inside, marked
    panels[0]->MarkChanged();
    EXPECT_EQ(left(0), -1e9f);
    // Six quads less the hidden fill leave 5; that panel's frame is still drawn.
    EXPECT_EQ(UISystem::Get().drawList().QuadCount(), 5u);
    EXPECT_NEAR(left(1), 4.5f, 1e-5f) << "the others stay where they were";

    panels[1]->gameObject()->SetActiveFlag(false);  // a whole panel hidden, marked
    panels[1]->MarkChanged();
    EXPECT_EQ(left(1), -1e9f);
    // The hidden panel takes its frame and fill with it: 5 - 2 = 3.
    EXPECT_EQ(UISystem::Get().drawList().QuadCount(), 3u);
    panels[1]->gameObject()->SetActiveFlag(true);
    panels[1]->MarkChanged();
    EXPECT_NEAR(left(1), 4.5f, 1e-5f);
    // panels[2] and fills[2] point to destroyed objects from here on and must not be used again.
    p.h.world.DestroyImmediate(panels[2]->gameObject());  // destroyed: nothing of it dangles
    p.h.world.Step();
    EXPECT_EQ(UISystem::Get().drawList().QuadCount(), 3u);
    Image* late = nullptr;
    Canvas& added = p.Panel(-6, late);  // a new one joins the run
    added.marksEveryChange = true;
    // Checked after a single frame: the new panel must draw in the right place before the extra
    // step that precedes the count of the run.
    EXPECT_NEAR(p.Left(*late), -6.5f, 1e-5f);
    p.h.world.Step();
    EXPECT_EQ(externalQuads(), 5u);
    // No panel is marked here, yet moving their shared parent must still shift them: -6 + 10 - 0.5
    // = 3.5.
    p.root->transform().localPosition.x = 10;  // what they hang from moved
    EXPECT_NEAR(p.Left(*late), 3.5f, 1e-5f);
    EXPECT_NEAR(left(1), 14.5f, 1e-5f);
}

TEST(UIDrawList, APanelsKeptQuadsFollowItsImagesLooksWithoutAWord) {
    Panels p;
    Image* fill = nullptr;
    p.Panel(0, fill);
    p.h.world.StepFrames(2);  // laid out once, then reused with its quads
    // Looks up without stepping, so a change below needs its own step before it shows.
    auto fillQuads = [&] { return UISystem::Get().drawList().QuadsOf(fill); };
    ASSERT_EQ(fillQuads().size(), 1u);

    fill->color = Color(1, 0, 0, 1);  // a tween's colour: no MarkChanged
    p.h.world.Step();
    ASSERT_EQ(fillQuads().size(), 1u);
    EXPECT_EQ(fillQuads()[0]->color, Color(1, 0, 0, 1));

    fill->type = ImageType::Filled;
    fill->fillMethod = FillMethod::Horizontal;
    fill->SetFillAmount(0.25f);
    p.h.world.Step();
    ASSERT_EQ(fillQuads().size(), 1u);
    // A quarter of the 1-unit fill is 0.25 wide, so the kept quad changes shape as well as colour.
    EXPECT_NEAR(fillQuads()[0]->corners[3].x - fillQuads()[0]->corners[0].x, 0.25f, 1e-5f);

    fill->SetEnabled(false);
    p.h.world.Step();
    EXPECT_TRUE(fillQuads().empty());
    fill->SetEnabled(true);
    p.h.world.Step();
    EXPECT_EQ(fillQuads().size(), 1u);

    p.root->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;  // a fade above it
    p.h.world.Step();
    ASSERT_EQ(fillQuads().size(), 1u);
    EXPECT_NEAR(fillQuads()[0]->color.w, 0.5f, 1e-6f);
    // The frame and the fill, once each: the changes above leave no stale copies behind.
    EXPECT_EQ(UISystem::Get().drawList().quads.size(), 2u);
}

TEST(UIDrawList, ACanvasMovedUnderAnotherDrawsWithItAndOnItsOwnWhenMovedOutOrLeftAlone) {
    Fixture f;
    Canvas& popup = MakeCanvas(f.h.world, "Popup", 10);
    Image& front = MakeImage(f.h.world, *popup.gameObject(), "Front");
    // Steps, then finds the batch whose quad range holds a quad drawn by `g` and returns that
    // batch's canvas; null means `g` has no quad in any batch of that frame.
    auto batchOf = [&](const Graphic& g) -> const Canvas* {
        f.h.world.Step();
        const UIDrawList& list = UISystem::Get().drawList();
        for (const UICanvasBatch& b : list.batches)
            for (size_t i = b.firstQuad; i < b.firstQuad + b.quadCount; ++i)
                if (list.quads[i].source == &g) return b.canvas;
        return nullptr;
    };
    EXPECT_EQ(batchOf(front), &popup);
    // The popup does not override sorting, so under another canvas its order of 10 no longer gives
    // it a batch of its own.
    popup.transform().SetParent(&f.canvas->transform(), false);
    EXPECT_EQ(batchOf(front), f.canvas);
    f.canvas->SetEnabled(false);  // nothing above it any more: a root again
    EXPECT_EQ(batchOf(front), &popup);
    f.canvas->SetEnabled(true);
    EXPECT_EQ(batchOf(front), f.canvas);
    // Without a parent it is a root again, this time with the other canvas still enabled.
    popup.transform().SetParent(nullptr, false);
    EXPECT_EQ(batchOf(front), &popup);
}
