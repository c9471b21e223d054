// Small helpers the whole game calls: short number texts, the seconds suffix,
// canvas-group switches, random picks and shuffles, an allocation-free
// component lookup and a few scene-object utilities.
//
// Number texts are the labels of every gold, gem and price display, so their
// thresholds and roundings are exact: up to 999 the plain number; 1.0K for a
// round thousand; two decimals ("1.50K") from 1001 to 9999; one decimal with
// K, M or B above that. A one-decimal text rounds to the nearest tenth with
// halves away from zero and never moves to the next suffix (999 999 gives
// "1000.0K"). The integer form divides in single precision, the double form
// in double precision; both read the quotient the way a display does, to 7
// (single) or 15 (double) significant digits first. Texts use the invariant
// culture: a point for decimals, commas between thousands.
//
// The class holds no game state. Its only state is the shared generator
// behind shuffles and list picks (seeded from the system's entropy, or by
// the player's --seed through Seed) and one scratch list for the component
// lookup, empty between calls. Main thread only; the lookup is not re-entrant.
#pragma once

#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Math.h"
#include "engine/physics/Geometry.h"

namespace Engine {
template <class E>
struct EnumNames;  // engine/core/Fields.h: include it where ParseEnum is used
class Camera;
class CanvasGroup;
class Image;
class Material;
class MeshRenderer;
class UIRect;
struct UITexture;
}

namespace Corvalis::Scripts::Utils {

class CorvalisExtensions {
public:
    // ---- number texts ------------------------------------------------------
    // 999 → "999", -20 → "-20", 1000 → "1.0K", 1500 → "1.50K", 25000 → "25.0K", 3400000 → "3.4M".
    [[nodiscard]] static std::string ToBigNumberString(int64_t number);
    template <std::integral I>
    [[nodiscard]] static std::string ToBigNumberString(I number) {
        return ToBigNumberString(static_cast<int64_t>(number));
    }
    // Same table in double precision; below 1000 the shortest text that reads back
    // as the same double ("12.5", "3", "-0.001").
    [[nodiscard]] static std::string ToBigNumberString(double number);
    // 2.5 → "2.5s", 0 → "0.0s", 1.25 → "1.3s".
    [[nodiscard]] static std::string AddSuffixString(double seconds);
    // One decimal, as the seconds above without the suffix: 1.25 → "1.3", 5 → "5.0".
    [[nodiscard]] static std::string ToOneDecimalString(double value);

    // ---- canvas groups -----------------------------------------------------
    // Visible and taking touches: alpha 1, interactable, blocks raycasts.
    static void EnableGroup(Engine::CanvasGroup& group);
    // Invisible and letting every touch through to what lies behind.
    static void DisableGroup(Engine::CanvasGroup& group);

    // ---- random picks ------------------------------------------------------
    // An index drawn uniformly from [0, count) by the shared generator; count > 0.
    [[nodiscard]] static int RandomIndex(int count);
    // Restarts the shared generator's sequence (the player's --seed).
    static void Seed(uint32_t seed);

    // The element at an index drawn uniformly from [0, size); the list must not be empty.
    template <class List>
    [[nodiscard]] static decltype(auto) GetRandomListElement(List& list) {
        assert(std::size(list) > 0 && "GetRandomListElement needs a non-empty list");
        return list[static_cast<std::size_t>(RandomIndex(static_cast<int>(std::size(list))))];
    }

    // In-place Fisher–Yates shuffle of a list or fixed-size array: the last
    // unshuffled element swaps with one drawn from those before it or itself.
    // Lists of zero or one element are left alone and draw nothing.
    template <class List>
    static void Shuffle(List& list) {
        using std::swap;
        int n = static_cast<int>(std::size(list));
        while (n > 1) {
            const int k = RandomIndex(n);
            swap(list[static_cast<std::size_t>(k)], list[static_cast<std::size_t>(n - 1)]);
            --n;
        }
    }

    // Sets every element to its empty value (nullptr for pointers), keeping the
    // length; how a reused result buffer is emptied without a new allocation.
    template <class Array>
    static void Clear(Array& array) {
        for (auto& element : array) element = std::remove_reference_t<decltype(element)>{};
    }

    // The value of E named `text`, ignoring letter case, from the names E
    // registered for content (Engine::RegisterEnumNames); nullopt when no
    // value has that name.
    template <class E>
    [[nodiscard]] static std::optional<E> ParseEnum(std::string_view text) {
        for (const auto& [name, value] : Engine::EnumNames<E>::Map())
            if (EqualsIgnoreCase(name, text)) return static_cast<E>(value);
        return std::nullopt;
    }

    // ---- scene objects and components ---------------------------------------
    // The first component of type T on the object, or nullptr; collects into
    // the shared scratch list and empties it again, allocating nothing once
    // the list has grown to the object's component count.
    template <class T>
    [[nodiscard]] static T* GetComponentNoAlloc(const Engine::SceneObject* obj) {
        if (!obj) return nullptr;
        std::vector<Engine::Component*>& cache = ComponentCache();
        for (const auto& c : obj->components())
            if (dynamic_cast<T*>(c.get())) cache.push_back(c.get());
        Engine::Component* first = cache.empty() ? nullptr : cache.front();
        cache.clear();
        return first ? dynamic_cast<T*>(first) : nullptr;
    }
    // Entries left in the scratch list (0 between calls).
    [[nodiscard]] static std::size_t ComponentCacheSize() noexcept;

    // Sets the layer of the object and all its descendants, parent before
    // children, depth first; a missing object does nothing.
    static void SetLayerRecursively(Engine::SceneObject* obj, int newLayer);
    // Destroys every direct child's object (at the end of the frame).
    static void DestroyAllChildren(Engine::Transform& parent);
    // A point with each coordinate drawn uniformly between the box's minimum
    // and maximum on that axis (ends included), from the global random source.
    [[nodiscard]] static Engine::Vector3 GetRandomPointInBounds(const Engine::Bounds& bounds);
    // Screen pixel (origin bottom-left) of the rectangle's world position as the camera sees it.
    [[nodiscard]] static Engine::Vector2 GetPositionOnScreen(const Engine::UIRect& rect, const Engine::Camera& camera);
    // True when the points are at most `threshold` world units apart.
    [[nodiscard]] static bool IsEqual(const Engine::Vector3& originPos, const Engine::Vector3& pos, float threshold);
    // Puts a sprite made of the whole texture (pivot in the middle, 100 pixels
    // per unit) on the image and sets its preserve-aspect flag.
    static void SetTexture(Engine::Image& image, const Engine::UITexture& texture, bool preserveAspect);
    // Gives the first renderer its own material instance and makes that one
    // instance the shared material of every renderer listed, so one change
    // (a unit's highlight) shows on all of them; returns it. Empty list: nullptr.
    static Engine::Material* SetMaterialInstance(std::span<Engine::MeshRenderer* const> renderers);
    // Writes the object's name to the Track channel.
    static void PrintName(const Engine::SceneObject& obj);
    static void Rename(Engine::SceneObject& obj, std::string newName);

private:
    static bool EqualsIgnoreCase(std::string_view a, std::string_view b) noexcept;
    static std::vector<Engine::Component*>& ComponentCache();
};

}  // namespace Corvalis::Scripts::Utils
