// Content can author the renderer's components by type name and field.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Fields.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace {

using namespace Engine;

// Serves where a read needs a context. Each lookup fails: the comma expression sets the error to
// "none" and then yields null, so these tests can only use fields that hold plain values.
struct NoReferences final : FieldContext {
    SceneObject* ResolveObject(const std::string&, std::string& e) override { return e = "none", nullptr; }
    DataAsset* ResolveAsset(const std::string&, std::string& e) override { return e = "none", nullptr; }
    Template* ResolveTemplate(const std::string&, std::string& e) override { return e = "none", nullptr; }
};

// Finds the type by name, creates it and reads each JSON value into the field of that name. Only
// an unregistered type gives null; an unknown or unreadable field fails the test, but the
// remaining ones are still read.
std::unique_ptr<Object> Make(const char* type, const nlohmann::json& fields) {
    const TypeInfo* info = TypeRegistry::Find(type);
    EXPECT_NE(info, nullptr) << type << " is not registered";
    if (!info) return nullptr;
    auto o = info->create();
    NoReferences ctx;
    for (auto& [name, value] : fields.items()) {
        const FieldInfo* f = nullptr;
        for (const FieldInfo* candidate : TypeRegistry::AllFields(*info))
            if (candidate->name == name) f = candidate;
        EXPECT_NE(f, nullptr) << type << "." << name;
        if (f) {
            EXPECT_EQ(f->read(*o, value, ctx), "") << type << "." << name;
        }
    }
    return o;
}

TEST(ContentFields, RenderComponentsReadTheirAuthoredFields) {
    auto r = Make("MeshRenderer",
                  {{"mesh", "cavalry"}, {"color", "#ff8000"}, {"fresnelMultiplier", 4}, {"castShadows", false}});
    auto* mr = dynamic_cast<MeshRenderer*>(r.get());
    ASSERT_NE(mr, nullptr);
    EXPECT_EQ(mr->mesh, "cavalry");
    // Hex 80 is 128, so green is 128 / 255, about 0.502.
    EXPECT_FLOAT_EQ(mr->color.y, 128.0f / 255.0f);
    EXPECT_EQ(mr->fresnelMultiplier, 4);
    EXPECT_FALSE(mr->castShadows);

    auto o = Make("Outline", {{"frontEnabled", true}, {"width", 0.08}});
    EXPECT_TRUE(dynamic_cast<Outline*>(o.get())->frontEnabled);

    // Pairs that start with a string become a JSON object, pairs of numbers an array, so bursts is
    // a list of two arrays and each is read as a Vector2.
    auto p = Make("ParticleSystem", {{"bursts", {{0, 12}, {0.3, 4}}}, {"shape", "Ring"}, {"looping", true}});
    auto* ps = dynamic_cast<ParticleSystem*>(p.get());
    ASSERT_NE(ps, nullptr);
    ASSERT_EQ(ps->bursts.size(), 2u);
    EXPECT_EQ(ps->bursts[1], Vector2(0.3f, 4));
    EXPECT_EQ(ps->shape, ParticleShape::Ring);
    EXPECT_TRUE(ps->looping);
}

}  // namespace
