/*
 * Turns numbers into short display texts and bundles small helpers for random picks, canvas
 * groups, scene objects and materials. The number functions choose a suffix by comparing the
 * undivided input with fixed limits, divide, and hand the quotient to one of the formatters in the
 * unnamed namespace, which do all rounding on decimal digits. Two function-local statics hold the
 * only state: the generator that Seed restarts and RandomIndex draws from, and the scratch list
 * used by the header's component lookup. For a repeatable sequence of picks, Seed has to run
 * before the first of them.
 */
#include "game/foundations/CorvalisExtensions.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/Sprites.h"
#include "engine/ui/UITextures.h"
#include "game/foundations/DebugX.h"

namespace Corvalis::Scripts::Utils {

namespace {

// Significant digits a display reads a quotient to before a custom format
// ("0.0") rounds it: 7 for single precision, 15 for double.
constexpr int kSingleDigits = 7;
// FormatDefault uses this too: a number with up to 15 integer digits stays in fixed notation,
// however few digits it needs.
constexpr int kDoubleDigits = 15;

// The decimal digits of |value| correctly rounded to `significant` digits
// (ties to even, on the exact binary value) and the position of the decimal
// point: |value| ≈ 0.digits × 10^scale.
void SignificantDigits(double value, int significant, std::string& digits, int& scale) {
    // Scientific notation puts one digit before the point, so the precision is one less than the
    // digits wanted. 1.25 read to 7 digits prints as "1.250000e+00", giving digits "1250000" and
    // scale 1, that is 0.125 × 10^1.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", significant - 1, std::fabs(value));
    digits.clear();
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    scale = std::atoi(p + 1) + 1;
}

// "{0:0.0}"-style text of `value`: read to `significant` digits, then rounded
// to `decimals` places with halves away from zero.
std::string FormatCustomFixed(double value, int significant, int decimals) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "\u221E" : "-\u221E";
    std::string digits;
    int scale = 0;
    if (value != 0) SignificantDigits(value, significant, digits, scale);

    // Round the digit string at the first dropped place.
    const int keep = scale + decimals;
    // The value is too small to reach even the rounding place: 0.004 at one decimal has scale -2
    // and keep -1, so nothing is left and it reads "0.0". A keep of exactly 0 can still round up:
    // 0.06 drops its 6, carries, and becomes "0.1".
    if (keep < 0) {
        digits.clear();
    } else if (keep < static_cast<int>(digits.size())) {
        // Looking at a single digit is enough for halves away from zero, because the digits belong
        // to the absolute value: -2.25 becomes "-2.3".
        const bool up = digits[static_cast<size_t>(keep)] >= '5';
        digits.resize(static_cast<size_t>(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
            if (i >= 0) {
                ++digits[static_cast<size_t>(i)];
            } else {
                // Every kept digit was a 9, or none was kept, so the carry needs a new leading
                // digit and the point moves with it: 9.96 keeps "99", turns to "00", then "100"
                // with scale 2, and reads "10.0".
                digits.insert(digits.begin(), '1');
                ++scale;
            }
        }
    }
    // Tested after rounding, so that a small negative such as -0.04 reads "0.0" and not "-0.0". An
    // empty digit string counts as zero as well.
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    if (zero) scale = 0;

    // Places outside the string read as '0': negative indexes are the zeros between the point and
    // the first digit, indexes past the end are trailing zeros.
    auto digitAt = [&](int i) { return i >= 0 && i < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(i)] : '0'; };
    std::string text;
    if (value < 0 && !zero) text += '-';
    if (scale <= 0) text += '0';
    for (int i = 0; i < scale; ++i) text += digitAt(i);
    if (decimals > 0) {
        text += '.';
        for (int i = 0; i < decimals; ++i) text += digitAt(scale + i);
    }
    return text;
}

// "{0:n}" in the invariant culture: two decimals (exactly rounded, ties to
// even) and commas between groups of three integer digits.
std::string FormatNumberN2(double value) {
    // The largest double has 309 integer digits, so 400 characters hold any finite value with its
    // two decimals.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.2f", std::fabs(value));
    const std::string plain = buf;
    const size_t point = plain.find('.');
    std::string text;
    if (value < 0 && plain.find_first_not_of("0.") != std::string::npos) text += '-';
    for (size_t i = 0; i < point; ++i) {
        // A comma goes in wherever the integer digits still to come are a multiple of three; i > 0
        // keeps one from leading the text, as in "123.00".
        if (i > 0 && (point - i) % 3 == 0) text += ',';
        text += plain[i];
    }
    text.append(plain, point, std::string::npos);
    return text;
}

// A double's default text: the shortest digits that read back as the same
// value, in fixed notation unless the exponent is below -4 or beyond the
// digits shown (then "1E+16", "1.5E-05").
std::string FormatDefault(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "\u221E" : "-\u221E";
    char buf[64];
    // One character is held back for the terminator, which the atoi on the exponent below relies
    // on.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::scientific);
    (void)ec;  // 63 characters always hold a double
    *end = '\0';
    std::string text;
    const char* p = buf;
    if (*p == '-') {
        text += '-';
        ++p;
    }
    std::string digits;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int exponent = std::atoi(p + 1);
    const int scale = exponent + 1;
    const int shown = std::max(static_cast<int>(digits.size()), kDoubleDigits);
    // Negative zero keeps the sign already written and reads "-0".
    if (value == 0) return text + "0";
    // 0.0001 has scale -3 and stays fixed; 0.00001 has scale -4 and becomes "1E-05".
    if (scale > shown || scale < -3) {
        text += digits[0];
        if (digits.size() > 1) text += '.' + digits.substr(1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return text + exp;
    }
    if (scale <= 0) {
        text += "0.";
        text.append(static_cast<size_t>(-scale), '0');
        return text + digits;
    }
    // Zeros fill the integer places the shortest digits don't cover: 500 has the single digit "5"
    // and scale 3.
    for (int i = 0; i < scale; ++i) text += i < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(i)] : '0';
    if (scale < static_cast<int>(digits.size())) text += '.' + digits.substr(static_cast<size_t>(scale));
    return text;
}

std::mt19937& Rng() {
    static std::mt19937 rng{std::random_device{}()};
    return rng;
}

}  // namespace

// ---- number texts ----------------------------------------------------------------

std::string CorvalisExtensions::ToBigNumberString(int64_t number) {
    // A float holds whole numbers exactly only up to 16,777,216, so the limits below test the
    // integer and the float serves just for the quotient.
    const float value = static_cast<float>(number);
    if (number <= 999) return std::to_string(number);
    if (number == 1000) return FormatCustomFixed(value / 1000.0f, kSingleDigits, 1) + "K";
    // The two-decimal text can round up to the next whole number: 9999 gives "10.00K". Exact ties
    // go to even here, so 1125 gives "1.12K", while 25250 in the next branch gives "25.3K".
    if (number <= 9999) return FormatNumberN2(value / 1000.0f) + "K";
    if (number <= 999'999) return FormatCustomFixed(value / 1000.0f, kSingleDigits, 1) + "K";
    if (number <= 999'999'999) return FormatCustomFixed(value / 1'000'000.0f, kSingleDigits, 1) + "M";
    return FormatCustomFixed(value / 1'000'000'000.0f, kSingleDigits, 1) + "B";
}

std::string CorvalisExtensions::ToBigNumberString(double number) {
    // NaN fails every comparison and would otherwise fall through to the "B" line. All negative
    // numbers end here too and never get a suffix.
    if (std::isnan(number) || number < 1000) return FormatDefault(number);
    // Exactly 1000 is left out so that it reaches the next line and reads "1.0K".
    if (number > 1000 && number < 10'000) return FormatNumberN2(number / 1000.0) + "K";
    if (number < 1'000'000) return FormatCustomFixed(number / 1000.0, kDoubleDigits, 1) + "K";
    if (number < 1'000'000'000) return FormatCustomFixed(number / 1'000'000.0, kDoubleDigits, 1) + "M";
    return FormatCustomFixed(number / 1'000'000'000.0, kDoubleDigits, 1) + "B";
}

std::string CorvalisExtensions::AddSuffixString(double seconds) { return ToOneDecimalString(seconds) + "s"; }

// Reading to 15 digits first hides binary error: 0.15 is stored slightly below its decimal value,
// yet reads as 0.150000000000000 and rounds to "0.2".
std::string CorvalisExtensions::ToOneDecimalString(double value) { return FormatCustomFixed(value, kDoubleDigits, 1); }

// ---- canvas groups -------------------------------------------------------------------

void CorvalisExtensions::EnableGroup(Engine::CanvasGroup& group) {
    group.alpha = 1.0f;
    group.interactable = true;
    group.blocksPointer = true;
}

void CorvalisExtensions::DisableGroup(Engine::CanvasGroup& group) {
    group.alpha = 0.0f;
    group.interactable = false;
    group.blocksPointer = false;
}

// ---- random picks ------------------------------------------------------------------------

int CorvalisExtensions::RandomIndex(int count) {
    assert(count > 0 && "RandomIndex needs a positive count");
    // A count of one returns without drawing, so it doesn't advance the generator's sequence.
    if (count <= 1) return 0;
    // Both ends of the distribution are inclusive, hence count - 1. How it maps raw draws is left
    // to the standard library, so one seed may give other picks under another library.
    std::uniform_int_distribution<int> pick(0, count - 1);
    return pick(Rng());
}

// Affects RandomIndex and what is built on it, such as Shuffle. GetRandomPointInBounds draws from
// Engine::Random instead.
void CorvalisExtensions::Seed(uint32_t seed) { Rng().seed(seed); }

// ---- scene objects and components ----------------------------------------------------------

std::vector<Engine::Component*>& CorvalisExtensions::ComponentCache() {
    // One list serves the lookup for every component type; clearing it keeps its capacity, which
    // is what spares later calls an allocation.
    static std::vector<Engine::Component*> m_ComponentCache;
    return m_ComponentCache;
}

std::size_t CorvalisExtensions::ComponentCacheSize() noexcept { return ComponentCache().size(); }

void CorvalisExtensions::SetLayerRecursively(Engine::SceneObject* obj, int newLayer) {
    if (!obj) return;
    obj->layer = newLayer;
    Engine::Transform& t = obj->transform();
    for (int i = 0; i < t.childCount(); ++i)
        if (Engine::Transform* child = t.GetChild(i)) SetLayerRecursively(child->gameObject(), newLayer);
}

void CorvalisExtensions::DestroyAllChildren(Engine::Transform& parent) {
    Engine::World& world = Engine::World::Current();
    // Counting upwards relies on destruction waiting until the end of the frame. If children left
    // the parent at once, the indexes would shift and every second child would be skipped.
    for (int i = 0; i < parent.childCount(); ++i) world.Destroy(parent.GetChild(i)->gameObject());
}

Engine::Vector3 CorvalisExtensions::GetRandomPointInBounds(const Engine::Bounds& bounds) {
    const float x = Engine::Random::Range(bounds.min.x, bounds.max.x);
    const float y = Engine::Random::Range(bounds.min.y, bounds.max.y);
    const float z = Engine::Random::Range(bounds.min.z, bounds.max.z);
    return {x, y, z};
}

Engine::Vector2 CorvalisExtensions::GetPositionOnScreen(const Engine::UIRect& rect, const Engine::Camera& camera) {
    return Engine::Vector2(camera.ScreenPointOf(rect.transform().position()));
}

// The limit is inclusive, so a threshold of 0 accepts identical points; a negative threshold or a
// NaN coordinate gives false.
bool CorvalisExtensions::IsEqual(const Engine::Vector3& originPos, const Engine::Vector3& pos, float threshold) {
    return glm::distance(originPos, pos) <= threshold;
}

void CorvalisExtensions::PrintName(const Engine::SceneObject& obj) { DebugX::Track(obj.name); }

void CorvalisExtensions::Rename(Engine::SceneObject& obj, std::string newName) { obj.name = std::move(newName); }

void CorvalisExtensions::SetTexture(Engine::Image& image, const Engine::UITexture& texture, bool preserveAspect) {
    constexpr float kPixelsPerUnit = 100;
    image.SetSprite(Engine::Sprites::FromTexture(texture.id, 0, 0, texture.width, texture.height, Engine::Vector2(0.5f),
                                                 kPixelsPerUnit));
    image.preserveAspect = preserveAspect;
}

Engine::Material* CorvalisExtensions::SetMaterialInstance(std::span<Engine::MeshRenderer* const> renderers) {
    assert(!renderers.empty() && renderers.front() && "SetMaterialInstance needs at least one renderer");
    if (renderers.empty() || !renderers.front()) return nullptr;
    // This must come before ShareMaterial: it gives the first renderer its own instance, and that
    // instance is what the loop then shares. Later null entries are skipped, but a null first
    // entry ends the call with nullptr. The returned pointer carries no ownership.
    Engine::Material* instance = renderers.front()->material();
    std::shared_ptr<Engine::Material> shared = renderers.front()->ShareMaterial();
    for (Engine::MeshRenderer* r : renderers)
        if (r) r->SetSharedMaterial(shared);
    return instance;
}

// Folds only the letters A to Z, independent of locale; other bytes must match exactly. The length
// test comes first so that b can be indexed by a's length.
bool CorvalisExtensions::EqualsIgnoreCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace Corvalis::Scripts::Utils
