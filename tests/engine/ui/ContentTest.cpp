// UI authored in content: every control's fields load from a scene file.
#include <gtest/gtest.h>

#include <fstream>

#include "UIBuild.h"
#include "engine/content/ContentDatabase.h"

using namespace Engine;
using namespace UITest;

namespace {

// Loads UI described in JSON through the content database and checks what arrives on the live
// components, then covers a rejected field value, an unknown sprite name and the atlas's named
// sprites. For a load, the scene text is written under the harness's data folder,
// ContentDatabase::Install is given that folder, and LoadSceneNow looks the scene up by name. The
// numbers in this scene are repeated in the first test's expectations, so the two must change
// together. Object references are written as paths from the root object.
const char* kMenu = R"({ "scene": "Menu", "objects": [
  { "name": "Canvas", "components": [
      { "type": "UIRect" },
      { "type": "Canvas", "fields": { "sortingOrder": 3, "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0 } },
      { "type": "CanvasGroup", "fields": { "alpha": 0.5, "blocksPointer": true } } ],
    "children": [
      { "name": "Play", "components": [
          { "type": "UIRect", "fields": { "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
                                                 "sizeOffset": [400, 150], "anchorOffset": [0, 200] } },
          { "type": "Image", "fields": { "sprite": "RoundedRect", "type": "Sliced", "color": "#3380ff" } },
          { "type": "Button", "fields": { "colors": { "pressedColor": "#cccccc" } } } ],
        "children": [
          { "name": "Label", "components": [
              { "type": "UIRect", "fields": { "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeOffset": [0, 0] } },
              { "type": "Text", "fields": { "text": "Play", "fontSize": 48, "alignment": "MiddleCenter",
                                            "fontStyle": "Bold", "catchesPointer": false } } ] } ] },
      { "name": "Cooldown", "components": [
          { "type": "UIRect" },
          { "type": "Image", "fields": { "sprite": "Circle", "type": "Filled", "fillMethod": "Radial360",
                                         "fillOrigin": 2, "fillAmount": 0.25, "fillClockwise": false } } ] },
      { "name": "Grid", "components": [
          { "type": "UIRect" },
          { "type": "GridLayout", "fields": { "cellSize": [80, 80], "spacing": [4, 4], "constraint": "FixedColumnCount",
                                                   "constraintCount": 2, "padding": { "left": 4, "top": 2 } } } ] },
      { "name": "Volume", "components": [
          { "type": "UIRect" },
          { "type": "Slider", "fields": { "minValue": 0, "maxValue": 10, "wholeNumbers": true, "value": 4,
                                          "fillRect": { "object": "Canvas/Volume/Fill" } } } ],
        "children": [ { "name": "Fill", "components": [ { "type": "UIRect" }, { "type": "Image" } ] } ] },
      { "name": "List", "components": [
          { "type": "UIRect" },
          { "type": "ScrollView", "fields": { "content": { "object": "Canvas/List/Content" }, "movementType": "Clamped",
                                              "horizontal": false } },
          { "type": "ClipRect" } ],
        "children": [ { "name": "Content", "components": [ { "type": "UIRect" },
            { "type": "VerticalLayoutGroup", "fields": { "spacing": 8 } },
            { "type": "ContentSizeFitter", "fields": { "verticalFit": "PreferredSize" } } ] } ] } ] } ] })";

// Creates the parent folders first, because std::ofstream does not create missing directories. The
// stream is a temporary, so it is flushed and closed at the end of its statement, and the file is
// complete before the caller loads it.
void Write(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

}  // namespace

TEST(UIContent, EveryControlLoadsFromASceneFileAndClicksByPath) {
    ScreenGuard screen;
    Testing::Harness h;
    Write(h.dataDir.path() / "scenes/Menu.json", kMenu);
    ContentDatabase::Install(h.world, h.dataDir.path());
    std::string error;
    ASSERT_TRUE(h.world.LoadSceneNow("Menu", LoadSceneMode::Single, &error)) << error;
    // Some checks below read computed values, such as the scale factor and the draw list, so a
    // frame runs first.
    h.world.Step();

    UITestDriver ui(h.world);
    SceneObject* canvasObject = ui.Find("Canvas");
    ASSERT_NE(canvasObject, nullptr);
    EXPECT_EQ(canvasObject->Get<Canvas>()->sortingOrder, 3);
    // The authored reference width is 1080 and the screen here is 720 wide, so the scale is about
    // 0.667.
    EXPECT_FLOAT_EQ(canvasObject->Get<Canvas>()->scaleFactor(), 720.0f / 1080.0f);

    Button* play = ui.FindButton("Canvas/Play");
    ASSERT_NE(play, nullptr);
    auto* image = play->Get<Image>();
    EXPECT_EQ(image->type, ImageType::Sliced);
    EXPECT_EQ(image->sprite, "RoundedRect");
    EXPECT_NEAR(image->color.z, 1.0f, 1e-6f);
    // The hex digits cc are 204, and 204 / 255 = 0.8. pressedColor sits inside the nested colors
    // object, so nested fields are covered too.
    EXPECT_NEAR(play->colors.pressedColor.x, 0.8f, 1e-6f);
    EXPECT_EQ(play->Get<UIRect>()->sizeOffset, Vector2(400, 150));
    Text* label = ui.Find("Canvas/Play/Label")->Get<Text>();
    EXPECT_EQ(label->text, "Play");
    EXPECT_EQ(label->alignment, TextAnchor::MiddleCenter);
    EXPECT_FALSE(label->catchesPointer);

    auto* cooldown = ui.Find("Canvas/Cooldown")->Get<Image>();
    EXPECT_EQ(cooldown->fillMethod, FillMethod::Radial360);
    EXPECT_EQ(cooldown->fillOrigin, 2);
    EXPECT_FALSE(cooldown->fillClockwise);
    auto* grid = ui.Find("Canvas/Grid")->Get<GridLayout>();
    EXPECT_EQ(grid->constraint, GridConstraint::FixedColumnCount);
    EXPECT_EQ(grid->padding.left, 4);
    EXPECT_EQ(grid->padding.top, 2);
    auto* slider = ui.Find("Canvas/Volume")->Get<Slider>();
    EXPECT_FLOAT_EQ(slider->value(), 4);
    EXPECT_TRUE(slider->wholeNumbers());
    // The slider is written in the file before the child its fillRect names, so the path has to
    // resolve to an object that appears later.
    EXPECT_EQ(slider->fillRect.Get(), ui.Find("Canvas/Volume/Fill")->Get<UIRect>());
    // The value sits at (4 - 0) / (10 - 0) = 0.4 of its range, and the slider shows that through
    // the fill's right anchor.
    EXPECT_FLOAT_EQ(slider->fillRect->anchorMax.x, 0.4f);
    auto* scroll = ui.Find("Canvas/List")->Get<ScrollView>();
    EXPECT_EQ(scroll->content.Get(), ui.Find("Canvas/List/Content")->Get<UIRect>());
    EXPECT_EQ(scroll->movementType, MovementType::Clamped);

    // The game wires listeners in code; the test taps the button by its path.
    int plays = 0;
    // The null first argument ties the listener to no object; plays is captured by reference and
    // so must outlive the clicks.
    play->onClick.AddListener(nullptr, [&] { ++plays; });
    ASSERT_TRUE(ui.Click("Canvas/Play", &error)) << error;
    EXPECT_EQ(plays, 1);
    // The authored group's alpha reaches the drawn colour.
    EXPECT_NEAR(UISystem::Get().drawList().QuadsOf(image)[0]->color.w, 0.5f, 1e-6f);
}

// One field in an otherwise valid scene holds a name that is no fill method. The message must
// carry the field, a valid choice and the object's path, so that an author can find the mistake
// from the text alone.
TEST(UIContent, ABadFieldValueFailsTheLoadNamingTheFieldAndTheChoices) {
    ScreenGuard screen;
    Testing::Harness h;
    Write(h.dataDir.path() / "scenes/Bad.json", R"({ "scene": "Bad", "objects": [
      { "name": "Canvas", "components": [ { "type": "UIRect" }, { "type": "Canvas" } ],
        "children": [ { "name": "Bar", "components": [ { "type": "UIRect" },
            { "type": "Image", "fields": { "fillMethod": "Diagonal" } } ] } ] } ] })");
    ContentDatabase::Install(h.world, h.dataDir.path());
    std::string error;
    EXPECT_FALSE(h.world.LoadSceneNow("Bad", LoadSceneMode::Single, &error));
    EXPECT_NE(error.find("fillMethod"), std::string::npos) << error;
    EXPECT_NE(error.find("Radial360"), std::string::npos) << error;
    EXPECT_NE(error.find("Canvas/Bar"), std::string::npos) << error;
}

TEST(UIContent, AnUnknownSpriteNameIsReportedOnceAndDrawnWhite) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.CreateScene("UI");
    Canvas& canvas = MakeCanvas(h.world, "Canvas");
    Image& img = MakeImage(h.world, *canvas.gameObject(), "Card");
    img.sprite = "WarriorPortrait";
    // Three frames run so that a warning repeated per frame would count 3 instead of 1.
    h.world.StepFrames(3);
    EXPECT_EQ(h.log.Count("unknown sprite \"WarriorPortrait\""), 1);
    EXPECT_TRUE(h.log.Contains("Canvas/Card"));
    // Addresses are compared: the fallback is the shared White entry itself, not a copy.
    EXPECT_EQ(&img.spriteInfo(), &Sprites::White());
    EXPECT_FALSE(UISystem::Get().drawList().QuadsOf(&img).empty());
}

TEST(UIContent, EveryNamedSpriteExistsInTheAtlas) {
    // This test has no harness or world, so the atlas is painted by hand before names are looked
    // up and texels read.
    Sprites::Paint();
    for (const char* name : {"White", "RoundedRect", "RoundedRectSmall", "Circle", "Ring", "Glow", "Sword", "Bow", "Staff",
                             "Horse", "Castle", "Coin", "Gem", "Lock", "Star", "Heart", "Pause", "Play", "ArrowLeft",
                             "ArrowRight", "ArrowUp", "ArrowDown", "Hand", "Gear", "Check", "Cross", "Shield",
                             "Lightning", "Plus", "Minus", "Trophy", "Skull"}) {
        const SpriteInfo* s = Sprites::Find(name);
        ASSERT_NE(s, nullptr) << name;
        // Something is drawn: some texels inside the sprite are opaque.
        const UITexture* tex = UITextures::Get(Sprites::AtlasTexture());
        ASSERT_NE(tex, nullptr);
        int opaque = 0;
        // UVs run from 0 to 1 across the atlas, so times its size they give texel bounds: 0.25 of
        // a 512-wide texture is texel 128. The maximum is exclusive in the loops.
        const int x0 = int(s->uvMin.x * float(tex->width)), x1 = int(s->uvMax.x * float(tex->width));
        const int y0 = int(s->uvMin.y * float(tex->height)), y1 = int(s->uvMax.y * float(tex->height));
        // Each texel takes 4 bytes with alpha at offset 3; the comparison adds 1 for an alpha
        // above 200 and 0 otherwise.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) opaque += tex->pixels[(size_t(y) * size_t(tex->width) + size_t(x)) * 4 + 3] > 200;
        EXPECT_GT(opaque, 4) << name;
    }
    EXPECT_EQ(Sprites::AtlasTexture(), 0);
}
