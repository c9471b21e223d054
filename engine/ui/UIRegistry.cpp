// Authored fields of every UI component, so content scenes and templates can
// build user interfaces. Kept in one file that the UI system and
// UIRect refer to, so a static link never drops the registrations.
#include "engine/core/Fields.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace Engine {

// {"left": 10, "right": 10, "top": 5, "bottom": 5} (missing sides stay) or [left, right, top, bottom].
template <>
struct FieldCodec<RectOffset> {
    // Returns an empty string on success and an error text otherwise. v changes only after the
    // whole value has been checked, so a rejected value leaves the padding as it was.
    static std::string Read(RectOffset& v, const nlohmann::json& j, FieldContext&) {
        if (j.is_array()) {
            // An array must hold all four sides: without names there is no way to tell which one
            // was left out.
            if (j.size() != 4) return "expected [left, right, top, bottom], got " + DescribeJson(j);
            for (const auto& e : j)
                if (!e.is_number()) return "expected [left, right, top, bottom] numbers, got " + DescribeJson(j);
            // The order is left, right, top, bottom, and get<int> drops any fraction, so [10.9,
            // 10, 5, 5] gives a left side of 10.
            v = {j[0].get<int>(), j[1].get<int>(), j[2].get<int>(), j[3].get<int>()};
            return {};
        }
        if (!j.is_object()) return "expected {\"left\", \"right\", \"top\", \"bottom\"} or an array of 4, got " + DescribeJson(j);
        // Starting from the current value is what lets missing sides stay: {"top": 9} on left 1,
        // right 2, top 3, bottom 4 gives 1, 2, 9, 4. Working on a copy keeps a later bad key from
        // leaving v half changed.
        RectOffset out = v;
        for (auto& [key, val] : j.items()) {
            // The value is checked before the name, so a misspelt side holding a string is
            // reported as a wrong type first.
            if (!val.is_number()) return "side \"" + key + "\": expected a number, got " + DescribeJson(val);
            const int n = val.get<int>();
            if (key == "left") out.left = n;
            else if (key == "right") out.right = n;
            else if (key == "top") out.top = n;
            else if (key == "bottom") out.bottom = n;
            else return "unknown side \"" + key + "\" (left, right, top, bottom)";
        }
        v = out;
        return {};
    }
};

// {"normalColor": "#ffffff", "pressedColor": [0.8, 0.8, 0.8, 1], "disabledColor": ..., "colorMultiplier": 1}
template <>
struct FieldCodec<ColorBlock> {
    // Leaves each member to the codec of its own type and passes ctx through, so a colour here
    // takes the same forms as any other Vector4 field. Keys that are absent keep their current
    // values.
    static std::string Read(ColorBlock& v, const nlohmann::json& j, FieldContext& ctx) {
        if (!j.is_object()) return "expected an object of colours, got " + DescribeJson(j);
        // Edits go to a copy for the same reason as in the padding codec: an error in the last key
        // must not keep the changes of the earlier ones.
        ColorBlock out = v;
        for (auto& [key, val] : j.items()) {
            std::string err;
            if (key == "normalColor") err = FieldCodec<Vector4>::Read(out.normalColor, val, ctx);
            else if (key == "highlightedColor") err = FieldCodec<Vector4>::Read(out.highlightedColor, val, ctx);
            else if (key == "pressedColor") err = FieldCodec<Vector4>::Read(out.pressedColor, val, ctx);
            else if (key == "selectedColor") err = FieldCodec<Vector4>::Read(out.selectedColor, val, ctx);
            else if (key == "disabledColor") err = FieldCodec<Vector4>::Read(out.disabledColor, val, ctx);
            else if (key == "colorMultiplier") err = FieldCodec<float>::Read(out.colorMultiplier, val, ctx);
            else if (key == "fadeDuration") err = FieldCodec<float>::Read(out.fadeDuration, val, ctx);
            else return "unknown colour \"" + key + "\"";
            // The nested codec knows nothing of the key it was called for, so the key is put in
            // front to let the author find the bad entry.
            if (!err.empty()) return "\"" + key + "\": " + err;
        }
        v = out;
        return {};
    }
};

namespace {
// The value is just true; the work is the lambda's side effects, which run once when this file's
// statics are initialised. EnsureUITypesRegistered reads the constant to tie the file to its
// callers.
const bool kEnumNames = [] {
    // The strings are written out apart from the enumerators, so renaming an enumerator in code
    // need not change the name that content uses. A new enumerator needs a pair here to have a
    // name.
    RegisterEnumNames<RenderMode>({{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                                   {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera},
                                   {"WorldSpace", RenderMode::WorldSpace}});
    RegisterEnumNames<ImageType>({{"Simple", ImageType::Simple}, {"Sliced", ImageType::Sliced},
                                  {"Tiled", ImageType::Tiled}, {"Filled", ImageType::Filled}});
    RegisterEnumNames<FillMethod>({{"Horizontal", FillMethod::Horizontal}, {"Vertical", FillMethod::Vertical},
                                   {"Radial90", FillMethod::Radial90}, {"Radial180", FillMethod::Radial180},
                                   {"Radial360", FillMethod::Radial360}});
    // Names are registered per enum type, so "UpperLeft" here and the one of GridCorner below
    // stand for different values without clashing.
    RegisterEnumNames<TextAnchor>({{"UpperLeft", TextAnchor::UpperLeft}, {"UpperCenter", TextAnchor::UpperCenter},
                                   {"UpperRight", TextAnchor::UpperRight}, {"MiddleLeft", TextAnchor::MiddleLeft},
                                   {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
                                   {"LowerLeft", TextAnchor::LowerLeft}, {"LowerCenter", TextAnchor::LowerCenter},
                                   {"LowerRight", TextAnchor::LowerRight}});
    RegisterEnumNames<HorizontalWrapMode>({{"Wrap", HorizontalWrapMode::Wrap}, {"Overflow", HorizontalWrapMode::Overflow}});
    RegisterEnumNames<VerticalWrapMode>({{"Truncate", VerticalWrapMode::Truncate}, {"Overflow", VerticalWrapMode::Overflow}});
    RegisterEnumNames<FontStyle>({{"Normal", FontStyle::Normal}, {"Bold", FontStyle::Bold}, {"Italic", FontStyle::Italic},
                                  {"BoldAndItalic", FontStyle::BoldAndItalic}});
    RegisterEnumNames<SelectableTransition>({{"None", SelectableTransition::None}, {"ColorTint", SelectableTransition::ColorTint}});
    RegisterEnumNames<SliderDirection>({{"LeftToRight", SliderDirection::LeftToRight},
                                        {"RightToLeft", SliderDirection::RightToLeft},
                                        {"BottomToTop", SliderDirection::BottomToTop},
                                        {"TopToBottom", SliderDirection::TopToBottom}});
    RegisterEnumNames<GridCorner>({{"UpperLeft", GridCorner::UpperLeft}, {"UpperRight", GridCorner::UpperRight},
                                   {"LowerLeft", GridCorner::LowerLeft}, {"LowerRight", GridCorner::LowerRight}});
    RegisterEnumNames<GridAxis>({{"Horizontal", GridAxis::Horizontal}, {"Vertical", GridAxis::Vertical}});
    RegisterEnumNames<GridConstraint>({{"Flexible", GridConstraint::Flexible},
                                       {"FixedColumnCount", GridConstraint::FixedColumnCount},
                                       {"FixedRowCount", GridConstraint::FixedRowCount}});
    RegisterEnumNames<FitMode>({{"Unconstrained", FitMode::Unconstrained}, {"MinSize", FitMode::MinSize},
                                {"PreferredSize", FitMode::PreferredSize}});
    RegisterEnumNames<MovementType>({{"Unrestricted", MovementType::Unrestricted}, {"Elastic", MovementType::Elastic},
                                     {"Clamped", MovementType::Clamped}});
    // The derived type comes first and its base second. Image's own registration leaves out color
    // and catchesPointer, which are listed under Graphic, so this link is what ties the two
    // together.
    TypeRegistry::Inherit<Image, Graphic>();
    TypeRegistry::Inherit<Text, Graphic>();
    TypeRegistry::Inherit<Button, Selectable>();
    TypeRegistry::Inherit<Slider, Selectable>();
    TypeRegistry::Inherit<GridLayout, LayoutGroup>();
    TypeRegistry::Inherit<HorizontalOrVerticalLayoutGroup, LayoutGroup>();
    // Two links make a chain here: the horizontal group leads to the shared horizontal-or-vertical
    // type, and that one leads to LayoutGroup with its padding and alignment.
    TypeRegistry::Inherit<HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup>();
    TypeRegistry::Inherit<VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup>();
    return true;
}();
}  // namespace

// The macro's body fills in t, and Field calls can be chained because each gives back something
// that takes the next one. The string is the authored name, the member pointer says where the
// value goes.
BK_REGISTER_TYPE(UIRect, "UIRect") {
    t.Field("anchorMin", &UIRect::anchorMin)
        .Field("anchorMax", &UIRect::anchorMax)
        .Field("pivot", &UIRect::pivot)
        .Field("sizeOffset", &UIRect::sizeOffset)
        .Field("anchorOffset", &UIRect::anchorOffset);
}

BK_REGISTER_TYPE(Canvas, "Canvas") {
    // layoutOnChange decides whether UISystem may keep a nested canvas's layout between passes.
    // The two ranged fields feed the screen scale: the resolution's range starts at 1, which
    // leaves out zero, and the match value is a blend from 0 to 1.
    t.Field("renderMode", &Canvas::renderMode)
        .Field("layoutOnChange", &Canvas::layoutOnChange)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("overrideSorting", &Canvas::overrideSorting)
        .Field("referenceResolution", &Canvas::referenceResolution, Range{1, 1e5}, "pixels")
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight, Range{0, 1})
        .Field("pixelPerfect", &Canvas::pixelPerfect)
        .Field("worldSpaceRaycasts", &Canvas::worldSpaceRaycasts);
}

BK_REGISTER_TYPE(CanvasGroup, "CanvasGroup") {
    // UISystem multiplies alpha down the hierarchy, so values from 0 to 1 can only fade a child
    // further. ignoreParentGroups starts afresh from this group's own values.
    t.Field("alpha", &CanvasGroup::alpha, Range{0, 1})
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksPointer", &CanvasGroup::blocksPointer)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

BK_REGISTER_TYPE(Graphic, "Graphic") {
    // These two are shared by the types linked to Graphic above, so they are listed once here.
    // catchesPointer is the first thing a hit test looks at.
    t.Field("color", &Graphic::color).Field("catchesPointer", &Graphic::catchesPointer);
}

BK_REGISTER_TYPE(Image, "Image") {
    // Only the fields Image adds itself. The lower bound of 0.01 on the pixel multiplier keeps
    // zero out of the declared range.
    t.Field("sprite", &Image::sprite)
        .Field("type", &Image::type)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("fillCenter", &Image::fillCenter)
        .Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier, Range{0.01, 1000})
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("fillAmount", &Image::fillAmount, Range{0, 1});
}

BK_REGISTER_TYPE(Text, "Text") {
    // The font size and both best-fit limits use one range built on kMaxFontSize, so a change of
    // that constant moves all three together.
    t.Field("text", &Text::text)
        .Field("font", &Text::font)
        .Field("fontStyle", &Text::fontStyle)
        .Field("fontSize", &Text::fontSize, Range{1, Text::kMaxFontSize}, "canvas units")
        .Field("lineSpacing", &Text::lineSpacing)
        .Field("richText", &Text::richText)
        .Field("alignment", &Text::alignment)
        .Field("horizontalOverflow", &Text::horizontalOverflow)
        .Field("verticalOverflow", &Text::verticalOverflow)
        .Field("resizeTextForBestFit", &Text::resizeTextForBestFit)
        .Field("resizeTextMinSize", &Text::resizeTextMinSize, Range{1, Text::kMaxFontSize}, "canvas units")
        .Field("resizeTextMaxSize", &Text::resizeTextMaxSize, Range{1, Text::kMaxFontSize}, "canvas units");
}

BK_REGISTER_TYPE(Selectable, "Selectable") {
    // colors is read by the ColorBlock codec above, so content may give just the colours it wants
    // to change.
    t.Field("interactable", &Selectable::interactable)
        .Field("transition", &Selectable::transition)
        .Field("colors", &Selectable::colors)
        .Field("targetGraphic", &Selectable::targetGraphic);
}

// Adds no fields of its own, but the type still needs its name registered; the Selectable fields
// are reached through the Inherit link.
BK_REGISTER_TYPE(Button, "Button") {}

// The slider fills in t from a static function of its own class, so a new slider field is added
// there and not in this file.
BK_REGISTER_TYPE(Slider, "Slider") { Slider::RegisterFields(t); }

BK_REGISTER_TYPE(LayoutGroup, "LayoutGroup") {
    // padding goes through the RectOffset codec above, so both the object and the array form work
    // for every layout group.
    t.Field("padding", &LayoutGroup::padding).Field("childAlignment", &LayoutGroup::childAlignment);
}

BK_REGISTER_TYPE(GridLayout, "GridLayout") {
    // constraintCount has a range from 1, which leaves out a grid with zero columns or rows.
    t.Field("cellSize", &GridLayout::cellSize, Range{0, 1e5}, "canvas units")
        .Field("spacing", &GridLayout::spacing)
        .Field("startCorner", &GridLayout::startCorner)
        .Field("startAxis", &GridLayout::startAxis)
        .Field("constraint", &GridLayout::constraint)
        .Field("constraintCount", &GridLayout::constraintCount, Range{1, 1000});
}

BK_REGISTER_TYPE(HorizontalOrVerticalLayoutGroup, "HorizontalOrVerticalLayoutGroup") {
    // Holds what the horizontal and the vertical group have in common, so the two registrations
    // below can stay empty.
    t.Field("spacing", &HorizontalOrVerticalLayoutGroup::spacing)
        .Field("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth)
        .Field("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight)
        .Field("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth)
        .Field("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight);
}

BK_REGISTER_TYPE(HorizontalLayoutGroup, "HorizontalLayoutGroup") {}
BK_REGISTER_TYPE(VerticalLayoutGroup, "VerticalLayoutGroup") {}

BK_REGISTER_TYPE(ContentSizeFitter, "ContentSizeFitter") {
    t.Field("horizontalFit", &ContentSizeFitter::horizontalFit).Field("verticalFit", &ContentSizeFitter::verticalFit);
}

BK_REGISTER_TYPE(ScrollView, "ScrollView") {
    // elasticity is given in seconds, while decelerationRate is a plain fraction from 0 to 1 with
    // no unit.
    t.Field("content", &ScrollView::content)
        .Field("viewport", &ScrollView::viewport)
        .Field("horizontal", &ScrollView::horizontal)
        .Field("vertical", &ScrollView::vertical)
        .Field("movementType", &ScrollView::movementType)
        .Field("elasticity", &ScrollView::elasticity, Range{0, 100}, "seconds")
        .Field("inertia", &ScrollView::inertia)
        .Field("decelerationRate", &ScrollView::decelerationRate, Range{0, 1})
        .Field("scrollSensitivity", &ScrollView::scrollSensitivity);
}

// There is nothing to author: an enabled ClipRect limits its children to the bounds of its own
// rectangle.
BK_REGISTER_TYPE(ClipRect, "ClipRect") {}
// Picks one of two ways to place the rectangle during layout: true stretches it past its parent to
// the screen's edges, false anchors it to the safe area.
BK_REGISTER_TYPE(SafeAreaFitter, "SafeAreaFitter") { t.Field("coversWholeScreen", &SafeAreaFitter::coversWholeScreen); }

namespace Detail {
// Referenced from UIRect and UISystem so this file is always linked.
void EnsureUITypesRegistered() { (void)kEnumNames; }
}  // namespace Detail

}  // namespace Engine
