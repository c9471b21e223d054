// The type and field registry.
//
// Every authored component and data-asset type registers its type name and
// its authored fields once, each with the range content may give it and its
// unit:
//
//   BK_REGISTER_TYPE(Projectile, "Projectile") {
//       t.Field("speed", &Projectile::speed, Range{0.001, 1e4}, "per second")
//           .Field("offset", &Projectile::offset);
//   }
//
// A type whose authored fields are private registers them from a static
// member, `static void RegisterFields(Engine::TypeBuilder<T>& t)`, called
// from its BK_REGISTER_TYPE body.
//
// That one list drives everything done with fields:
// - loading: the content loader creates objects by type name and fills
//   fields from JSON through the field codecs below; a value outside the
//   field's range, an enumeration value that is not registered, or a number
//   that does not fit the field is refused with a message ("0 is below 0.001
//   (per second)") and the field keeps what it had;
// - cloning: a registered component is cloned by default-constructing it and
//   copying every registered field (its own and its registered bases'), then
//   calling its OnCloned hook. Nothing is copied by hand, so a new field
//   cannot be forgotten; everything unregistered is live state and starts
//   fresh in the clone. Data assets are shared, never cloned; CopyFields
//   copies one the same way;
// - remapping: object references inside a cloned tree are pointed at the
//   clone's own objects.
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {

class Template;

// A data asset: shared, mutable, lives for the run; loaded from content/data.
class DataAsset : public Object {
public:
    ~DataAsset() override = default;
    std::string assetPath;            // "data/castle.json"
    std::vector<std::string> labels;  // asset labels ("PlayerDeck")
    [[nodiscard]] bool HasLabel(std::string_view label) const;
};

// What a codec needs from the loader to resolve references.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    // {"object": "Path/In/Scene"} → the object, or nullptr with `error` set.
    virtual SceneObject* ResolveObject(const std::string& path, std::string& error) = 0;
    virtual DataAsset* ResolveAsset(const std::string& path, std::string& error) = 0;
    virtual Template* ResolveTemplate(const std::string& path, std::string& error) = 0;
};

// Maps an object of a source tree to its clone (or returns it unchanged).
using RemapFn = std::function<Object*(Object*)>;

// The start of a value for a message: at most `maxChars` characters.
std::string DescribeJson(const nlohmann::json& j, size_t maxChars = 60);

// Names of an enumeration's values for content ("Opponent" as well as 1).
template <class E>
struct EnumNames {
    static std::map<std::string, int, std::less<>>& Map() {
        static std::map<std::string, int, std::less<>> m;
        return m;
    }
};
template <class E>
void RegisterEnumNames(std::initializer_list<std::pair<const char*, E>> names) {
    for (auto& [n, v] : names) EnumNames<E>::Map()[n] = static_cast<int>(v);
}
// "A, B, C": the registered names, for messages.
std::string JoinEnumNames(const std::map<std::string, int, std::less<>>& names);

// Inclusive bounds a content value must lie in (every component, for vectors).
struct Range {
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
};
// A number as messages write it: whole numbers whole, others to 6 digits.
std::string FormatNumber(double value);
// Empty when `value` lies in `range`; else "0 is below 0.001 (unit)".
std::string CheckRange(double value, const Range& range, const char* unit);

template <class T, class = void>
struct FieldCodec;

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
    using Element = T;
};
// A reference field, or a list of them: cloning remaps these.
template <class T>
struct HoldsRefs : IsRef<T> {};
template <class T>
struct HoldsRefs<std::vector<T>> : IsRef<T> {};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_same_v<T, bool>>> {
    static std::string Read(T& v, const nlohmann::json& j, FieldContext&) {
        if (!j.is_boolean()) return "expected true or false, got " + DescribeJson(j);
        v = j.get<bool>();
        return {};
    }
};

// A whole number of JSON (integer, or a float with no fraction) that fits T;
// false with `error` set otherwise.
template <class T>
bool ReadWholeNumber(T& v, const nlohmann::json& j, std::string& error) {
    using Limits = std::numeric_limits<T>;
    bool fits = false;
    if (j.is_number_unsigned()) {
        fits = j.get<unsigned long long>() <= static_cast<unsigned long long>(Limits::max());
        if (fits) v = static_cast<T>(j.get<unsigned long long>());
    } else if (j.is_number_integer()) {
        const auto i = j.get<long long>();
        fits = i >= static_cast<long long>(Limits::min()) &&
               (i < 0 || static_cast<unsigned long long>(i) <= static_cast<unsigned long long>(Limits::max()));
        if (fits) v = static_cast<T>(i);
    } else if (j.is_number_float() && std::isfinite(j.get<double>()) && j.get<double>() == std::floor(j.get<double>())) {
        // Compared as doubles before any cast: a cast out of range is undefined.
        const double d = j.get<double>();
        fits = d >= static_cast<double>(Limits::min()) && d <= static_cast<double>(Limits::max());
        if (fits) v = static_cast<T>(d);
    } else {
        error = "expected an integer, got " + DescribeJson(j);
        return false;
    }
    if (!fits)
        error = DescribeJson(j) + " does not fit the field (" + FormatNumber(static_cast<double>(Limits::min())) + " to " +
                FormatNumber(static_cast<double>(Limits::max())) + ")";
    return fits;
}

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static std::string Read(T& v, const nlohmann::json& j, FieldContext&) {
        std::string error;
        ReadWholeNumber(v, j, error);
        return error;
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static std::string Read(T& v, const nlohmann::json& j, FieldContext&) {
        if (!j.is_number()) return "expected a number, got " + DescribeJson(j);
        const double d = j.get<double>();
        if (!std::isfinite(static_cast<T>(d))) return DescribeJson(j) + " is too large for the field";
        v = static_cast<T>(d);
        return {};
    }
};

// An enumeration takes only its registered values: a name ("Opponent"), or
// the number of a registered value (1). Any other number would be cast into
// a value no switch handles and no table is sized for.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static std::string Read(T& v, const nlohmann::json& j, FieldContext&) {
        const auto& m = EnumNames<T>::Map();
        const std::string known = m.empty() ? std::string() : " (one of: " + JoinEnumNames(m) + ")";
        if (j.is_number()) {
            long long n = 0;
            std::string error;
            if (!ReadWholeNumber(n, j, error)) return "expected an enumeration name or number, got " + DescribeJson(j);
            for (const auto& [name, value] : m)
                if (value == n) {
                    v = static_cast<T>(value);
                    return {};
                }
            return DescribeJson(j) + " is not a value of the field" + known;
        }
        if (j.is_string()) {
            auto it = m.find(j.get<std::string>());
            if (it != m.end()) {
                v = static_cast<T>(it->second);
                return {};
            }
            return "unknown value " + DescribeJson(j) + known;
        }
        return "expected an enumeration name or number, got " + DescribeJson(j);
    }
};

template <>
struct FieldCodec<std::string> {
    static std::string Read(std::string& v, const nlohmann::json& j, FieldContext&) {
        if (!j.is_string()) return "expected a text, got " + DescribeJson(j);
        v = j.get<std::string>();
        return {};
    }
};

template <int N>
std::string ReadFloats(float* out, const nlohmann::json& j) {
    if (!j.is_array() || j.size() != N) return "expected an array of " + std::to_string(N) + " numbers, got " + DescribeJson(j);
    for (int i = 0; i < N; ++i) {
        if (!j[i].is_number()) return "expected an array of " + std::to_string(N) + " numbers, got " + DescribeJson(j);
        if (!std::isfinite(static_cast<float>(j[i].get<double>()))) return DescribeJson(j[i]) + " is too large for the field";
    }
    for (int i = 0; i < N; ++i) out[i] = static_cast<float>(j[i].get<double>());  // all or nothing: a refused value changes nothing
    return {};
}
template <>
struct FieldCodec<Vector2> {
    static std::string Read(Vector2& v, const nlohmann::json& j, FieldContext&) { return ReadFloats<2>(&v.x, j); }
};
template <>
struct FieldCodec<Vector3> {
    static std::string Read(Vector3& v, const nlohmann::json& j, FieldContext&) { return ReadFloats<3>(&v.x, j); }
};
template <>
struct FieldCodec<Vector4> {
    // Colours may also be written as "#rrggbb" or "#rrggbbaa".
    static std::string Read(Vector4& v, const nlohmann::json& j, FieldContext&);
};
template <>
struct FieldCodec<Quaternion> {
    // Euler degrees [x, y, z].
    static std::string Read(Quaternion& v, const nlohmann::json& j, FieldContext&) {
        Vector3 e;
        std::string err = ReadFloats<3>(&e.x, j);
        if (err.empty()) v = EulerDegrees(e);
        return err;
    }
};

std::string ReferencePath(const nlohmann::json& j, const char* key, std::string& error);

// Ref<SceneObject> or Ref<SomeComponent>: {"object": "Path"} (optionally "component": "Type").
template <class T>
struct FieldCodec<Ref<T>> {
    static std::string Read(Ref<T>& v, const nlohmann::json& j, FieldContext& ctx) {
        if (j.is_null()) {
            v.Reset();
            return {};
        }
        std::string err;
        std::string path = ReferencePath(j, "object", err);
        if (!err.empty()) return err;
        SceneObject* o = ctx.ResolveObject(path, err);
        if (!o) return err;
        if constexpr (std::is_same_v<T, SceneObject>) {
            v = Ref<SceneObject>(o);
        } else if constexpr (std::is_same_v<T, Transform>) {
            static_assert(!std::is_same_v<T, Transform>, "refer to the SceneObject, transforms are not Objects");
        } else {
            T* c = o->Get<T>();
            if (!c) return "object \"" + path + "\" has no component of the referenced type";
            v = Ref<T>(c);
        }
        return {};
    }
    static void Remap(Ref<T>& v, const RemapFn& remap) {
        if (T* t = v.Get()) v = Ref<T>(static_cast<T*>(remap(t)));
    }
};

// Pointer to a data asset: "data/x.json" or {"asset": "data/x.json"}.
template <class T>
struct FieldCodec<T*, std::enable_if_t<std::is_base_of_v<DataAsset, T>>> {
    static std::string Read(T*& v, const nlohmann::json& j, FieldContext& ctx) {
        if (j.is_null()) {
            v = nullptr;
            return {};
        }
        std::string err;
        std::string path = ReferencePath(j, "asset", err);
        if (!err.empty()) return err;
        DataAsset* a = ctx.ResolveAsset(path, err);
        if (!a) return err;
        T* t = dynamic_cast<T*>(a);
        if (!t) return "asset \"" + path + "\" is not of the expected type";
        v = t;
        return {};
    }
};

// Template pointer: "templates/x.json" or {"template": "templates/x.json"}.
template <>
struct FieldCodec<Template*> {
    static std::string Read(Template*& v, const nlohmann::json& j, FieldContext& ctx);
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static std::string Read(std::vector<T>& v, const nlohmann::json& j, FieldContext& ctx) {
        if (!j.is_array()) return "expected an array, got " + DescribeJson(j);
        std::vector<T> out(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            std::string err = FieldCodec<T>::Read(out[i], j[i], ctx);
            if (!err.empty()) return "element " + std::to_string(i) + ": " + err;
        }
        v = std::move(out);
        return {};
    }
    static void Remap(std::vector<T>& v, const RemapFn& remap) {
        if constexpr (IsRef<T>::value)
            for (auto& e : v) FieldCodec<T>::Remap(e, remap);
    }
};

struct FieldInfo {
    std::string name;
    std::optional<Range> range;  // content values outside are refused
    const char* unit = nullptr;  // "seconds", "world units"; for messages and readers
    // An enumeration field's (or list's) registered names; nullptr for others.
    const std::map<std::string, int, std::less<>>* enumNames = nullptr;
    std::function<std::string(Object&, const nlohmann::json&, FieldContext&)> read;
    std::function<void(Object& to, const Object& from)> copy;
    std::function<bool(const Object&, const Object&)> same;  // the two objects' values are equal
    std::function<void(Object&, const RemapFn&)> remap;  // empty for non-reference fields
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    bool isComponent = false;
    std::function<std::unique_ptr<Object>()> create;
    std::vector<FieldInfo> fields;
    [[nodiscard]] const FieldInfo* FindField(std::string_view n) const;
};

// A type, field or base was registered: cached field lists are stale.
void FieldRegistryChanged() noexcept;

// The numbers a range applies to: a number, or each component of a vector.
template <class M>
constexpr bool kRangeApplies = std::is_arithmetic_v<M> && !std::is_same_v<M, bool>;
template <>
inline constexpr bool kRangeApplies<Vector2> = true;
template <>
inline constexpr bool kRangeApplies<Vector3> = true;

// A number against its field's range, compared in the field's own number
// type: 0.01 in content gives a float field that lies on a bound of 0.01, not
// below it, in every build (a double comparison puts 0.01f below 0.01).
template <class N>
std::string CheckNumberRange(N value, const Range& range, const char* unit) {
    if constexpr (std::is_floating_point_v<N>) {
        const N lo = static_cast<N>(range.min), hi = static_cast<N>(range.max);
        if (!(value < lo) && !(value > hi)) return {};
    }
    return CheckRange(static_cast<double>(value), range, unit);
}

template <class M>
std::string CheckFieldRange(const M& value, const Range& range, const char* unit) {
    if constexpr (std::is_arithmetic_v<M>) {
        return CheckNumberRange(value, range, unit);
    } else {
        static constexpr const char* kAxes[] = {"x", "y", "z", "w"};
        for (int i = 0; i < M::length(); ++i) {
            std::string err = CheckNumberRange(value[i], range, unit);
            if (!err.empty()) return std::string(kAxes[i]) + ": " + err;
        }
        return {};
    }
}

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : _info(info) {}
    template <class M, class Owner>
    TypeBuilder& Field(const char* name, M Owner::*member) {
        return Add(name, member, std::nullopt, nullptr);
    }
    // A number (or each component of a vector) content must give within `range`.
    template <class M, class Owner>
    TypeBuilder& Field(const char* name, M Owner::*member, Range range, const char* unit = nullptr) {
        static_assert(kRangeApplies<M>, "a range applies to numbers and vectors of numbers");
        return Add(name, member, range, unit);
    }

private:
    template <class M, class Owner>
    TypeBuilder& Add(const char* name, M Owner::*member, std::optional<Range> range, const char* unit) {
        static_assert(std::is_copy_assignable_v<M>, "a registered field is copied into clones");
        FieldInfo f;
        f.name = name;
        f.range = range;
        f.unit = unit;
        if constexpr (std::is_enum_v<M>) f.enumNames = &EnumNames<M>::Map();
        if constexpr (IsVector<M>::value)
            if constexpr (std::is_enum_v<typename IsVector<M>::Element>) f.enumNames = &EnumNames<typename IsVector<M>::Element>::Map();
        if constexpr (kRangeApplies<M>) {
            if (range)
                f.read = [member, r = *range, unit](Object& o, const nlohmann::json& j, FieldContext& ctx) {
                    M value = static_cast<T&>(o).*member;
                    std::string err = FieldCodec<M>::Read(value, j, ctx);
                    if (err.empty()) err = CheckFieldRange(value, r, unit);
                    if (err.empty()) static_cast<T&>(o).*member = value;
                    return err;
                };
        }
        if (!f.read) {
            f.read = [member](Object& o, const nlohmann::json& j, FieldContext& ctx) {
                return FieldCodec<M>::Read(static_cast<T&>(o).*member, j, ctx);
            };
        }
        f.copy = [member](Object& to, const Object& from) {
            static_cast<T&>(to).*member = static_cast<const T&>(from).*member;
        };
        f.same = [member](const Object& a, const Object& b) {
            return static_cast<const T&>(a).*member == static_cast<const T&>(b).*member;
        };
        if constexpr (HoldsRefs<M>::value) {
            f.remap = [member](Object& o, const RemapFn& fn) { FieldCodec<M>::Remap(static_cast<T&>(o).*member, fn); };
        }
        _info.fields.push_back(std::move(f));
        FieldRegistryChanged();
        return *this;
    }

    TypeInfo& _info;
};

class TypeRegistry {
public:
    template <class T>
    static TypeBuilder<T> Register(const char* name) {
        TypeInfo& info = Add(name, typeid(T));
        info.isComponent = std::is_base_of_v<Component, T>;
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            info.create = [] { return std::unique_ptr<Object>(std::make_unique<T>()); };
        return TypeBuilder<T>(info);
    }
    [[nodiscard]] static const TypeInfo* Find(std::string_view name);
    [[nodiscard]] static const TypeInfo* FindFor(const Object& object);
    // Fields of the object's type and of every registered base are visited.
    static void RemapReferences(Object& object, const RemapFn& remap);
    // Copies every registered field of `from`'s type (and of its registered
    // bases) into `to`, an object of the same type; false when unregistered.
    static bool CopyFields(const Object& from, Object& to);
    // Registers that `Derived` inherits the authored fields of `Base`.
    template <class Derived, class Base>
    static void Inherit() {
        Bases()[typeid(Derived)].push_back(typeid(Base));
        FieldRegistryChanged();
    }
    // All fields for a type including inherited ones (most-base first);
    // worked out once per type and kept until the registry changes.
    static const std::vector<const FieldInfo*>& AllFields(const TypeInfo& info);
    // Every registered type, in name order.
    [[nodiscard]] static std::vector<const TypeInfo*> AllTypes();

private:
    static TypeInfo& Add(const char* name, std::type_index type);
public:
    static std::map<std::type_index, std::vector<std::type_index>>& Bases();
};

#define BK_CONCAT_INNER(a, b) a##b
#define BK_CONCAT(a, b) BK_CONCAT_INNER(a, b)
// Registers a type at start-up; the body receives `t`, a TypeBuilder<Type>.
#define BK_REGISTER_TYPE(Type, Name)                                                       \
    static void BK_CONCAT(BkRegister_, __LINE__)(::Engine::TypeBuilder<Type> & t);         \
    [[maybe_unused]] static const bool BK_CONCAT(bkRegistered_, __LINE__) = [] {           \
        auto t = ::Engine::TypeRegistry::Register<Type>(Name);                             \
        BK_CONCAT(BkRegister_, __LINE__)(t);                                               \
        return true;                                                                       \
    }();                                                                                   \
    static void BK_CONCAT(BkRegister_, __LINE__)([[maybe_unused]] ::Engine::TypeBuilder<Type> & t)

}  // namespace Engine
