// The type and field registry.
//
// Every authored component and data-asset type registers its type name and
// its authored fields once:
//
//   BK_REGISTER_TYPE(Building, "Building") {
//       t.Field("hitPoints", &Building::hitPoints).Field("_data", &Building::_data);
//   }
//
// The content loader creates objects by type name and fills fields from JSON
// through the field codecs below; cloning uses the same list to point object
// references inside a cloned tree at the clone's own objects. Codecs report
// a clear message ("expected a number, got \"lots\"") and leave the field as
// it was.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/GameObject.h"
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
    virtual GameObject* ResolveObject(const std::string& path, std::string& error) = 0;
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

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static std::string Read(T& v, const nlohmann::json& j, FieldContext&) {
        if (!j.is_number_integer()) {
            if (j.is_number_float()) {
                double d = j.get<double>();
                if (d == static_cast<double>(static_cast<long long>(d))) {
                    v = static_cast<T>(d);
                    return {};
                }
            }
            return "expected an integer, got " + DescribeJson(j);
        }
        v = static_cast<T>(j.get<long long>());
        return {};
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static std::string Read(T& v, const nlohmann::json& j, FieldContext&) {
        if (!j.is_number()) return "expected a number, got " + DescribeJson(j);
        v = static_cast<T>(j.get<double>());
        return {};
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static std::string Read(T& v, const nlohmann::json& j, FieldContext&) {
        if (j.is_number_integer()) {
            v = static_cast<T>(j.get<int>());
            return {};
        }
        if (j.is_string()) {
            auto& m = EnumNames<T>::Map();
            auto it = m.find(j.get<std::string>());
            if (it != m.end()) {
                v = static_cast<T>(it->second);
                return {};
            }
            std::string known;
            for (auto& [n, _] : m) known += (known.empty() ? "" : ", ") + n;
            return "unknown value " + DescribeJson(j) + (known.empty() ? "" : " (one of: " + known + ")");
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
        out[i] = j[i].get<float>();
    }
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

// Ref<GameObject> or Ref<SomeComponent>: {"object": "Path"} (optionally "component": "Type").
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
        GameObject* o = ctx.ResolveObject(path, err);
        if (!o) return err;
        if constexpr (std::is_same_v<T, GameObject>) {
            v = Ref<GameObject>(o);
        } else if constexpr (std::is_same_v<T, Transform>) {
            static_assert(!std::is_same_v<T, Transform>, "refer to the GameObject, transforms are not Objects");
        } else {
            T* c = o->GetComponent<T>();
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
    std::function<std::string(Object&, const nlohmann::json&, FieldContext&)> read;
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

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : _info(info) {}
    template <class M, class Owner>
    TypeBuilder& Field(const char* name, M Owner::*member) {
        FieldInfo f;
        f.name = name;
        f.read = [member](Object& o, const nlohmann::json& j, FieldContext& ctx) {
            return FieldCodec<M>::Read(static_cast<T&>(o).*member, j, ctx);
        };
        if constexpr (HoldsRefs<M>::value) {
            f.remap = [member](Object& o, const RemapFn& fn) { FieldCodec<M>::Remap(static_cast<T&>(o).*member, fn); };
        }
        _info.fields.push_back(std::move(f));
        FieldRegistryChanged();
        return *this;
    }

private:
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
    // Registers that `Derived` inherits the authored fields of `Base`.
    template <class Derived, class Base>
    static void Inherit() {
        Bases()[typeid(Derived)].push_back(typeid(Base));
        FieldRegistryChanged();
    }
    // All fields for a type including inherited ones (most-base first);
    // worked out once per type and kept until the registry changes.
    static const std::vector<const FieldInfo*>& AllFields(const TypeInfo& info);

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
