// Text labels: measuring, wrapping, alignment, rich text, symbols and the
// glyph atlas that is built once per size.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "UIBuild.h"

using namespace Engine;
using namespace UITest;

namespace {

// Places labels on a canvas in a test world, steps it, and compares the resulting lines and drawn
// quads with the font's own metrics. MakeLabel centres a Text of a given size under a parent.
// Layout results such as lines() and plainText() are read straight after an edit, while quads come
// from the UI system's draw list and are read after a Step. The atlas tests compare a process-wide
// build counter before and after a change, so the baseline has to be taken once the first frames
// have drawn. The font file test needs no world and hands raw bytes to the font loader.
Text& MakeLabel(World& w, SceneObject& parent, const std::string& text, Vector2 size, int fontSize = 36) {
    UIRect& rt = MakeRect(w, parent, "Label", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, size);
    Text& t = *rt.gameObject()->AddComponent<Text>();
    t.text = text;
    t.fontSize = fontSize;
    return t;
}

// Puts back the one space that wrapping drops between two lines, so "Tap on" and "the card" give
// "Tap on the card". No space is added while the result is still empty.
std::string Join(const std::vector<TextLine>& lines) {
    std::string out;
    for (const auto& l : lines) out += (out.empty() ? "" : " ") + l.text;
    return out;
}

}  // namespace

TEST(TextLabel, TheCommittedFontLoadsAndHasTheGamesCharacters) {
    Font& f = Font::Get("DejaVuSans");
    ASSERT_TRUE(f.valid()) << "content/fonts/DejaVuSans.ttf";
    ASSERT_TRUE(Font::Get("DejaVuSans-Bold").valid());
    for (uint32_t cp : {uint32_t('0'), uint32_t('9'), uint32_t('%'), uint32_t('/'), uint32_t(':'), uint32_t('?'),
                        uint32_t('K'), 0x2605u /* ★ */, 0x2665u /* ♥ */, 0x2713u /* ✓ */, 0x2192u /* → */, 0xD7u /* × */}) {
        EXPECT_TRUE(f.HasGlyph(cp)) << std::hex << cp;
        // '?' is the fallback glyph, so a character sharing its slot would be drawn as a question
        // mark. '?' itself has to be left out of that comparison.
        if (cp != '?') {
            EXPECT_NE(f.Slot(cp), f.Slot('?')) << std::hex << cp;
        }
        EXPECT_GT(f.Advance(f.Slot(cp), 36), 0) << std::hex << cp;
    }
    EXPECT_EQ(f.Slot(0x4E2D), f.Slot('?'));  // outside the set: drawn as '?'
    EXPECT_NEAR(f.LineHeight(100), 116.4f, 1.0f);  // DejaVu's ascent + descent
}

TEST(TextLabel, LongTextWrapsAtSpacesToTheRectangleWidth) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.CreateScene("UI");
    Canvas& canvas = MakeCanvas(h.world, "Canvas");
    const std::string hint = "Tap on the card to upgrade a stats of your warriors.";
    Text& t = MakeLabel(h.world, *canvas.gameObject(), hint, {300, 400});
    h.world.Step();

    const auto& lines = t.lines();
    // Fatal on purpose: lines[0] and lines[1] are indexed below.
    ASSERT_GE(lines.size(), 3u);
    for (const auto& l : lines) {
        // The small margin absorbs float rounding from summing glyph advances.
        EXPECT_LE(l.width, 300.001f) << l.text;
        EXPECT_FALSE(l.text.empty());
        EXPECT_NE(l.text.front(), ' ');
        EXPECT_NE(l.text.back(), ' ');
    }
    // Joining with single spaces gives back the source exactly when no word was lost, repeated or
    // split by the wrapping.
    EXPECT_EQ(Join(lines), hint);
    // The wrapped lines stay within 300, so a preferred width above that has to be measured on the
    // unwrapped text.
    EXPECT_GT(t.preferredWidth(), 300);
    const float lineHeight = Font::Get("DejaVuSans").LineHeight(36);
    // The first baseline is the larger value because y grows upwards.
    EXPECT_NEAR(lines[0].baseline - lines[1].baseline, lineHeight, 1e-3f);
    // Descent is negative, so subtracting it adds to the height. One line takes ascent minus
    // descent and each further line adds a line height: three lines take that plus two line
    // heights.
    EXPECT_NEAR(t.preferredHeight(), Font::Get("DejaVuSans").Ascent(36) - Font::Get("DejaVuSans").Descent(36) +
                                         float(lines.size() - 1) * lineHeight, 1e-3f);

    // Each wrapped line is as long as it can be: the next word would not fit.
    Font& f = Font::Get("DejaVuSans");
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        // When the next line is a single word, find returns npos and substr takes the whole line.
        const std::string next = lines[i + 1].text.substr(0, lines[i + 1].text.find(' '));
        float w = lines[i].width + f.Advance(f.Slot(' '), 36);
        // The cast keeps a char from being sign-extended into a huge code point. Treating one byte
        // as one character holds because the hint is plain ASCII.
        for (char c : next) w += f.Advance(f.Slot(static_cast<unsigned char>(c)), 36);
        EXPECT_GT(w, 300) << lines[i].text << " | " << next;
    }
}

TEST(TextLabel, NewlinesOverflowTruncationAndLongWords) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.CreateScene("UI");
    Canvas& canvas = MakeCanvas(h.world, "Canvas");
    Text& t = MakeLabel(h.world, *canvas.gameObject(), "Wave 3 / 10\nGold", {400, 400});
    h.world.Step();
    ASSERT_EQ(t.lines().size(), 2u);
    EXPECT_EQ(t.lines()[0].text, "Wave 3 / 10");

    t.text = "Supercalifragilisticexpialidocious";  // wider than 200 with no space: broken between letters
    t.Get<UIRect>()->sizeOffset = {200, 400};
    // No Step runs between the edits and this read, so lines() has to reflect the new text and
    // rectangle by itself.
    EXPECT_GE(t.lines().size(), 2u);
    for (const auto& l : t.lines()) EXPECT_LE(l.width, 200.001f);

    // With horizontal overflow the width no longer breaks the text, so the same long word comes
    // back as one line.
    t.horizontalOverflow = HorizontalWrapMode::Overflow;
    EXPECT_EQ(t.lines().size(), 1u);

    t.horizontalOverflow = HorizontalWrapMode::Wrap;
    t.text = "one two three four five six seven eight nine ten";
    // A line at size 36 is about 42 high, from the 1.164 ratio checked above. Two lines take about
    // 84 and a third would need about 126, past the 100 available.
    t.Get<UIRect>()->sizeOffset = {150, 100};  // room for two lines of 36
    EXPECT_EQ(t.lines().size(), 2u);
    t.verticalOverflow = VerticalWrapMode::Overflow;
    EXPECT_GT(t.lines().size(), 2u);
}

TEST(TextLabel, AlignmentPlacesTheBlockInTheRectangle) {
    ScreenGuard screen;
    // Fixes the middle of the screen at (540, 960), which the expected positions below are built
    // on.
    Screen::SetResolution(1080, 1920);
    Testing::Harness h;
    h.world.CreateScene("UI");
    Canvas& canvas = MakeCanvas(h.world, "Canvas");
    Text& t = MakeLabel(h.world, *canvas.gameObject(), "999", {400, 200});
    t.alignment = TextAnchor::MiddleCenter;
    h.world.Step();
    const auto quads = UISystem::Get().drawList().QuadsOf(&t);
    ASSERT_EQ(quads.size(), 3u);
    // Corner 0 is read as left and bottom, corner 1 as top and corner 3 as right. A change to the
    // quad's corner order would break these checks.
    const float left = quads.front()->corners[0].x, right = quads.back()->corners[3].x;
    EXPECT_NEAR((left + right) * 0.5f, 540, 3.0f);  // centred on the screen's middle (glyph bearings aside)
    const float top = quads[0]->corners[1].y, bottom = quads[0]->corners[0].y;
    EXPECT_NEAR((top + bottom) * 0.5f, 960, 6.0f);

    t.alignment = TextAnchor::LowerRight;
    h.world.Step();
    const auto q2 = UISystem::Get().drawList().QuadsOf(&t);
    // The rectangle is 400 wide and centred at 540, so its right edge is at 740.
    EXPECT_NEAR(q2.back()->corners[3].x, 540 + 200, 4.0f);
}

TEST(TextLabel, RichTextColourAndBoldTagsAreHonouredAndStripped) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.CreateScene("UI");
    Canvas& canvas = MakeCanvas(h.world, "Canvas");
    Text& t = MakeLabel(h.world, *canvas.gameObject(), "<color=#ff0000>Gold</color> <b>150</b> <i>x</i><size=20>y</size> <foo>", {800, 200});
    h.world.Step();
    // Known tags vanish from the plain text, while the unknown <foo> stays as ordinary characters.
    EXPECT_EQ(t.plainText(), "Gold 150 xy <foo>");
    const auto quads = UISystem::Get().drawList().QuadsOf(&t);
    // Spaces produce no quads: "Gold", "150", "xy" and "<foo>" give 4 + 3 + 2 + 5 = 14. The
    // indexes below follow text order.
    ASSERT_EQ(quads.size(), 4u + 3u + 2u + 5u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(quads[static_cast<size_t>(i)]->color, Color(1, 0, 0, 1));
    EXPECT_EQ(quads[4]->color, Color(1, 1, 1, 1));
    EXPECT_NE(quads[4]->texture, quads[0]->texture);  // "150" comes from the bold atlas
    // Quad 7 is the italic "x". It shares the regular texture, so italics have no atlas of their
    // own.
    EXPECT_EQ(quads[7]->texture, quads[0]->texture);

    t.richText = false;
    EXPECT_EQ(t.plainText(), "<color=#ff0000>Gold</color> <b>150</b> <i>x</i><size=20>y</size> <foo>");
}

TEST(TextLabel, TheGlyphAtlasIsBuiltOncePerSizeNeverPerFrame) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.CreateScene("UI");
    Canvas& canvas = MakeCanvas(h.world, "Canvas");
    Text& a = MakeLabel(h.world, *canvas.gameObject(), "1.50K", {300, 100}, 40);
    Text& b = MakeLabel(h.world, *canvas.gameObject(), "Loaded: 45%", {300, 100}, 40);
    h.world.Step();
    // Taken after the first Step, so the atlases needed to draw the labels at size 40 are already
    // counted.
    const int built = Font::AtlasBuildCount();
    for (int i = 0; i < 30; ++i) {
        // The digits change from frame to frame and the star was in neither starting text, so a
        // character's first use must not cause a build either.
        a.text = std::to_string(i * 137) + "★";
        b.text = "Loaded: " + std::to_string(i) + "%";
        h.world.Step();
    }
    EXPECT_EQ(Font::AtlasBuildCount(), built);
    EXPECT_FALSE(UISystem::Get().drawList().QuadsOf(&a).empty());

    a.fontSize = 60;  // a new pixel size (40 at 720 wide): one more atlas, then none
    // Several frames, so an atlas rebuilt per frame would push the count past one more.
    h.world.StepFrames(5);
    EXPECT_EQ(Font::AtlasBuildCount(), built + 1);

    // The atlas is real: glyph pixels are set in its texture.
    const UITexture* tex = UITextures::Get(UISystem::Get().drawList().QuadsOf(&a)[0]->texture);
    ASSERT_NE(tex, nullptr);
    int covered = 0;
    // Pixels are four bytes each, and indexes 3, 7, 11 and so on are their alpha. The sum counts
    // pixels with some coverage.
    for (size_t i = 3; i < tex->pixels.size(); i += 4) covered += tex->pixels[i] > 0;
    EXPECT_GT(covered, 500);
}

TEST(TextLabel, BestFitShrinksTheSizeUntilTheTextFits) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.CreateScene("UI");
    Canvas& canvas = MakeCanvas(h.world, "Canvas");
    // Seven characters share 120 units, about 17 each, so size 80 cannot fit on one line and the
    // size has to come down.
    Text& t = MakeLabel(h.world, *canvas.gameObject(), "1000.0K", {120, 60}, 80);
    t.resizeTextForBestFit = true;
    t.resizeTextMinSize = 10;
    t.resizeTextMaxSize = 80;
    h.world.Step();
    EXPECT_LT(t.appliedFontSize(), 80);
    EXPECT_GE(t.appliedFontSize(), 10);
    ASSERT_EQ(t.lines().size(), 1u);
    EXPECT_LE(t.lines()[0].width, 120.001f);
}

TEST(FontFile, AFontCutShortAnywhereIsRefusedBeforeTheParserReadsIt) {
    std::ifstream in(std::string(BRIGHTKEEP_CONTENT_DIR) + "/fonts/DejaVuSans.ttf", std::ios::binary);
    // The braces matter: with parentheses this could be parsed as a function declaration.
    const std::vector<unsigned char> whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that did not open gives an empty vector. Stopping here also keeps the fixed cut sizes
    // below, up to 65536, within the data.
    ASSERT_GT(whole.size(), 100000u);
    std::string error;
    // The whole file must load first, so the refusals below are due to the cuts.
    ASSERT_NE(Font::FromBytes("DejaVuSans", whole, error), nullptr) << error;
    // 11 and 12 sit on either side of the 12-byte header that opens a TrueType file, and the last
    // size drops a single byte.
    for (size_t size : {size_t(0), size_t(11), size_t(12), size_t(300), size_t(4096), size_t(65536), whole.size() / 2,
                        whole.size() - 1}) {
        // Cleared so that a message from the previous size cannot satisfy the check.
        error.clear();
        std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_EQ(Font::FromBytes("Cut", std::move(cut), error), nullptr) << size;
        EXPECT_FALSE(error.empty()) << size;
    }
    // A table that claims more than the file holds.
    std::vector<unsigned char> lying = whole;
    // The header takes 12 bytes, and a table record holds tag, checksum, offset and length at 4
    // bytes each, so the length starts at byte 24. With 0x7F on top it claims over two billion
    // bytes.
    lying[12 + 12] = 0x7F;  // the first table's length, high byte
    EXPECT_EQ(Font::FromBytes("Lying", std::move(lying), error), nullptr);
    EXPECT_NE(error.find("runs past the end of the file"), std::string::npos) << error;
}

// A text hidden when its scene loads (a popup, a result banner) builds no
// atlas when it first shows: the scene load built it at the size it draws at.
TEST(TextLabel, ALoadedScenesHiddenTextsHaveTheirGlyphsBeforeTheyShow) {
    ScreenGuard screen;
    Testing::Harness h;
    h.world.SetSceneSource([](const std::string&, Scene& into, std::string&) {
        auto root = std::make_unique<SceneObject>("Canvas");
        root->AddComponent<UIRect>();
        root->AddComponent<Canvas>();
        auto popup = std::make_unique<SceneObject>("Popup");
        popup->AddComponent<UIRect>()->sizeOffset = {600, 200};
        popup->transform().localScale = Vector3(1.5f);  // grown, so it draws at another pixel size
        auto* t = popup->AddComponent<Text>();
        t->text = "<b>Victory</b> at last";
        // 53 at a scale of 1.5 comes to 79.5 before any canvas scaling, so glyphs prepared for the
        // plain font size would not match what is drawn.
        t->fontSize = 53;
        // Switched off before it joins the scene, so the popup is hidden from the moment of
        // loading.
        popup->SetActiveFlag(false);
        root->AddChild(std::move(popup));
        into.AddRoot(std::move(root));
        return true;
    });
    std::string error;
    ASSERT_TRUE(h.world.LoadSceneNow("Battle", LoadSceneMode::Single, &error)) << error;
    h.world.Step();
    // Read while the popup is still hidden, so a build caused by showing it would raise the count.
    const int built = Font::AtlasBuildCount();
    SceneObject* popup = h.world.GetActiveScene()->Find("Canvas/Popup");
    ASSERT_NE(popup, nullptr);
    popup->SetActiveFlag(true);
    h.world.StepFrames(2);
    const auto quads = UISystem::Get().drawList().QuadsOf(popup->Get<Text>());
    ASSERT_FALSE(quads.empty()) << "the popup shows";
    EXPECT_EQ(Font::AtlasBuildCount(), built) << "showing the popup built a glyph atlas";
    std::set<int> textures;
    for (const auto* q : quads) textures.insert(q->texture);
    EXPECT_EQ(textures.size(), 2u) << "regular and bold faces";
}
