/*
 * Keeps the process-wide table of registered types and their fields, and implements the
 * non-template codecs and message helpers used when content is read. Registration fills two
 * indexes, by name for content and by C++ type for live objects. Loading, cloning and remapping
 * then work through the FieldInfo callbacks stored there. AllFields flattens a type with its bases
 * into a cached list, and every registration must go through FieldRegistryChanged, because that
 * list points into vectors that registration can move. The codecs return an empty string on
 * success and leave the target untouched on failure.
 */
#include "engine/core/Fields.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <cstdio>

#include "engine/core/World.h"

namespace Engine {

bool DataAsset::HasLabel(std::string_view label) const {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

namespace {
// Writes `j` as dump() would, stopping soon after `limit` characters: a
// message quotes the start of a value, and walking all of a huge or deep one
// for that costs time and stack.
void DescribeInto(const nlohmann::json& j, std::string& out, size_t limit, int depth) {
    if (out.size() > limit) return;
    if (depth > 16) {
        out += "...";
        return;
    }
    using Handler = nlohmann::json::error_handler_t;
    if (j.is_array()) {
        out += '[';
        for (auto it = j.begin(); it != j.end() && out.size() <= limit; ++it) {
            if (it != j.begin()) out += ',';
            DescribeInto(*it, out, limit, depth + 1);
        }
        // The bracket is added even when the loop stopped at the limit, so the output can
        // overshoot; DescribeJson does the exact trimming.
        out += ']';
    } else if (j.is_object()) {
        out += '{';
        for (auto it = j.begin(); it != j.end() && out.size() <= limit; ++it) {
            if (it != j.begin()) out += ',';
            out += nlohmann::json(it.key().substr(0, limit)).dump(-1, ' ', false, Handler::replace) + ':';
            DescribeInto(it.value(), out, limit, depth + 1);
        }
        out += '}';
    } else if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        // Cutting before dumping avoids escaping a huge string. The cut can split a UTF-8
        // sequence, which the replace handler turns into a replacement character where the default
        // handler would throw. With a limit of 60, a 100-character string keeps 61 plus quotes, so
        // DescribeJson still sees an overrun and adds the dots.
        out += nlohmann::json(s.substr(0, limit + 1)).dump(-1, ' ', false, Handler::replace);
    } else {
        out += j.dump();
    }
}
}  // namespace

std::string DescribeJson(const nlohmann::json& j, size_t maxChars) {
    std::string s;
    DescribeInto(j, s, maxChars, 0);
    // The dots count towards the limit: at 60, a longer text keeps 57 characters plus three dots.
    if (s.size() > maxChars) s = s.substr(0, maxChars - 3) + "...";
    return s;
}

// Names come out in the map's alphabetical order, not by value: Player = 0 and Opponent = 1 give
// "Opponent, Player".
std::string JoinEnumNames(const std::map<std::string, int, std::less<>>& names) {
    std::string known;
    for (const auto& [n, _] : names) known += (known.empty() ? "" : ", ") + n;
    return known;
}

std::string FormatNumber(double value) {
    // The 1e15 bound keeps the cast within long long, since an out-of-range cast is undefined. So
    // 500.0 gives "500", while 0.5, infinities and larger whole numbers fall through to %g.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return std::to_string(static_cast<long long>(value));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", value);
    return buf;
}

std::string CheckRange(double value, const Range& range, const char* unit) {
    const char* side = value < range.min ? " is below " : value > range.max ? " is above " : nullptr;
    if (!side) return {};
    return FormatNumber(value) + side + FormatNumber(value < range.min ? range.min : range.max) +
           (unit ? std::string(" (") + unit + ")" : std::string());
}

// Callers test `error`, not the returned path, and it must be empty on entry because success does
// not clear it.
std::string ReferencePath(const nlohmann::json& j, const char* key, std::string& error) {
    if (j.is_string()) return j.get<std::string>();
    if (j.is_object() && j.contains(key) && j[key].is_string()) return j[key].get<std::string>();
    error = std::string("expected a reference {\"") + key + "\": \"path\"}, got " + DescribeJson(j);
    return {};
}

static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string FieldCodec<Vector4>::Read(Vector4& v, const nlohmann::json& j, FieldContext&) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            // Alpha starts at 1 for the six-digit form. "#ff8000" fills k = 0 to 2 with 1, 128/255
            // and 0; only the nine-character form reaches k = 3.
            float ch[4] = {0, 0, 0, 1};
            for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
                int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
                if (hi < 0 || lo < 0) return "expected a colour \"#rrggbb\", got " + DescribeJson(j);
                ch[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            v = Vector4(ch[0], ch[1], ch[2], ch[3]);
            return {};
        }
        return "expected a colour \"#rrggbb\" or [r, g, b, a], got " + DescribeJson(j);
    }
    if (j.is_array() && j.size() == 3) {
        std::string err = ReadFloats<3>(&v.x, j);
        // Alpha is set only once the three numbers were accepted, so a refused array leaves the
        // old colour whole.
        if (err.empty()) v.w = 1;
        return err;
    }
    return ReadFloats<4>(&v.x, j);
}

std::string FieldCodec<Template*>::Read(Template*& v, const nlohmann::json& j, FieldContext& ctx) {
    if (j.is_null()) {
        v = nullptr;
        return {};
    }
    std::string err;
    std::string path = ReferencePath(j, "template", err);
    if (!err.empty()) return err;
    Template* t = ctx.ResolveTemplate(path, err);
    if (!t) return err;
    v = t;
    return {};
}

// Searches only the type's own fields; inherited ones are found through AllFields.
const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

namespace {
struct Registry {
    // Each TypeInfo is held by pointer so its address stays fixed; byType and the callers of Find
    // keep raw pointers to it.
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName;
    std::unordered_map<std::type_index, TypeInfo*> byType;  // hashed: every clone looks up here
};
// A function-local static is built on first use, which matters because BK_REGISTER_TYPE runs
// during static initialisation, in no fixed order across source files.
Registry& Reg() {
    static Registry r;
    return r;
}
}  // namespace

std::map<std::type_index, std::vector<std::type_index>>& TypeRegistry::Bases() {
    static std::map<std::type_index, std::vector<std::type_index>> b;
    return b;
}

TypeInfo& TypeRegistry::Add(const char* name, std::type_index type) {
    FieldRegistryChanged();
    auto& r = Reg();
    auto& slot = r.byName[name];
    if (!slot) slot = std::make_unique<TypeInfo>();
    slot->name = name;
    slot->type = type;
    r.byType[type] = slot.get();
    return *slot;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto& r = Reg();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::FindFor(const Object& object) {
    auto& r = Reg();
    // typeid gives the object's dynamic type and the match is exact: an unregistered class derived
    // from a registered one yields nullptr.
    auto it = r.byType.find(typeid(object));
    return it == r.byType.end() ? nullptr : it->second;
}

namespace {
// Hashed: a clone looks its type up here once per component.
std::unordered_map<std::type_index, std::vector<const FieldInfo*>>& FieldCache() {
    static std::unordered_map<std::type_index, std::vector<const FieldInfo*>> cache;
    return cache;
}
}  // namespace

namespace {
// Constant-initialised, so it already holds 1 before any registration at start-up increments it.
uint64_t g_generation = 1;  // 0 is never a generation: a type's first clone always looks its fields up
}  // namespace

// Clearing the cache invalidates every reference AllFields has returned; the raised generation
// lets a holder of such a list notice.
void FieldRegistryChanged() noexcept {
    FieldCache().clear();
    ++g_generation;
}

namespace Detail {
uint64_t FieldRegistryGeneration() noexcept { return g_generation; }
}  // namespace Detail

const std::vector<const FieldInfo*>& TypeRegistry::AllFields(const TypeInfo& info) {
    auto cached = FieldCache().find(info.type);
    if (cached != FieldCache().end()) return cached->second;
    std::vector<const FieldInfo*>& out = FieldCache()[info.type];
    std::vector<std::type_index> chain;
    // Bases are pushed before the type itself: if C inherits B and B inherits A, the chain is A,
    // B, C. The depth limit ends the recursion if the registered bases form a cycle.
    std::function<void(std::type_index, int)> walk = [&](std::type_index t, int depth) {
        if (depth > 16) return;
        auto b = Bases().find(t);
        if (b != Bases().end())
            for (auto base : b->second) walk(base, depth + 1);
        chain.push_back(t);
    };
    walk(info.type, 0);
    for (auto t : chain) {
        auto it = Reg().byType.find(t);
        // A base named through Inherit but never registered has no field list and adds nothing.
        if (it == Reg().byType.end()) continue;
        for (const auto& f : it->second->fields) out.push_back(&f);
    }
    return out;
}

bool TypeRegistry::CopyFields(const Object& from, Object& to) {
    const TypeInfo* info = FindFor(from);
    if (!info) return false;
    // The callbacks cast both objects statically to the registered type, so `to` must really be of
    // that type; nothing here checks it.
    for (const FieldInfo* f : AllFields(*info)) f->copy(to, from);
    return true;
}

std::vector<const TypeInfo*> TypeRegistry::AllTypes() {
    std::vector<const TypeInfo*> out;
    for (const auto& [_, info] : Reg().byName) out.push_back(info.get());
    return out;
}

namespace Detail {
// nullptr means unregistered, while a registered type without fields gives an empty list. The
// pointer holds only until the registry changes.
const FieldList* RegisteredFields(const std::type_info& type) {
    const auto found = Reg().byType.find(type);
    return found == Reg().byType.end() ? nullptr : &TypeRegistry::AllFields(*found->second);
}

void RemapFields(const FieldList& fields, Component& object, const RemapFn& remap) {
    for (const FieldInfo* f : fields)
        if (f->remap) f->remap(object, remap);
}

void CloneFields(const FieldList& fields, const Component& source, Component& copy) {
    // The enabled flag is not a registered field, so it is copied by hand. OnCloned comes last so
    // that the hook sees the copied values.
    copy._enabled = source._enabled;
    for (const FieldInfo* f : fields) f->copy(copy, source);
    copy.OnCloned(source);
}
}  // namespace Detail

void TypeRegistry::RemapReferences(Object& object, const RemapFn& remap) {
    const TypeInfo* info = FindFor(object);
    if (!info) return;
    // Non-reference fields have an empty remap, and calling an empty std::function throws.
    for (const FieldInfo* f : AllFields(*info))
        if (f->remap) f->remap(object, remap);
}

}  // namespace Engine
