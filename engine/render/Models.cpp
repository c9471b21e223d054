/*
 * Generates in code the low-poly meshes of a battle game, such as fighters, castles, gates,
 * obstacles, fields and effects, and serves them by name or index. Small builder functions write
 * coloured boxes, cylinders, spheres and quads into a MeshBuilder; Library::Build runs them
 * through AddMesh and ties the resulting indices to named models, whose parts carry a role and a
 * pivot. The first call into ModelLibrary constructs the one shared Library, which stays constant
 * from then on. Moving parts are modelled around their joint, so the pivots in Build must agree
 * with the dimensions used in the builders.
 */
#include "engine/render/Models.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace Engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// Palette shared by every model.
const Vector3 kSkin{0.96f, 0.78f, 0.62f};
const Vector3 kMetal{0.78f, 0.8f, 0.84f};
const Vector3 kDarkMetal{0.36f, 0.38f, 0.42f};
const Vector3 kWood{0.58f, 0.38f, 0.2f};
const Vector3 kDarkWood{0.38f, 0.25f, 0.13f};
const Vector3 kLeather{0.36f, 0.24f, 0.15f};
const Vector3 kCloth{0.3f, 0.28f, 0.32f};
const Vector3 kStone{0.76f, 0.74f, 0.7f};
const Vector3 kDarkStone{0.5f, 0.49f, 0.47f};
const Vector3 kGrass{0.4f, 0.67f, 0.29f};
const Vector3 kGrassLight{0.46f, 0.73f, 0.33f};
const Vector3 kGrassDark{0.3f, 0.52f, 0.24f};
const Vector3 kDirt{0.74f, 0.62f, 0.43f};
const Vector3 kGold{0.96f, 0.78f, 0.28f};
const Vector3 kHorse{0.52f, 0.34f, 0.2f};
const Vector3 kMane{0.2f, 0.14f, 0.1f};
const Vector3 kWhite{0.95f, 0.95f, 0.93f};
const Vector3 kLeaf{0.22f, 0.48f, 0.22f};
const Vector3 kShadowBlack{0.0f, 0.0f, 0.0f};

// In a product such as Translate(t) * RotateX(a) the rotation acts first, so a shape turns about
// its own origin and is then moved. Cylinders grow along +Y from their base, which makes the signs
// matter: RotateX(90) points them to +Z, RotateX(-90) to -Z, RotateZ(90) to -X, RotateZ(-90) to
// +X, and RotateX(180) hangs them upside down.
Matrix4 Translate(const Vector3& t) { return glm::translate(Matrix4(1.0f), t); }
Matrix4 RotateX(float deg) { return glm::rotate(Matrix4(1.0f), glm::radians(deg), Vector3(1, 0, 0)); }
Matrix4 RotateY(float deg) { return glm::rotate(Matrix4(1.0f), glm::radians(deg), Vector3(0, 1, 0)); }
Matrix4 RotateZ(float deg) { return glm::rotate(Matrix4(1.0f), glm::radians(deg), Vector3(0, 0, 1)); }

// A box from a to b with the given cross-section.
void Beam(MeshBuilder& b, const Vector3& from, const Vector3& to, float w, float h) {
    // The box is made at the origin with its length on Z, then turned along the line and moved to
    // its midpoint. The horse's neck, from (0, 1.2, 0.6) to (0, 1.65, 0.9), becomes a box about
    // 0.54 long centred at (0, 1.425, 0.75).
    const Vector3 d = to - from;
    const float len = glm::length(d);
    // Coinciding ends give no direction, and d / len below would divide by zero, so nothing is
    // drawn.
    if (len < 1e-5f) return;
    b.Push(Translate((from + to) * 0.5f) * glm::toMat4(LookRotation(d / len, kUp)));
    b.Box({0, 0, 0}, {w, h, len});
    b.Pop();
}

// Owns the finished meshes and the models that refer to them by index. Both vectors are only
// appended to while Build runs, so an index handed out once stays right even when the vector
// reallocates.
struct Library {
    std::vector<MeshData> meshes;
    std::vector<Model> models;
    // Index of the soft shadow's square. It is kept here because that mesh belongs to no model and
    // can't be found by name; -1 holds only until the end of Build.
    int shadowBlob = -1;

    // Runs one builder on an empty mesh and returns the index under which the result is stored.
    // Calling it twice with the same builder stores two copies, so shared shapes such as the flag
    // cloth are added once and their index reused.
    int AddMesh(const std::function<void(MeshBuilder&)>& build) {
        MeshData m;
        MeshBuilder b(m);
        build(b);
        // The builder was set up on m, so it has to finish before m is moved into the vector.
        b.Finish();
        meshes.push_back(std::move(m));
        return static_cast<int>(meshes.size()) - 1;
    }
    // The reference points into the vector and may dangle after the next AddModel. Build therefore
    // completes one model before it adds another; AddMesh in between is harmless, as it grows only
    // the mesh list.
    Model& AddModel(std::string name) {
        models.emplace_back();
        models.back().name = std::move(name);
        return models.back();
    }

    // The members are initialised before this body runs, so Build starts from empty vectors.
    Library() { Build(); }
    void Build();
};

// ---- humanoid parts ---------------------------------------------------------

// A leg hanging from its hip at the origin.
void BuildLeg(MeshBuilder& b) {
    // The boot's sole comes to y = -0.73. The humanoids hang their legs at 0.72, which brings the
    // feet to the ground; a longer leg needs a higher pivot, and the body, head and arms must then
    // rise with it.
    b.SetColor(kCloth);
    b.Box({0, -0.3f, 0}, {0.2f, 0.6f, 0.22f});
    b.SetColor(kLeather);
    b.Box({0, -0.66f, 0.03f}, {0.22f, 0.14f, 0.3f});
}

// An arm hanging from its shoulder at the origin; the hand is at y = -0.52.
void BuildArm(MeshBuilder& b, float sleeveWidth = 0.16f) {
    // A second argument of 1 marks surfaces that take the faction colour, here the sleeve as
    // elsewhere the tunics, roofs and banners. The forearm and hand below go without it and stay
    // skin-coloured.
    b.SetColor(kCloth, 1);
    b.Box({0, -0.16f, 0}, {sleeveWidth, 0.32f, sleeveWidth});
    b.SetColor(kSkin);
    b.Box({0, -0.4f, 0}, {0.12f, 0.18f, 0.12f});
    b.Box({0, -0.53f, 0}, {0.14f, 0.1f, 0.14f});
}

// The weapon is part of the arm's mesh, so it follows the shoulder without a part of its own. It
// points along +Z, square to the hanging arm, with the grip running through the hand.
void BuildSwordArm(MeshBuilder& b) {
    BuildArm(b);
    b.SetColor(kLeather);
    b.Box({0, -0.54f, 0.06f}, {0.06f, 0.06f, 0.16f});  // grip
    b.SetColor(kGold);
    b.Box({0, -0.54f, 0.15f}, {0.24f, 0.06f, 0.05f});  // guard
    b.SetColor(kMetal);
    b.Box({0, -0.54f, 0.52f}, {0.07f, 0.03f, 0.7f});  // blade, pointing forward
    // The blade ends at z = 0.52 + 0.35 = 0.87, exactly where this cone begins. Turned by 90
    // degrees about X, the cone carries the point on to z = 0.97.
    b.Push(Translate({0, -0.54f, 0.87f}) * RotateX(90));
    b.Cylinder({0, 0, 0}, 0.045f, 0.0f, 0.1f, 4, false);
    b.Pop();
}

// The shield lies on the outer side of the arm, towards -X, because Build attaches this mesh as
// the left arm. Used on the right, it would face the body.
void BuildShieldArm(MeshBuilder& b) {
    BuildArm(b);
    b.SetColor(kDarkMetal);
    b.Box({-0.1f, -0.36f, 0.1f}, {0.06f, 0.66f, 0.56f});  // rim
    b.SetColor(kWhite, 1);
    // The face is smaller than the rim but reaches x = -0.145 where the rim stops at -0.13, so the
    // rim frames it and the two outer surfaces don't coincide.
    b.Box({-0.12f, -0.36f, 0.1f}, {0.05f, 0.58f, 0.48f});  // face in faction colour
    b.SetColor(kGold);
    // RotateZ(90) sends the cylinder's height towards -X, so the boss grows out of the shield's
    // face to x = -0.2.
    b.Push(Translate({-0.15f, -0.36f, 0.1f}) * RotateZ(90));
    b.Cylinder({0, 0, 0}, 0.09f, 0.04f, 0.05f, 6);
    b.Pop();
}

void BuildBowArm(MeshBuilder& b) {
    BuildArm(b);
    // The bow lies along the arm's local Z so it stands upright when the arm
    // points forward; its tips curve back toward the archer (+Y).
    b.SetColor(kDarkWood);
    // The bow is 1.16 long from tip to tip. Its grip sits in the hand at y = -0.56 while both tips
    // are at -0.38, which leaves the straight string 0.18 nearer the shoulder than the grip.
    const Vector3 grip{0, -0.56f, 0};
    const Vector3 upperMid{0, -0.5f, 0.32f}, upperTip{0, -0.38f, 0.58f};
    const Vector3 lowerMid{0, -0.5f, -0.32f}, lowerTip{0, -0.38f, -0.58f};
    Beam(b, grip, upperMid, 0.06f, 0.05f);
    Beam(b, upperMid, upperTip, 0.05f, 0.045f);
    Beam(b, grip, lowerMid, 0.06f, 0.05f);
    Beam(b, lowerMid, lowerTip, 0.05f, 0.045f);
    b.SetColor(kWhite);
    Beam(b, upperTip, lowerTip, 0.015f, 0.015f);
}

void BuildStaffArm(MeshBuilder& b) {
    // The wider sleeve, 0.2 instead of the default 0.16, suits the robe.
    BuildArm(b, 0.2f);
    b.SetColor(kWood);
    // The staff runs from y = -1.2 to 0.35. With the mage's right shoulder at 1.28 its foot is
    // 0.08 above the ground, so a lower pivot or a longer staff would soon push it through.
    b.Cylinder({0, -1.2f, 0.07f}, 0.035f, 0.035f, 1.55f, 5);
    b.SetColor(kGold);
    b.Cylinder({0, 0.3f, 0.07f}, 0.06f, 0.07f, 0.08f, 6);
    b.SetColor({0.55f, 0.95f, 1.0f});
    b.Sphere({0, 0.45f, 0.07f}, 0.11f, 3, 6);
}

// The origin is the hip and the tunic is 0.6 high. Build puts this part at 0.72 and the head at
// 1.32, exactly on top, so a change of height here must be repeated in the head's pivot.
void BuildWarriorTorso(MeshBuilder& b) {
    b.SetColor(kWhite, 1);
    b.Box({0, 0.3f, 0}, {0.56f, 0.6f, 0.34f});  // tunic
    b.SetColor(kMetal);
    // The plate reaches z = 0.19 and the tunic 0.17. Parts that lie on a surface are kept slightly
    // proud in this way, since two faces in the same plane would flicker against each other.
    b.Box({0, 0.4f, 0.16f}, {0.42f, 0.34f, 0.06f});  // breastplate
    b.Box({0.3f, 0.56f, 0}, {0.16f, 0.1f, 0.3f});    // pauldrons
    b.Box({-0.3f, 0.56f, 0}, {0.16f, 0.1f, 0.3f});
    b.SetColor(kLeather);
    b.Box({0, 0.04f, 0}, {0.58f, 0.08f, 0.36f});
    b.SetColor(kGold);
    b.Box({0, 0.04f, 0.18f}, {0.1f, 0.08f, 0.03f});
}

// The origin is the neck. The helmet is a short drum with a cone from y = 0.38 to 0.5, and the
// crest on top reaches 0.59, which decides the height of the whole warrior.
void BuildWarriorHead(MeshBuilder& b) {
    b.SetColor(kSkin);
    b.Box({0, 0.15f, 0}, {0.3f, 0.3f, 0.3f});
    b.SetColor(kShadowBlack);
    // The face ends at z = 0.15 and the eyes reach 0.156, just enough to show. Moving the head box
    // means moving the eyes with it.
    b.Box({0.07f, 0.17f, 0.151f}, {0.05f, 0.05f, 0.01f});
    b.Box({-0.07f, 0.17f, 0.151f}, {0.05f, 0.05f, 0.01f});
    b.SetColor(kMetal);
    b.Cylinder({0, 0.24f, 0}, 0.2f, 0.17f, 0.14f, 8);
    b.Cylinder({0, 0.38f, 0}, 0.17f, 0.0f, 0.12f, 8, false);
    b.Box({0, 0.18f, 0.16f}, {0.05f, 0.16f, 0.04f});  // nose guard
    b.SetColor(kWhite, 1);
    b.Box({0, 0.52f, -0.02f}, {0.05f, 0.14f, 0.26f});  // crest
}

void BuildArcherTorso(MeshBuilder& b) {
    b.SetColor(kWhite, 1);
    b.Box({0, 0.3f, 0}, {0.5f, 0.6f, 0.3f});
    b.SetColor(kLeather);
    b.Box({0, 0.05f, 0}, {0.52f, 0.08f, 0.32f});
    Beam(b, {0.22f, 0.58f, 0.16f}, {-0.22f, 0.04f, 0.16f}, 0.06f, 0.03f);  // quiver strap
    // Quiver on the back with arrows in it.
    b.Push(Translate({0.12f, 0.18f, -0.2f}) * RotateZ(-18));
    b.Cylinder({0, 0, 0}, 0.08f, 0.09f, 0.5f, 6);
    b.SetColor(kWood);
    // The quiver is 0.5 deep and the shafts start at about that height, so only the part above the
    // mouth is modelled. The white boxes further down are the fletching at their upper ends.
    b.Box({0.03f, 0.58f, 0}, {0.02f, 0.18f, 0.02f});
    b.Box({-0.03f, 0.56f, 0.02f}, {0.02f, 0.16f, 0.02f});
    b.SetColor(kWhite);
    b.Box({0.03f, 0.68f, 0}, {0.05f, 0.06f, 0.01f});
    b.Box({-0.03f, 0.66f, 0.02f}, {0.05f, 0.06f, 0.01f});
    b.Pop();
}

void BuildArcherHead(MeshBuilder& b) {
    b.SetColor(kSkin);
    // This head is 0.28 deep but shifted forward by 0.01, so its face is at z = 0.15 like the
    // warrior's and the eyes can use the same depth.
    b.Box({0, 0.15f, 0.01f}, {0.28f, 0.3f, 0.28f});
    b.SetColor(kShadowBlack);
    b.Box({0.06f, 0.16f, 0.151f}, {0.05f, 0.05f, 0.01f});
    b.Box({-0.06f, 0.16f, 0.151f}, {0.05f, 0.05f, 0.01f});
    b.SetColor(kWhite, 1);
    b.Box({0, 0.27f, -0.03f}, {0.34f, 0.14f, 0.32f});  // hood
    b.Box({0.16f, 0.14f, -0.04f}, {0.04f, 0.3f, 0.28f});
    b.Box({-0.16f, 0.14f, -0.04f}, {0.04f, 0.3f, 0.28f});
    // The negative angle tips the hood's point backwards, to -Z.
    b.Push(Translate({0, 0.34f, -0.06f}) * RotateX(-25));
    b.Cylinder({0, 0, 0}, 0.16f, 0.0f, 0.22f, 4, false);
    b.Pop();
}

void BuildMageRobe(MeshBuilder& b) {
    b.SetColor(kWhite, 1);
    // The robe replaces the legs and stands still. It rises to 0.82 while the torso starts at 0.78
    // with the same radius of 0.27, so the overlap hides the joint.
    b.Cylinder({0, 0.0f, 0}, 0.4f, 0.27f, 0.82f, 8);
    b.SetColor(kGold);
    b.Cylinder({0, 0.0f, 0}, 0.41f, 0.4f, 0.06f, 8, false);
}

void BuildMageTorso(MeshBuilder& b) {
    b.SetColor(kWhite, 1);
    b.Cylinder({0, 0.0f, 0}, 0.27f, 0.24f, 0.58f, 8);
    b.SetColor(kGold);
    b.Cylinder({0, 0.02f, 0}, 0.28f, 0.28f, 0.07f, 8, false);
    b.Cylinder({0, 0.5f, 0}, 0.25f, 0.2f, 0.1f, 8);
}

void BuildMageHead(MeshBuilder& b) {
    b.SetColor(kSkin);
    b.Box({0, 0.15f, 0}, {0.28f, 0.3f, 0.28f});
    b.SetColor(kShadowBlack);
    b.Box({0.06f, 0.18f, 0.141f}, {0.05f, 0.05f, 0.01f});
    b.Box({-0.06f, 0.18f, 0.141f}, {0.05f, 0.05f, 0.01f});
    b.SetColor(kWhite);
    // Turned upside down, the cone hangs from y = 0.07 to a point at -0.21, in front of the chest.
    b.Push(Translate({0, 0.07f, 0.16f}) * RotateX(180));
    b.Cylinder({0, 0, 0}, 0.13f, 0.0f, 0.28f, 5, false);  // beard
    b.Pop();
    // Pointed hat with a wide brim, in the faction colour.
    b.SetColor(kCloth, 0.55f);
    b.Cylinder({0, 0.28f, 0}, 0.36f, 0.36f, 0.03f, 10);
    b.SetColor(kWhite, 1);
    // The hat is two cones, the second nested in the frame of the first. It starts at the first
    // one's top, 0.3 up with the matching radius of 0.12, and adds its own 22 degrees to the 10
    // already in force, so the tip bends back by 32 degrees in all. The two pushes need the two
    // pops that follow.
    b.Push(Translate({0, 0.31f, 0}) * RotateX(-10));
    b.Cylinder({0, 0, 0}, 0.2f, 0.12f, 0.3f, 8, false);
    b.Push(Translate({0, 0.3f, 0}) * RotateX(-22));
    b.Cylinder({0, 0, 0}, 0.12f, 0.0f, 0.32f, 8, false);
    b.Pop();
    b.Pop();
    b.SetColor(kGold);
    b.Cylinder({0, 0.31f, 0}, 0.205f, 0.2f, 0.05f, 8, false);
}

// ---- horse and rider ----------------------------------------------------------

void BuildHorse(MeshBuilder& b) {
    b.SetColor(kHorse);
    b.Box({0, 1.05f, 0}, {0.5f, 0.5f, 1.3f});
    b.Box({0, 1.08f, 0.6f}, {0.46f, 0.46f, 0.2f});
    Beam(b, {0, 1.2f, 0.6f}, {0, 1.65f, 0.9f}, 0.3f, 0.34f);  // neck
    // RotateX(35) lowers the muzzle. The ears and eyes are drawn before the pop and so are placed
    // relative to the head, not to the horse.
    b.Push(Translate({0, 1.72f, 1.05f}) * RotateX(35));
    b.Box({0, 0, 0}, {0.26f, 0.26f, 0.5f});  // head
    b.SetColor(kMane);
    b.Box({0.08f, 0.18f, -0.18f}, {0.05f, 0.12f, 0.06f});  // ears
    b.Box({-0.08f, 0.18f, -0.18f}, {0.05f, 0.12f, 0.06f});
    b.SetColor(kShadowBlack);
    b.Box({0.131f, 0.05f, 0.02f}, {0.01f, 0.05f, 0.05f});
    b.Box({-0.131f, 0.05f, 0.02f}, {0.01f, 0.05f, 0.05f});
    b.Pop();
    b.SetColor(kMane);
    Beam(b, {0, 1.5f, 0.52f}, {0, 1.92f, 0.92f}, 0.08f, 0.14f);
    Beam(b, {0, 1.22f, -0.64f}, {0, 0.75f, -0.86f}, 0.1f, 0.12f);  // tail
    // Blanket in the faction colour, and the saddle.
    b.SetColor(kWhite, 1);
    // The blanket is 0.56 wide on a body of 0.5, so it shows on both flanks. Its top at 1.38 lies
    // just under the saddle's at 1.39, and the rider's hip is set above both, at 1.42.
    b.Box({0, 1.2f, -0.05f}, {0.56f, 0.36f, 0.66f});
    b.SetColor(kGold);
    b.Box({0, 1.03f, -0.05f}, {0.57f, 0.04f, 0.67f});
    b.SetColor(kLeather);
    b.Box({0, 1.34f, -0.05f}, {0.4f, 0.1f, 0.46f});
}

// The origin is the top of the leg. Hung at 0.84, it starts 0.04 inside the belly, whose underside
// is at 0.8, so no gap opens while the leg swings a little; the hoof comes to 0.03 above the
// ground.
void BuildHorseLeg(MeshBuilder& b) {
    b.SetColor(kHorse);
    b.Box({0, -0.36f, 0}, {0.14f, 0.72f, 0.16f});
    b.SetColor(kMane);
    b.Box({0, -0.76f, 0.01f}, {0.16f, 0.1f, 0.19f});
}

void BuildRiderBody(MeshBuilder& b) {
    // Seated: the origin is the rider's hip on the saddle.
    b.SetColor(kWhite, 1);
    b.Box({0, 0.28f, 0}, {0.5f, 0.56f, 0.3f});
    b.SetColor(kMetal);
    b.Box({0, 0.38f, 0.15f}, {0.4f, 0.3f, 0.05f});
    b.Box({0.28f, 0.52f, 0}, {0.15f, 0.1f, 0.28f});
    b.Box({-0.28f, 0.52f, 0}, {0.15f, 0.1f, 0.28f});
    b.SetColor(kCloth);
    // The rider's legs belong to the body mesh because they don't move on their own. They spread
    // from x = 0.2 to 0.33 to pass outside the blanket, which is 0.28 to each side.
    Beam(b, {0.2f, 0.02f, 0.05f}, {0.33f, -0.42f, 0.18f}, 0.17f, 0.17f);  // legs astride
    Beam(b, {-0.2f, 0.02f, 0.05f}, {-0.33f, -0.42f, 0.18f}, 0.17f, 0.17f);
    b.SetColor(kLeather);
    b.Box({0.34f, -0.5f, 0.22f}, {0.18f, 0.12f, 0.26f});
    b.Box({-0.34f, -0.5f, 0.22f}, {0.18f, 0.12f, 0.26f});
}

// ---- low detail ------------------------------------------------------------------
// The same silhouettes and colours in a box or two a part, pivots unchanged.

// Legs are open square prisms: their ends never show.
void LowLeg(MeshBuilder& b) {
    // An open four-sided prism has only its four side faces, against the six of a box. It ends at
    // y = -0.72, so it fits the same hip pivot as the detailed leg.
    b.SetColor(kCloth);
    b.Cylinder({0, -0.72f, 0.01f}, 0.15f, 0.14f, 0.72f, 4, false);
}

void LowArm(MeshBuilder& b) {
    // One box stands in for sleeve, forearm and hand, all in the faction colour, and ends near the
    // hand of the full arm.
    b.SetColor(kCloth, 1);
    b.Box({0, -0.28f, 0}, {0.15f, 0.56f, 0.15f});
}

void LowSwordArm(MeshBuilder& b) {
    LowArm(b);
    b.SetColor(kMetal);
    b.Box({0, -0.54f, 0.45f}, {0.07f, 0.04f, 0.85f});
}

void LowShieldArm(MeshBuilder& b) {
    // The arm itself is left out, as the shield covers it from the outer side.
    b.SetColor(kWhite, 1);
    b.Box({-0.11f, -0.36f, 0.1f}, {0.07f, 0.62f, 0.52f});
}

void LowBowArm(MeshBuilder& b) {
    LowArm(b);
    b.SetColor(kDarkWood);
    // A straight bar 1.1 long replaces the curved bow, and the string is dropped.
    b.Box({0, -0.5f, 0}, {0.05f, 0.06f, 1.1f});
}

void LowStaffArm(MeshBuilder& b) {
    b.SetColor(kCloth, 1);
    // This arm has its own wider sleeve instead of calling LowArm. The staff box spans -1.195 to
    // 0.355, nearly the same as the detailed staff, and the orb keeps its centre at 0.45, so
    // switching detail doesn't move either.
    b.Box({0, -0.28f, 0}, {0.19f, 0.56f, 0.19f});
    b.SetColor(kWood);
    b.Box({0, -0.42f, 0.07f}, {0.06f, 1.55f, 0.06f});
    b.SetColor({0.55f, 0.95f, 1.0f});
    b.Box({0, 0.45f, 0.07f}, {0.18f, 0.18f, 0.18f});
}

// The width is the only difference between the fighters that share this block: 0.58 for the
// warrior and 0.5 for the archer.
void LowTorso(MeshBuilder& b, float width) {
    b.SetColor(kWhite, 1);
    b.Box({0, 0.3f, 0}, {width, 0.62f, 0.34f});
}

void LowHelmetHead(MeshBuilder& b) {
    b.SetColor(kSkin);
    b.Box({0, 0.15f, 0}, {0.3f, 0.3f, 0.3f});
    b.SetColor(kMetal);
    // The cone runs from 0.24 to 0.5, the same peak as the detailed helmet without its crest.
    b.Cylinder({0, 0.24f, 0}, 0.2f, 0.0f, 0.26f, 4, false);
}

void LowHoodHead(MeshBuilder& b) {
    b.SetColor(kSkin);
    b.Box({0, 0.15f, 0.01f}, {0.28f, 0.3f, 0.28f});
    b.SetColor(kWhite, 1);
    b.Box({0, 0.26f, -0.04f}, {0.34f, 0.22f, 0.32f});
}

void LowMageHead(MeshBuilder& b) {
    b.SetColor(kSkin);
    b.Box({0, 0.15f, 0}, {0.28f, 0.3f, 0.28f});
    b.SetColor(kWhite, 1);
    // A single upright cone covers brim and hat. Its peak at 0.9 comes close to that of the bent
    // one.
    b.Cylinder({0, 0.28f, 0}, 0.3f, 0.0f, 0.62f, 4, false);
}

void LowMageRobe(MeshBuilder& b) {
    b.SetColor(kWhite, 1);
    b.Cylinder({0, 0.0f, 0}, 0.4f, 0.27f, 0.82f, 6, false);
}

void LowMageTorso(MeshBuilder& b) {
    b.SetColor(kWhite, 1);
    b.Box({0, 0.3f, 0}, {0.5f, 0.6f, 0.46f});
}

void LowHorse(MeshBuilder& b) {
    b.SetColor(kHorse);
    b.Box({0, 1.05f, 0.05f}, {0.5f, 0.5f, 1.4f});
    // One beam does for both neck and head. Mane, tail, blanket and saddle are left out, and the
    // rider's block hides the place where the saddle would be.
    Beam(b, {0, 1.2f, 0.6f}, {0, 1.85f, 1.1f}, 0.28f, 0.32f);  // neck and head
}

void LowHorseLeg(MeshBuilder& b) {
    b.SetColor(kHorse);
    b.Cylinder({0, -0.8f, 0}, 0.11f, 0.11f, 0.8f, 4, false);
}

void LowRider(MeshBuilder& b) {
    // Tunic and legs astride in one faction-coloured block, over the saddle.
    b.SetColor(kWhite, 1);
    // The block spans y = -0.24 to 0.56 around the hip, so it reaches up to the head's pivot and
    // down over the horse's back.
    b.Box({0, 0.16f, 0}, {0.56f, 0.8f, 0.5f});
}

// ---- buildings ------------------------------------------------------------------

void Battlements(MeshBuilder& b, const Vector3& from, const Vector3& to, int count, float y) {
    // Merlons stand in the middle of equal sections, so both ends keep half a gap. Four of them
    // from x = -1.2 to 1.2 land at -0.9, -0.3, 0.3 and 0.9. The colour is whatever the caller set
    // last, y is normally half a merlon's height so that they rest on the wall, and a count of
    // zero draws nothing.
    for (int i = 0; i < count; ++i) {
        const float t = (i + 0.5f) / count;
        b.Box(glm::mix(from, to, t) + Vector3(0, y, 0), {0.3f, 0.3f, 0.3f});
    }
}

// Builds from the ground up: a shaft tapering to 92 percent, a wider rim, a window slit on the +Z
// side and, if asked for, a cone in the faction colour. A front castle tower 3.4 high has its roof
// from 3.68 to 4.98.
void Tower(MeshBuilder& b, const Vector3& at, float radius, float height, bool roof) {
    b.SetColor(kStone);
    b.Cylinder(at, radius, radius * 0.92f, height, 8);
    b.SetColor(kDarkStone);
    b.Cylinder(at + Vector3(0, height, 0), radius * 1.12f, radius * 1.12f, 0.28f, 8);
    b.SetColor(kShadowBlack);
    // The shaft has narrowed to about 0.95 of its radius at 62 percent of its height, so the slit
    // sits right in the wall's surface.
    b.Box(at + Vector3(0, height * 0.62f, radius * 0.95f), {0.16f, 0.36f, 0.08f});
    if (roof) {
        b.SetColor(kWhite, 1);
        b.Cylinder(at + Vector3(0, height + 0.28f, 0), radius * 1.25f, 0.0f, 1.3f, 8, false);
    }
}

void BuildCastle(MeshBuilder& b) {
    // Keep behind the front wall.
    b.SetColor(kStone);
    // The front wall is the plane z = 0.8 and the top is y = 2.7. Gate, windows, banner and
    // merlons are placed from these two values, so moving the keep means moving them as well.
    b.Box({0, 1.35f, -0.6f}, {4.2f, 2.7f, 2.8f});
    b.SetColor(kDarkStone);
    b.Box({0, 0.15f, -0.6f}, {4.4f, 0.3f, 3.0f});
    // The merlons are 0.3 deep and centred at z = 0.65 and -1.85, which makes them flush with the
    // front and back walls at 0.8 and -2.0. They take the dark stone set just above.
    Battlements(b, {-2.0f, 2.7f, 0.65f}, {2.0f, 2.7f, 0.65f}, 7, 0.15f);
    Battlements(b, {-2.0f, 2.7f, -1.85f}, {2.0f, 2.7f, -1.85f}, 7, 0.15f);
    // Central hall with a roof in the faction colour.
    b.SetColor(kStone);
    b.Box({0, 3.1f, -0.9f}, {1.8f, 0.8f, 1.6f});
    b.SetColor(kWhite, 1);
    // A four-sided cone is a pyramid; the eighth of a turn brings its sides parallel to the hall.
    // With a radius of 1.3 at the corners the sides are about 0.92 from the middle, just past the
    // hall's half width of 0.9.
    b.Push(Translate({0, 3.5f, -0.9f}) * RotateY(45));
    b.Cylinder({0, 0, 0}, 1.3f, 0.0f, 1.0f, 4, false);
    b.Pop();
    // Gate arch and windows.
    b.SetColor(kDarkWood);
    b.Box({0, 0.85f, 0.81f}, {1.2f, 1.5f, 0.06f});
    b.SetColor(kDarkStone);
    b.Box({0, 1.68f, 0.82f}, {1.5f, 0.2f, 0.1f});
    b.SetColor(kShadowBlack);
    for (float x : {-1.3f, 1.3f}) b.Box({x, 1.9f, 0.81f}, {0.2f, 0.4f, 0.04f});
    // Banner over the gate.
    b.SetColor(kWhite, 1);
    b.Box({0, 2.2f, 0.83f}, {0.7f, 0.6f, 0.04f});
    b.SetColor(kGold);
    b.Box({0, 2.2f, 0.855f}, {0.2f, 0.2f, 0.02f});
    // Corner towers.
    for (float x : {-2.3f, 2.3f}) {
        Tower(b, {x, 0, 0.8f}, 0.75f, 3.4f, true);
        Tower(b, {x, 0, -1.9f}, 0.7f, 3.0f, true);
    }
    // Flag poles on the front towers (the cloth is its own waving part).
    b.SetColor(kDarkWood);
    // The poles start at 4.9, just inside the roof peaks at 4.98, and end at 5.8. Build attaches
    // the cloth at 5.75, slightly under the top.
    for (float x : {-2.3f, 2.3f}) b.Cylinder({x, 4.9f, 0.8f}, 0.04f, 0.04f, 0.9f, 4);
}

// Flag cloth hanging from its pole at the origin, towards +X.
void BuildFlagCloth(MeshBuilder& b) {
    b.SetColor(kWhite, 1);
    // The cloth's top edge is just below the origin, so the pivot in Build is the point on the
    // pole where it is tied. One mesh serves the castles and the single flag alike.
    b.Box({0.32f, -0.2f, 0}, {0.6f, 0.38f, 0.04f});
    b.SetColor(kGold);
    b.Box({0.62f, -0.2f, 0}, {0.04f, 0.38f, 0.05f});
}

void BuildGate(MeshBuilder& b) {
    // The shafts stand at x = -1.5 and 1.5 with a radius of 0.5, which leaves a passage 2 wide,
    // enough for two door leaves of 1 each. The lintel's underside at 2.2 clears the 2.1 high
    // doors.
    for (float x : {-1.5f, 1.5f}) {
        b.SetColor(kStone);
        b.Cylinder({x, 0, 0}, 0.5f, 0.46f, 2.8f, 8);
        b.SetColor(kWhite, 1);
        b.Cylinder({x, 2.8f, 0}, 0.6f, 0.0f, 0.9f, 8, false);
    }
    b.SetColor(kDarkStone);
    b.Box({0, 2.45f, 0}, {2.6f, 0.5f, 0.7f});
    Battlements(b, {-1.2f, 2.7f, 0}, {1.2f, 2.7f, 0}, 4, 0.15f);
    b.SetColor(kWhite, 1);
    b.Box({0, 2.45f, 0.36f}, {0.6f, 0.4f, 0.03f});
}

// A door leaf hinged at the origin, reaching `side` (+1 right, -1 left) 1 unit.
void BuildDoor(MeshBuilder& b, float side) {
    b.SetColor(kWood);
    // The sign of side mirrors the leaf along X while the hinge stays at the origin, so turning
    // the model about Y swings the door. The straps are thicker than the planks and show on both
    // faces, but the small handle is only on the +Z side.
    b.Box({side * 0.5f, 1.05f, 0}, {0.98f, 2.1f, 0.14f});
    b.SetColor(kDarkMetal);
    for (float y : {0.45f, 1.65f}) b.Box({side * 0.5f, y, 0}, {1.0f, 0.12f, 0.18f});
    b.Box({side * 0.82f, 1.05f, 0.09f}, {0.08f, 0.08f, 0.04f});
}

void BuildObstacle(MeshBuilder& b) {
    b.SetColor(kDarkStone);
    // Low stones hold two beams crossed in an X. The three stakes further down are tipped by 55
    // degrees, so they point up and towards +Z.
    b.Sphere({-0.7f, 0.25f, 0.1f}, 0.42f, 3, 6);
    b.SetColor(kStone);
    b.Sphere({0.55f, 0.3f, -0.1f}, 0.5f, 3, 6);
    b.Sphere({0.0f, 0.2f, 0.35f}, 0.3f, 3, 5);
    b.SetColor(kWood);
    Beam(b, {-1.0f, 0.1f, -0.2f}, {0.9f, 0.9f, 0.0f}, 0.18f, 0.18f);
    Beam(b, {-0.9f, 0.9f, 0.0f}, {1.0f, 0.1f, -0.2f}, 0.18f, 0.18f);
    b.SetColor(kDarkWood);
    for (float x : {-0.6f, 0.0f, 0.6f}) {
        b.Push(Translate({x, 0.55f, 0.15f}) * RotateX(55));
        b.Cylinder({0, 0, 0}, 0.06f, 0.0f, 0.6f, 4, false);
        b.Pop();
    }
}

// ---- the field ------------------------------------------------------------------

void Tree(MeshBuilder& b, const Vector3& at, float scale) {
    // Sizes and offsets are multiplied by scale but the position isn't, so a tree grows from its
    // foot. At scale 1 the crowns span 0.7 to 2.1 and 1.4 to 2.5 and overlap instead of leaving a
    // gap.
    b.SetColor(kDarkWood);
    b.Cylinder(at, 0.16f * scale, 0.12f * scale, 0.9f * scale, 5);
    b.SetColor(kLeaf);
    b.Cylinder(at + Vector3(0, 0.7f, 0) * scale, 0.8f * scale, 0.0f, 1.4f * scale, 6);
    b.SetColor(kGrassDark);
    b.Cylinder(at + Vector3(0, 1.4f, 0) * scale, 0.6f * scale, 0.0f, 1.1f * scale, 6);
}

void BuildField(MeshBuilder& b) {
    // Half the field's width and length. The surrounds and the themed fields repeat the same two
    // numbers, so a change of size has to be made in each of them.
    const float halfW = 11.0f, halfL = 23.0f;
    // Wide surround so the camera never sees past the ground: a frame around
    // the field, not a sheet under it, so no pixel is filled twice.
    b.SetColor(kGrassDark);
    // The corners run anticlockwise seen from above, which turns the quad's face upwards. Swapping
    // two of them would turn it to the ground.
    b.Quad({-40, -0.03f, 60}, {-halfW, -0.03f, 60}, {-halfW, -0.03f, -60}, {-40, -0.03f, -60});
    b.Quad({halfW, -0.03f, 60}, {40, -0.03f, 60}, {40, -0.03f, -60}, {halfW, -0.03f, -60});
    b.Quad({-halfW, -0.03f, 60}, {halfW, -0.03f, 60}, {halfW, -0.03f, halfL}, {-halfW, -0.03f, halfL});
    b.Quad({-halfW, -0.03f, -halfL}, {halfW, -0.03f, -halfL}, {halfW, -0.03f, -60}, {-halfW, -0.03f, -60});
    // Mown stripes across the field.
    const int stripes = 23;
    for (int i = 0; i < stripes; ++i) {
        // 23 stripes of 2 cover the full length of 46: the first runs from z = -23 to -21, the
        // last from 21 to 23. Changing the count or the width alone would leave a bare strip or
        // run over the frame.
        const float z0 = -halfL + 2.0f * i, z1 = z0 + 2.0f;
        b.SetColor(i % 2 ? kGrass : kGrassLight);
        b.Quad({-halfW, 0, z1}, {halfW, 0, z1}, {halfW, 0, z0}, {-halfW, 0, z0});
    }
    // A dirt road between the castles.
    b.SetColor(kDirt);
    // The road lies on top of the stripes, so it is raised by 0.012 to keep the two layers from
    // flickering.
    b.Quad({-1.4f, 0.012f, halfL}, {1.4f, 0.012f, halfL}, {1.4f, 0.012f, -halfL}, {-1.4f, 0.012f, -halfL});
}

// What stands on the field's ground: walls, trees and rocks.
void BuildFieldSurround(MeshBuilder& b) {
    const float halfW = 11.0f, halfL = 23.0f;
    // Low stone walls along both sides.
    for (float x : {-halfW - 0.3f, halfW + 0.3f}) {
        b.SetColor(kDarkStone);
        b.Box({x, 0.25f, 0}, {0.6f, 0.5f, 2 * halfL});
        b.SetColor(kStone);
        for (int i = 0; i < 15; ++i) b.Box({x, 0.58f, -halfL + 1.5f + 3.0f * i}, {0.66f, 0.18f, 0.8f});
    }
    // Trees and rocks outside the walls, placed by a fixed pattern.
    for (int i = 0; i < 12; ++i) {
        const float z = -halfL + 2.0f + i * 4.0f;
        // Sine of the index gives an irregular look that is the same on each run. The offset along
        // z uses its sign, but across the field only its absolute value counts, so trees move
        // further out and never into the wall.
        const float jitter = std::sin(i * 2.3f) * 0.8f;
        Tree(b, {-halfW - 2.0f - std::abs(jitter), 0, z + jitter}, 1.0f + 0.2f * std::cos(i * 1.7f));
        Tree(b, {halfW + 2.0f + std::abs(jitter), 0, z - jitter}, 1.0f + 0.2f * std::sin(i * 1.3f));
        b.SetColor(kDarkStone);
        b.Sphere({(i % 2 ? -1 : 1) * (halfW + 4.2f), 0.15f, z + 2.0f}, 0.45f, 2, 5);
    }
}

void BuildFlatQuad(MeshBuilder& b, const Vector3& color, float y) {
    // The quad is 1 by 1 and centred, so its size comes from the transform it is drawn with. The
    // height is part of the mesh: the forbidden area is built at 0.035 and the placement area at
    // 0.03, so neither shares a plane with the other.
    b.SetColor(color);
    b.Quad({-0.5f, y, 0.5f}, {0.5f, y, 0.5f}, {0.5f, y, -0.5f}, {-0.5f, y, -0.5f});
}

// The arrow points along +Z with the origin in the middle of its shaft. The head continues from
// the shaft's end at 0.4 to 0.56, and two thin crossed slabs form the feathers.
void BuildArrow(MeshBuilder& b) {
    b.SetColor(kWood);
    b.Box({0, 0, 0}, {0.035f, 0.035f, 0.8f});
    b.SetColor(kDarkMetal);
    b.Push(Translate({0, 0, 0.4f}) * RotateX(90));
    b.Cylinder({0, 0, 0}, 0.06f, 0.0f, 0.16f, 4, false);
    b.Pop();
    b.SetColor(kWhite, 1);
    b.Box({0, 0, -0.33f}, {0.16f, 0.01f, 0.14f});
    b.Box({0, 0, -0.33f}, {0.01f, 0.16f, 0.14f});
}

void BuildMagicBolt(MeshBuilder& b) {
    b.SetColor({0.7f, 0.95f, 1.0f});
    b.Sphere({0, 0, 0}, 0.16f, 3, 6);
    b.SetColor({0.45f, 0.7f, 1.0f}, 0.4f);
    // The turn sends the cone's height to -Z, so the tail runs from 0.1 to 0.6 behind the centre
    // and tapers away from the direction of flight.
    b.Push(RotateX(-90));
    b.Cylinder({0, 0.1f, 0}, 0.13f, 0.0f, 0.5f, 6, false);  // tail towards -Z
    b.Pop();
}


// ---- battlefield themes ------------------------------------------------------------
// Each castle battle has its own ground, road, surround, castle and gatehouse,
// so that one look at the field says which it is: snow and ice, a summer
// meadow, or dust and ruins.

// Stone colours of a castle or gatehouse; roofs, banners and flags keep the faction colour.
struct Masonry {
    Vector3 stone, dark, trim;
    bool snow = false;   // snow caps on every top, icicles under the walls
    bool ruined = false;  // broken battlements, a fallen tower top, rubble
};

const Masonry kIceMasonry{{0.8f, 0.89f, 0.97f}, {0.56f, 0.7f, 0.84f}, {0.93f, 0.97f, 1.0f}, true, false};
const Masonry kRuinMasonry{{0.56f, 0.53f, 0.5f}, {0.36f, 0.34f, 0.33f}, {0.66f, 0.6f, 0.5f}, false, true};

const Vector3 kSnow{0.88f, 0.91f, 0.96f};
const Vector3 kSnowShade{0.76f, 0.83f, 0.92f};
const Vector3 kIce{0.5f, 0.74f, 0.92f};
const Vector3 kIceLight{0.82f, 0.94f, 1.0f};
const Vector3 kPine{0.13f, 0.32f, 0.27f};
const Vector3 kDust{0.8f, 0.68f, 0.5f};
const Vector3 kDustDark{0.7f, 0.58f, 0.42f};
const Vector3 kCobble{0.5f, 0.48f, 0.46f};
const Vector3 kCobbleLight{0.6f, 0.58f, 0.55f};

// A snow cap over a box top: a slightly wider white slab.
void SnowCap(MeshBuilder& b, const Vector3& top, const Vector3& size) {
    // The point passed as top is the middle of the surface to cover, and the slab lies from there
    // to 0.12 above it. Only x and z of size are read. The colour is left at snow, so callers must
    // set their own again before drawing on.
    b.SetColor(kSnow);
    b.Box(top + Vector3(0, 0.06f, 0), {size.x + 0.08f, 0.12f, size.z + 0.08f});
}

void ThemedBattlements(MeshBuilder& b, const Masonry& m, const Vector3& from, const Vector3& to, int count, float y) {
    for (int i = 0; i < count; ++i) {
        // The place of a merlon depends on i and count, not on how many were drawn, so skipping
        // leaves true gaps. Of seven, numbers 1 and 4 are missing in a ruin.
        if (m.ruined && (i % 3 == 1)) continue;  // gaps where merlons fell
        const float t = (i + 0.5f) / count;
        const Vector3 at = glm::mix(from, to, t) + Vector3(0, y, 0);
        // Set inside the loop because SnowCap changes the colour after each merlon.
        b.SetColor(m.dark);
        b.Box(at, {0.3f, 0.3f, 0.3f});
        if (m.snow) SnowCap(b, at + Vector3(0, 0.15f, 0), {0.3f, 0, 0.3f});
    }
}

// The proportions are those of Tower, with the stone colours taken from the masonry and snow and
// icicles added. Flag poles can therefore keep the positions they have on the plain castle.
void ThemedTower(MeshBuilder& b, const Masonry& m, const Vector3& at, float radius, float height, bool roof) {
    b.SetColor(m.stone);
    b.Cylinder(at, radius, radius * 0.92f, height, 8);
    b.SetColor(m.dark);
    b.Cylinder(at + Vector3(0, height, 0), radius * 1.12f, radius * 1.12f, 0.28f, 8);
    b.SetColor(kShadowBlack);
    b.Box(at + Vector3(0, height * 0.62f, radius * 0.95f), {0.16f, 0.36f, 0.08f});
    if (m.snow) {
        b.SetColor(kSnow);
        b.Cylinder(at + Vector3(0, height + 0.28f, 0), radius * 1.16f, radius * 1.1f, 0.1f, 8);
        b.SetColor(kIceLight);
        for (int i = 0; i < 6; ++i) {  // icicles under the tower's rim
            // Steps of 60 degrees place the six icicles round the rim, shifted by 0.3 radians.
            // They start at the rim's underside, hang down because of the half turn, and alternate
            // between 0.35 and 0.45 in length.
            const float a = i * kPi / 3 + 0.3f;
            b.Push(Translate(at + Vector3(std::cos(a) * radius * 1.1f, height, std::sin(a) * radius * 1.1f)) * RotateX(180));
            b.Cylinder({0, 0, 0}, 0.06f, 0.0f, 0.35f + 0.1f * (i % 2), 4, false);
            b.Pop();
        }
    }
    if (roof) {
        b.SetColor(kWhite, 1);
        b.Cylinder(at + Vector3(0, height + 0.28f, 0), radius * 1.25f, 0.0f, m.snow ? 1.6f : 1.3f, 8, false);
        if (m.snow) {
            b.SetColor(kSnow);
            // The snowy roof is 1.6 high, so 1.1 up its radius has shrunk to about 0.39 of the
            // tower's. The cap starts there at 0.42 and ends at the same peak, which keeps it just
            // outside the roof.
            b.Cylinder(at + Vector3(0, height + 0.28f + 1.1f, 0), radius * 0.42f, 0.0f, 0.5f, 8, false);
        }
    }
}

// A castle in the given masonry, the same footprint as the plain one.
void BuildThemedCastle(MeshBuilder& b, const Masonry& m) {
    b.SetColor(m.stone);
    // Keep, hall, gate and towers repeat the numbers of BuildCastle. The flags and the space the
    // castle takes depend on them, so a change to one castle belongs in both.
    b.Box({0, 1.35f, -0.6f}, {4.2f, 2.7f, 2.8f});
    b.SetColor(m.dark);
    b.Box({0, 0.15f, -0.6f}, {4.4f, 0.3f, 3.0f});
    if (m.ruined) {
        // Courses of darker stone and cracks across the front wall.
        b.SetColor(m.dark);
        // The courses stand 0.03 in front of the wall at z = 0.8, so they show as thin raised
        // lines.
        for (float y : {0.9f, 1.8f}) b.Box({0, y, 0.81f}, {4.2f, 0.08f, 0.04f});
        b.SetColor(kShadowBlack);
        Beam(b, {-1.7f, 2.6f, 0.83f}, {-1.2f, 1.5f, 0.83f}, 0.06f, 0.02f);
        Beam(b, {1.1f, 0.4f, 0.83f}, {1.6f, 1.3f, 0.83f}, 0.06f, 0.02f);
    }
    if (m.snow) {
        SnowCap(b, {0, 2.7f, -0.6f}, {4.2f, 0, 2.8f});
        b.SetColor(kSnowShade);  // drifts against the foot of the wall
        b.Box({0, 0.25f, 0.95f}, {4.6f, 0.5f, 0.4f});
        b.SetColor(kIceLight);
        for (int i = 0; i < 9; ++i) {
            // Nine icicles hang from x = -1.9 to 1.94 under the front lip of the snow cap, which
            // ends at z = 0.84. The term (i * 7) % 3 goes 0, 1, 2 and repeats, giving lengths of
            // 0.3, 0.48 and 0.66.
            b.Push(Translate({-1.9f + i * 0.48f, 2.66f, 0.82f}) * RotateX(180));
            b.Cylinder({0, 0, 0}, 0.07f, 0.0f, 0.3f + 0.18f * ((i * 7) % 3), 4, false);
            b.Pop();
        }
    }
    ThemedBattlements(b, m, {-2.0f, 2.7f, 0.65f}, {2.0f, 2.7f, 0.65f}, 7, 0.15f);
    ThemedBattlements(b, m, {-2.0f, 2.7f, -1.85f}, {2.0f, 2.7f, -1.85f}, 7, 0.15f);
    // The battlements leave their own colour or snow behind, so the stone colour is set again for
    // the hall.
    b.SetColor(m.stone);
    b.Box({0, 3.1f, -0.9f}, {1.8f, 0.8f, 1.6f});
    b.SetColor(kWhite, 1);
    b.Push(Translate({0, 3.5f, -0.9f}) * RotateY(45));
    b.Cylinder({0, 0, 0}, 1.3f, 0.0f, m.snow ? 1.3f : 1.0f, 4, false);
    b.Pop();
    if (m.snow) {
        b.SetColor(kSnow);
        b.Push(Translate({0, 3.5f + 0.75f, -0.9f}) * RotateY(45));
        b.Cylinder({0, 0, 0}, 0.55f, 0.0f, 0.55f, 4, false);
        b.Pop();
    }
    // A snowy castle gets a gate of ice, the others one of dark wood.
    b.SetColor(m.snow ? kIce : kDarkWood);
    b.Box({0, 0.85f, 0.81f}, {1.2f, 1.5f, 0.06f});
    b.SetColor(m.dark);
    b.Box({0, 1.68f, 0.82f}, {1.5f, 0.2f, 0.1f});
    b.SetColor(kShadowBlack);
    for (float x : {-1.3f, 1.3f}) b.Box({x, 1.9f, 0.81f}, {0.2f, 0.4f, 0.04f});
    b.SetColor(kWhite, 1);
    b.Box({0, 2.2f, 0.83f}, {0.7f, 0.6f, 0.04f});
    b.SetColor(m.trim);
    b.Box({0, 2.2f, 0.855f}, {0.2f, 0.2f, 0.02f});
    for (float x : {-2.3f, 2.3f}) {
        // A ruin's east front tower stands broken off, without its roof.
        const bool broken = m.ruined && x > 0;
        ThemedTower(b, m, {x, 0, 0.8f}, 0.75f, broken ? 2.3f : 3.4f, !broken);
        ThemedTower(b, m, {x, 0, -1.9f}, 0.7f, 3.0f, true);
        if (broken) {
            b.SetColor(m.dark);  // its fallen stones at the foot
            b.Sphere({x + 1.0f, 0.2f, 1.5f}, 0.32f, 2, 5);
            b.Sphere({x + 0.5f, 0.15f, 1.9f}, 0.24f, 2, 5);
            b.SetColor(m.stone);
            b.Box({x + 1.3f, 0.18f, 1.0f}, {0.5f, 0.36f, 0.4f});
        }
    }
    b.SetColor(kDarkWood);
    b.Cylinder({-2.3f, 4.9f, 0.8f}, 0.04f, 0.04f, 0.9f, 4);
    if (!m.ruined) b.Cylinder({2.3f, 4.9f, 0.8f}, 0.04f, 0.04f, 0.9f, 4);
}

// The plain castle dressed for summer: banners hanging down its front wall.
void BuildMeadowBanners(MeshBuilder& b) {
    // Meant to be drawn into the same mesh as BuildCastle. The banners sit at z = 0.84, in front
    // of the wall's windows, and cover them, as they span x from 1.0 to 1.5 on either side and y
    // from 1.35 to 2.55.
    for (float x : {-1.25f, 1.25f}) {
        b.SetColor(kWhite, 1);
        b.Box({x, 1.95f, 0.84f}, {0.5f, 1.2f, 0.03f});
        b.SetColor(kGold);
        b.Box({x, 2.58f, 0.85f}, {0.62f, 0.08f, 0.05f});
        b.Box({x, 1.95f, 0.86f}, {0.16f, 0.16f, 0.02f});
        b.Push(Translate({x, 1.35f, 0.84f}) * RotateX(180));
        b.Cylinder({0, 0, 0}, 0.25f, 0.0f, 0.22f, 4, false);  // swallow-tail point
        b.Pop();
    }
}

void BuildThemedGate(MeshBuilder& b, const Masonry& m) {
    for (float x : {-1.5f, 1.5f}) {
        // As on the castle, it is the +X side of a ruin that is broken, here cut down from 2.8 to
        // 1.9.
        const bool broken = m.ruined && x > 0;
        b.SetColor(m.stone);
        b.Cylinder({x, 0, 0}, 0.5f, 0.46f, broken ? 1.9f : 2.8f, 8);
        // The snow and the ice spire are placed at the full height of 2.8, which is right only
        // because a snowy masonry is never also ruined. The spire stands in for the
        // faction-coloured roof, so the lintel's banner carries that colour on this gate.
        if (m.snow) {
            b.SetColor(kSnow);
            b.Cylinder({x, 2.8f, 0}, 0.56f, 0.52f, 0.12f, 8);
            b.SetColor(kIceLight);
            b.Cylinder({x, 2.92f, 0}, 0.4f, 0.0f, 1.1f, 6, false);  // ice spire
        } else if (!broken) {
            b.SetColor(kWhite, 1);
            b.Cylinder({x, 2.8f, 0}, 0.6f, 0.0f, 0.9f, 8, false);
        } else {
            b.SetColor(m.dark);
            b.Sphere({x + 0.8f, 0.2f, 0.5f}, 0.3f, 2, 5);
            b.Sphere({x + 0.4f, 0.15f, -0.6f}, 0.22f, 2, 5);
        }
    }
    b.SetColor(m.dark);
    if (m.ruined) {
        // The lintel fell: half of it lies across the way.
        b.Box({-0.6f, 2.45f, 0}, {1.4f, 0.5f, 0.7f});
        b.Push(Translate({0.7f, 0.25f, 0.3f}) * RotateY(25));
        b.Box({0, 0, 0}, {1.2f, 0.45f, 0.6f});
        b.Pop();
    } else {
        b.Box({0, 2.45f, 0}, {2.6f, 0.5f, 0.7f});
        ThemedBattlements(b, m, {-1.2f, 2.7f, 0}, {1.2f, 2.7f, 0}, 4, 0.15f);
        if (m.snow) SnowCap(b, {0, 2.7f, 0}, {2.6f, 0, 0.7f});
        b.SetColor(kWhite, 1);
        b.Box({0, 2.45f, 0.36f}, {0.6f, 0.4f, 0.03f});
    }
}

// A cluster of ice crystals on a snow mound, 2 × 2 like the plain obstacle.
void BuildIceRock(MeshBuilder& b) {
    b.SetColor(kSnowShade);
    b.Sphere({0, 0.05f, 0}, 0.95f, 3, 8);
    const struct { float x, z, r, h, tilt; } spikes[] = {
        {0, 0, 0.42f, 2.0f, 0}, {0.55f, 0.2f, 0.3f, 1.3f, 18}, {-0.5f, 0.3f, 0.32f, 1.5f, -16},
        {0.1f, -0.55f, 0.26f, 1.1f, 22}, {-0.3f, -0.4f, 0.22f, 0.9f, -25}};
    for (const auto& s : spikes) {
        // Only the central spike, with a radius of 0.42, passes the limit and gets the deeper
        // blue.
        b.SetColor(s.r > 0.35f ? kIce : kIceLight);
        // One tilt value leans a spike about Z and by half as much about X, so the small ones
        // don't lie in a common plane. They start at y = 0.2, sunk into the mound, which is why
        // they need no bottom face.
        b.Push(Translate({s.x, 0.2f, s.z}) * RotateZ(s.tilt) * RotateX(s.tilt * 0.5f));
        b.Cylinder({0, 0, 0}, s.r, 0.0f, s.h, 5, false);
        b.Pop();
    }
}

// Open water in the ice, 1 × 1, scaled by its transform: dark water ringed by a rim of broken ice.
void BuildIceHole(MeshBuilder& b) {
    b.SetColor({0.1f, 0.24f, 0.36f});
    b.Disc({0, 0.02f, 0}, 0.42f, 14);
    b.SetColor(kIceLight);
    for (int i = 0; i < 14; ++i) {
        const float a = i * 2 * kPi / 14;
        // A positive turn about Y carries +X towards -Z, so the angle is negated to make each
        // block's X axis point away from the centre. Blocks are 0.2 long at intervals of about
        // 0.2, so the ring closes.
        b.Push(Translate({std::cos(a) * 0.45f, 0.03f, std::sin(a) * 0.45f}) * RotateY(-glm::degrees(a)));
        // The widths cycle through 0.08, 0.12 and 0.16. Even the narrowest reaches in to 0.41 and
        // covers the edge of the water, which ends at 0.42.
        b.Box({0, 0, 0}, {0.08f + 0.04f * (i % 3), 0.06f, 0.2f});
        b.Pop();
    }
}

// A ruined wall piece, 4 × 2.5 × 1 like its collider, with a broken top.
void BuildRuinWall(MeshBuilder& b) {
    b.SetColor(kRuinMasonry.stone);
    b.Box({0, 0.7f, 0}, {4.0f, 1.4f, 1.0f});
    // The top is broken into steps: the long base ends at 1.4, this block at 2.0, the corner piece
    // at 2.45 and the low one on the right at 1.7. The moss further down is laid on this block's
    // top.
    b.Box({-1.2f, 1.7f, 0}, {1.6f, 0.6f, 1.0f});
    b.Box({-1.7f, 2.2f, 0}, {0.6f, 0.5f, 1.0f});
    b.Box({1.3f, 1.55f, 0}, {1.0f, 0.3f, 1.0f});
    b.SetColor(kRuinMasonry.dark);
    // The two courses are 0.04 longer and deeper than the wall, so they stand out by 0.02 on each
    // face and are visible from both sides.
    for (float y : {0.45f, 1.05f}) b.Box({0, y, 0}, {4.04f, 0.06f, 1.04f});
    b.Sphere({2.3f, 0.2f, 0.6f}, 0.3f, 2, 5);
    b.Sphere({-0.3f, 0.15f, -0.7f}, 0.22f, 2, 5);
    b.SetColor({0.36f, 0.45f, 0.24f});  // a little moss
    b.Box({-1.2f, 2.02f, 0}, {1.2f, 0.06f, 0.8f});
}

// A broken column, 1 × 3 × 1 like its collider.
void BuildRuinColumn(MeshBuilder& b) {
    b.SetColor(kRuinMasonry.dark);
    b.Box({0, 0.15f, 0}, {1.0f, 0.3f, 1.0f});
    b.SetColor(kRuinMasonry.stone);
    b.Cylinder({0, 0.3f, 0}, 0.38f, 0.35f, 2.1f, 8);
    // The last drum starts where the shaft ends, at 2.4 with the same radius of 0.35, and leans by
    // 12 degrees as if it had slipped.
    b.Push(Translate({0, 2.4f, 0}) * RotateZ(12));
    b.Cylinder({0, 0, 0}, 0.35f, 0.3f, 0.5f, 8);
    b.Pop();
}

// A hay bale, 1.6 across, for the meadow.
void BuildHayBale(MeshBuilder& b) {
    b.SetColor({0.86f, 0.74f, 0.38f});
    // The quarter turn lays the cylinder along +X, and the shift of -0.5 centres its length of
    // 1.0. Its axis is as high as its radius, 0.55, so the bale rests on the ground.
    b.Push(Translate({-0.5f, 0.55f, 0}) * RotateZ(-90));
    b.Cylinder({0, 0, 0}, 0.55f, 0.55f, 1.0f, 10);
    b.Pop();
    b.SetColor({0.7f, 0.56f, 0.26f});
    for (float x : {-0.25f, 0.25f}) {
        // Each band is 0.06 wide and grows from its start, so half of that is taken off to centre
        // it on x. Its radius is 0.02 larger than the bale's to keep it visible.
        b.Push(Translate({x - 0.03f, 0.55f, 0}) * RotateZ(-90));
        b.Cylinder({0, 0, 0}, 0.57f, 0.57f, 0.06f, 10, false);
        b.Pop();
    }
}

void SnowPine(MeshBuilder& b, const Vector3& at, float s) {
    b.SetColor(kDarkWood);
    b.Cylinder(at, 0.14f * s, 0.1f * s, 0.7f * s, 5);
    for (int i = 0; i < 3; ++i) {
        // The three tiers start at 0.5, 1.15 and 1.8 times the scale, with radii of 0.95, 0.7 and
        // 0.45. Each is 1.0 high, so they overlap and the tree is 2.8 tall at scale 1.
        const float y = (0.5f + i * 0.65f) * s, r = (0.95f - i * 0.25f) * s;
        b.SetColor(kPine);
        b.Cylinder(at + Vector3(0, y, 0), r, 0.0f, 1.0f * s, 7, false);
        b.SetColor(kSnow);
        // The snow covers the upper 0.45 of a tier and ends at the same tip. There the green cone
        // has 0.45 of its radius left and the snow starts with 0.5, so it lies just outside.
        b.Cylinder(at + Vector3(0, y + 0.55f * s, 0), r * 0.5f, 0.0f, 0.45f * s, 7, false);
    }
}

void RoundTree(MeshBuilder& b, const Vector3& at, float s) {
    b.SetColor(kDarkWood);
    // The trunk goes up to 1.1 while the crown begins at 0.75, so its top is hidden in the leaves.
    b.Cylinder(at, 0.16f * s, 0.13f * s, 1.1f * s, 5);
    b.SetColor(kLeaf);
    b.Sphere(at + Vector3(0, 1.6f, 0) * s, 0.85f * s, 3, 7);
    b.SetColor({0.3f, 0.58f, 0.25f});
    b.Sphere(at + Vector3(0.35f, 2.0f, 0.2f) * s, 0.55f * s, 3, 6);
}

void DeadTree(MeshBuilder& b, const Vector3& at, float s) {
    b.SetColor({0.35f, 0.27f, 0.2f});
    Beam(b, at, at + Vector3(0.1f, 1.8f, 0) * s, 0.16f * s, 0.16f * s);
    // Both branches start on the line of the leaning trunk, at 1.1 and 1.4 of the height, so they
    // appear to grow out of it.
    Beam(b, at + Vector3(0.05f, 1.1f, 0) * s, at + Vector3(0.7f, 1.8f, 0.2f) * s, 0.09f * s, 0.09f * s);
    Beam(b, at + Vector3(0.08f, 1.4f, 0) * s, at + Vector3(-0.6f, 2.1f, -0.1f) * s, 0.08f * s, 0.08f * s);
}

// The ground of a field: its outer frame, its surface (laid by `surface` in
// the field's rectangle) and its road.
void FieldFrame(MeshBuilder& b, const Vector3& frame) {
    // Only the outer frame is laid here, as four quads that leave the field's rectangle open. The
    // callers lay surface and road themselves at a height of 0 or more, above the frame's -0.03.
    const float halfW = 11.0f, halfL = 23.0f;
    b.SetColor(frame);
    b.Quad({-40, -0.03f, 60}, {-halfW, -0.03f, 60}, {-halfW, -0.03f, -60}, {-40, -0.03f, -60});
    b.Quad({halfW, -0.03f, 60}, {40, -0.03f, 60}, {40, -0.03f, -60}, {halfW, -0.03f, -60});
    b.Quad({-halfW, -0.03f, 60}, {halfW, -0.03f, 60}, {halfW, -0.03f, halfL}, {-halfW, -0.03f, halfL});
    b.Quad({-halfW, -0.03f, -halfL}, {halfW, -0.03f, -halfL}, {halfW, -0.03f, -60}, {-halfW, -0.03f, -60});
}

// A flat patch (x0..x1, z0..z1) at height y.
void Patch(MeshBuilder& b, float x0, float x1, float z0, float z1, float y) {
    // Expects x0 < x1 and z0 < z1. With one pair reversed the corners would run the other way
    // round and the patch would face down.
    b.Quad({x0, y, z1}, {x1, y, z1}, {x1, y, z0}, {x0, y, z0});
}

// Snowfield: wind-blown drifts in two whites, a frozen river across the
// middle with cracks in its ice, and a trodden track of packed snow.
void BuildIceField(MeshBuilder& b) {
    const float halfW = 11.0f, halfL = 23.0f;
    // Snow in the shade beyond the walls: darker, so the light texts over it still read.
    FieldFrame(b, {0.46f, 0.56f, 0.7f});
    for (int row = 0; row < 23; ++row) {
        const float z0 = -halfL + 2.0f * row;
        for (int col = 0; col < 4; ++col) {
            const float x0 = -halfW + 5.5f * col;
            // The formula is zero modulo 4 exactly when col equals row modulo 4, so each row has
            // one shaded patch and it moves one column further from row to row, like drifts lying
            // aslant.
            b.SetColor((row * 3 + col * 5) % 4 == 0 ? kSnowShade : kSnow);
            Patch(b, x0, x0 + 5.5f, z0, z0 + 2.0f, 0);
        }
    }
    // The frozen river, wider at the banks, and its cracks.
    b.SetColor(kIce);
    // The flat layers of this field are stacked by small steps: river 0.006, its middle band
    // 0.008, banks 0.014, track 0.016 and ruts 0.02. A new layer needs a height of its own between
    // those it should cover and those that should cover it.
    Patch(b, -halfW, halfW, -2.2f, 2.2f, 0.006f);
    b.SetColor({0.5f, 0.74f, 0.9f});
    Patch(b, -halfW, halfW, -0.5f, 0.5f, 0.008f);
    b.SetColor(kIceLight);
    const float cracks[][4] = {{-9, -1.6f, -6, 0.8f}, {-6, 0.8f, -4.5f, -0.4f}, {-2, 1.7f, 1, -1.2f},
                               {3, -1.8f, 5.5f, 0.6f}, {5.5f, 0.6f, 9, 1.4f}, {7, -1.0f, 10, -1.9f}};
    for (const auto& c : cracks) {
        const Vector3 from{c[0], 0.012f, c[1]}, to{c[2], 0.012f, c[3]};
        const Vector3 side = glm::normalize(glm::cross(to - from, kUp)) * 0.06f;
        b.Quad(from - side, to - side, to + side, from + side);
    }
    // Banks of snow heaped along the river.
    b.SetColor(kSnow);
    for (float z : {-2.35f, 2.35f}) Patch(b, -halfW, halfW, z - 0.2f, z + 0.2f, 0.014f);
    // The packed-snow track between the castles, rutted.
    b.SetColor({0.74f, 0.8f, 0.88f});
    // The track is laid in two halves that stop at 2.6 on either side, just outside the snow banks
    // ending at 2.55, so the river stays open.
    Patch(b, -1.3f, 1.3f, -halfL, -2.6f, 0.016f);
    Patch(b, -1.3f, 1.3f, 2.6f, halfL, 0.016f);
    b.SetColor({0.62f, 0.69f, 0.8f});
    for (float x : {-0.6f, 0.6f}) {
        Patch(b, x - 0.12f, x + 0.12f, -halfL, -2.6f, 0.02f);
        Patch(b, x - 0.12f, x + 0.12f, 2.6f, halfL, 0.02f);
    }
}

// Ice walls along both sides, snowed-in pines and snow mounds beyond.
void BuildIceSurround(MeshBuilder& b) {
    const float halfW = 11.0f, halfL = 23.0f;
    for (float x : {-halfW - 0.35f, halfW + 0.35f}) {
        for (int i = 0; i < 15; ++i) {
            // Blocks are 2.9 long at intervals of 3, which leaves narrow gaps. Their heights
            // repeat as 0.7, 1.2 and 0.95, and each block is centred at half its height so that it
            // stands on the ground.
            const float z = -halfL + 1.55f + 3.0f * i;
            const float h = 0.7f + 0.25f * ((i * 5) % 3);
            b.SetColor(i % 2 ? kIce : Vector3{0.7f, 0.87f, 0.98f});
            b.Box({x, h * 0.5f, z}, {0.7f, h, 2.9f});
            SnowCap(b, {x, h, z}, {0.7f, 0, 2.9f});
        }
    }
    for (int i = 0; i < 12; ++i) {
        const float z = -halfL + 2.0f + i * 4.0f;
        const float jitter = std::sin(i * 2.3f) * 0.8f;
        SnowPine(b, {-halfW - 2.2f - std::abs(jitter), 0, z + jitter}, 1.1f + 0.25f * std::cos(i * 1.7f));
        SnowPine(b, {halfW + 2.2f + std::abs(jitter), 0, z - jitter}, 1.1f + 0.25f * std::sin(i * 1.3f));
        b.SetColor(kSnow);
        b.Sphere({(i % 2 ? -1 : 1) * (halfW + 4.4f), 0.0f, z + 2.0f}, 0.9f, 3, 7);
        b.SetColor(kIceLight);
        // The ice shard stands on the opposite side from this step's snow mound. The sign of the
        // angle changes with the side, so the shards lean towards the field on both.
        b.Push(Translate({(i % 2 ? 1 : -1) * (halfW + 1.1f), 0, z + 1.0f}) * RotateZ(i % 2 ? 12.0f : -12.0f));
        b.Cylinder({0, 0, 0}, 0.25f, 0.0f, 1.1f, 5, false);
        b.Pop();
    }
}

// Summer meadow: mown stripes strewn with flowers, a dirt road with grass verges.
void BuildMeadowField(MeshBuilder& b) {
    const float halfW = 11.0f, halfL = 23.0f;
    FieldFrame(b, {0.34f, 0.6f, 0.26f});
    for (int i = 0; i < 23; ++i) {
        const float z0 = -halfL + 2.0f * i;
        b.SetColor(i % 2 ? Vector3{0.45f, 0.75f, 0.3f} : Vector3{0.52f, 0.8f, 0.34f});
        Patch(b, -halfW, halfW, z0, z0 + 2.0f, 0);
    }
    const Vector3 flowers[] = {{1.0f, 0.95f, 0.4f}, {1.0f, 1.0f, 1.0f}, {0.95f, 0.45f, 0.6f}, {0.7f, 0.55f, 1.0f}};
    for (int i = 0; i < 220; ++i) {
        // Multiples of an uneven step, wrapped by fmod, scatter the flowers without a random
        // generator, so the field is the same each time. Number 1 lands at x = -10.6 + 7.31 =
        // -3.29 and z = -22.5 + 4.67 = -17.83. The margins keep flowers off the field's edge.
        const float x = -halfW + 0.4f + std::fmod(i * 7.31f, 2 * halfW - 0.8f);
        const float z = -halfL + 0.5f + std::fmod(i * 3.77f + (i % 5) * 0.9f, 2 * halfL - 1.0f);
        // The road is 1.6 to each side and a flower 0.09, so the limit of 2.0 leaves a strip of
        // plain grass between them.
        if (std::abs(x) < 2.0f) continue;  // not on the road
        b.SetColor(flowers[i % 4]);
        Patch(b, x - 0.09f, x + 0.09f, z - 0.09f, z + 0.09f, 0.01f);
    }
    b.SetColor({0.62f, 0.52f, 0.34f});
    // The verge is laid first and wider, then the road 0.002 above it, so 0.25 of the darker
    // colour shows along each side.
    Patch(b, -1.6f, 1.6f, -halfL, halfL, 0.012f);
    b.SetColor(kDirt);
    Patch(b, -1.35f, 1.35f, -halfL, halfL, 0.014f);
}

// Wooden fences, round leafy trees and hay bales beyond them.
void BuildMeadowSurround(MeshBuilder& b) {
    const float halfW = 11.0f, halfL = 23.0f;
    for (float x : {-halfW - 0.3f, halfW + 0.3f}) {
        b.SetColor(kWood);
        for (float y : {0.35f, 0.75f}) b.Box({x, y, 0}, {0.1f, 0.12f, 2 * halfL});
        b.SetColor(kDarkWood);
        // The count includes 23, because 23 sections of 2 need 24 posts to close both ends of the
        // fence.
        for (int i = 0; i <= 23; ++i) b.Box({x, 0.5f, -halfL + 2.0f * i}, {0.18f, 1.0f, 0.18f});
    }
    for (int i = 0; i < 12; ++i) {
        const float z = -halfL + 2.0f + i * 4.0f;
        const float jitter = std::sin(i * 2.3f) * 0.8f;
        RoundTree(b, {-halfW - 2.3f - std::abs(jitter), 0, z + jitter}, 1.0f + 0.2f * std::cos(i * 1.7f));
        RoundTree(b, {halfW + 2.3f + std::abs(jitter), 0, z - jitter}, 1.0f + 0.2f * std::sin(i * 1.3f));
        // Bales appear at i = 1, 4, 7 and 10. Those numbers are odd and even in turn, so the bales
        // alternate between the two sides.
        if (i % 3 == 1) {
            // BuildHayBale pushes its own transforms inside this one, so the bale is turned and
            // placed as a whole.
            b.Push(Translate({(i % 2 ? -1 : 1) * (halfW + 4.6f), 0, z + 2.0f}) * RotateY(i * 35.0f));
            BuildHayBale(b);
            b.Pop();
        }
    }
}

// Spring meadow, the first match's: wide, soft stripes of young grass with
// daisies and buttercups, a pale sand path between the castles and one across
// the middle to the two gatehouses, so the field's few paths show at a glance.
const Vector3 kSpringGrass{0.44f, 0.7f, 0.34f};
const Vector3 kSpringGrassLight{0.49f, 0.74f, 0.38f};
const Vector3 kSand{0.84f, 0.76f, 0.56f};
const Vector3 kSandEdge{0.7f, 0.63f, 0.45f};
const Vector3 kHedge{0.28f, 0.55f, 0.3f};
const Vector3 kBlossom{0.98f, 0.74f, 0.82f};
const Vector3 kMoss{0.44f, 0.62f, 0.3f};

void BuildSpringField(MeshBuilder& b) {
    const float halfW = 11.0f, halfL = 23.0f;
    FieldFrame(b, {0.34f, 0.54f, 0.29f});
    for (int i = 0; i < 12; ++i) {
        // Twelve stripes of 4 make 48, 2 more than the field, and the shift of -1 spreads the
        // excess over both ends. The clamps below cut the first stripe to -23..-20 and the last to
        // 20..23.
        const float z0 = -halfL + 4.0f * i - 1.0f;
        b.SetColor(i % 2 ? kSpringGrass : kSpringGrassLight);
        Patch(b, -halfW, halfW, std::max(z0, -halfL), std::min(z0 + 4.0f, halfL), 0);
    }
    // White is listed twice, so it is chosen for half of the index values.
    const Vector3 flowers[] = {{1.0f, 1.0f, 0.97f}, {1.0f, 0.9f, 0.3f}, {1.0f, 1.0f, 0.97f}, {0.98f, 0.7f, 0.8f}};
    for (int i = 0; i < 140; ++i) {
        const float x = -halfW + 0.4f + std::fmod(i * 7.31f, 2 * halfW - 0.8f);
        const float z = -halfL + 0.5f + std::fmod(i * 3.77f + (i % 5) * 0.9f, 2 * halfL - 1.0f);
        // Both paths are spared here, the long one 1.5 to each side and the crossing one 1.05,
        // with some grass left beside them.
        if (std::abs(x) < 2.0f || std::abs(z) < 1.4f) continue;  // not on the paths
        b.SetColor(flowers[i % 4]);
        Patch(b, x - 0.1f, x + 0.1f, z - 0.1f, z + 0.1f, 0.01f);
    }
    // The paths, with a darker edge: along the field and across its middle to the gatehouses.
    b.SetColor(kSandEdge);
    // Both edges are laid before both sand strips, and at a lower height. At the crossing the sand
    // therefore covers the edges, and no dark line cuts through the junction.
    Patch(b, -1.5f, 1.5f, -halfL, halfL, 0.012f);
    Patch(b, -halfW, halfW, -1.05f, 1.05f, 0.012f);
    b.SetColor(kSand);
    Patch(b, -1.25f, 1.25f, -halfL, halfL, 0.014f);
    Patch(b, -halfW, halfW, -0.8f, 0.8f, 0.014f);
}

// A blossom tree: a slim trunk under two pink crowns.
void BlossomTree(MeshBuilder& b, const Vector3& at, float s) {
    // Same build as RoundTree with a slimmer trunk; the small crown sits on the other side,
    // towards -X.
    b.SetColor(kDarkWood);
    b.Cylinder(at, 0.14f * s, 0.1f * s, 1.1f * s, 5);
    b.SetColor(kBlossom);
    b.Sphere(at + Vector3(0, 1.65f, 0) * s, 0.8f * s, 3, 7);
    b.SetColor({1.0f, 0.86f, 0.9f});
    b.Sphere(at + Vector3(-0.3f, 2.05f, 0.15f) * s, 0.5f * s, 3, 6);
}

// Low rounded hedges along both sides, with gaps, and blossom trees,
// leafy trees and flower beds beyond them.
void BuildSpringSurround(MeshBuilder& b) {
    const float halfW = 11.0f, halfL = 23.0f;
    for (float x : {-halfW - 0.35f, halfW + 0.35f}) {
        for (int i = 0; i < 11; ++i) {
            // Hedges are 3.4 long at intervals of 4.2, so a gap of 0.8 stays open between
            // neighbours.
            const float z = -halfL + 2.2f + 4.2f * i;
            b.SetColor(kHedge);
            b.Box({x, 0.3f, z}, {0.7f, 0.6f, 3.4f});
            b.SetColor({0.33f, 0.62f, 0.34f});
            // The spheres are centred just above the box's top at 0.6, so about half of each shows
            // and rounds the hedge off.
            for (float dz : {-1.1f, 0.0f, 1.1f}) b.Sphere({x, 0.62f, z + dz}, 0.42f, 3, 6);
        }
    }
    const Vector3 beds[] = {{1.0f, 0.85f, 0.3f}, {0.98f, 0.6f, 0.72f}, {0.75f, 0.65f, 1.0f}};
    for (int i = 0; i < 12; ++i) {
        const float z = -halfL + 2.0f + i * 4.0f;
        const float jitter = std::sin(i * 2.3f) * 0.8f;
        const float sideA = -halfW - 2.4f - std::abs(jitter), sideB = halfW + 2.4f + std::abs(jitter);
        // Each step puts a blossom tree on one side and a leafy one on the other, then swaps them,
        // so both kinds alternate along either edge.
        if (i % 2) {
            BlossomTree(b, {sideA, 0, z + jitter}, 1.0f + 0.2f * std::cos(i * 1.7f));
            RoundTree(b, {sideB, 0, z - jitter}, 0.95f + 0.2f * std::sin(i * 1.3f));
        } else {
            RoundTree(b, {sideA, 0, z + jitter}, 0.95f + 0.2f * std::cos(i * 1.7f));
            BlossomTree(b, {sideB, 0, z - jitter}, 1.0f + 0.2f * std::sin(i * 1.3f));
        }
        // A bed of flowers beside the hedge.
        const float bx = (i % 2 ? 1 : -1) * (halfW + 1.3f);
        b.SetColor({0.45f, 0.34f, 0.22f});
        Patch(b, bx - 0.45f, bx + 0.45f, z + 0.6f, z + 2.2f, 0.005f);
        b.SetColor(beds[i % 3]);
        // Four flower heads zigzag across the bed. The last is at z + 1.99 with a radius of 0.13,
        // still inside the bed's end at z + 2.2.
        for (int k = 0; k < 4; ++k) b.Sphere({bx + (k % 2 ? 0.2f : -0.2f), 0.12f, z + 0.85f + 0.38f * k}, 0.13f, 2, 5);
    }
}

// A mossy boulder: three rounded stones, green on top.
void BuildMossyRock(MeshBuilder& b) {
    b.SetColor(kDarkStone);
    b.Sphere({-0.45f, 0.55f, 0.1f}, 0.75f, 3, 7);
    b.SetColor(kStone);
    b.Sphere({0.45f, 0.7f, -0.15f}, 0.85f, 3, 7);
    b.Sphere({0.1f, 0.35f, 0.6f}, 0.45f, 3, 6);
    b.SetColor(kMoss);
    // The moss spheres are sunk into the two larger stones and rise only 0.15 and 0.05 above their
    // tops, so just a green cap is seen. The stones themselves reach below y = 0 and look
    // embedded.
    b.Sphere({0.4f, 1.28f, -0.15f}, 0.42f, 2, 6);
    b.Sphere({-0.5f, 1.05f, 0.1f}, 0.3f, 2, 5);
}

// Dust: sand-coloured ground in uneven patches, cracked, with a cobbled road
// whose stones are missing here and there.
void BuildStoneField(MeshBuilder& b) {
    const float halfW = 11.0f, halfL = 23.0f;
    FieldFrame(b, {0.66f, 0.56f, 0.41f});
    for (int row = 0; row < 23; ++row) {
        const float z0 = -halfL + 2.0f * row;
        for (int col = 0; col < 8; ++col) {
            const float x0 = -halfW + 2.75f * col;
            // The product row * col breaks up the diagonal bands that the plain sum would give. In
            // row 0 the first three columns yield 0, 3 and 1: dark, normal and light.
            const int k = (row * 7 + col * 3 + row * col) % 5;
            b.SetColor(k == 0 ? kDustDark : k == 1 ? Vector3{0.84f, 0.73f, 0.55f} : kDust);
            Patch(b, x0, x0 + 2.75f, z0, z0 + 2.0f, 0);
        }
    }
    b.SetColor({0.58f, 0.47f, 0.34f});
    for (int i = 0; i < 26; ++i) {  // cracks in the dry ground
        const float x = -halfW + 1.0f + std::fmod(i * 5.13f, 2 * halfW - 2.0f);
        const float z = -halfL + 1.0f + std::fmod(i * 9.7f, 2 * halfL - 2.0f);
        if (std::abs(x) < 2.2f) continue;
        const float a = i * 1.3f;
        const Vector3 d{std::cos(a) * 0.8f, 0, std::sin(a) * 0.8f};
        const Vector3 side = glm::normalize(glm::cross(d, kUp)) * 0.05f;
        const Vector3 at{x, 0.008f, z};
        b.Quad(at - d - side, at + d - side, at + d + side, at - d + side);
    }
    // Cobbles in rows, two shades, some missing.
    for (int row = 0; row < 92; ++row) {
        // 92 rows of 0.5 fill the length of 46, with the first centred a quarter in from the end.
        const float z = -halfL + 0.25f + 0.5f * row;
        for (int col = 0; col < 5; ++col) {
            // Within a row no two columns give the same remainder, so at most one of the five
            // cobbles is missing and the road never breaks off. Row 0 lacks its first stone.
            if ((row * 11 + col * 7) % 13 == 0) continue;
            // Neighbouring rows are shifted by 0.15 in opposite directions, which offsets the
            // joints by half a cobble's spacing.
            const float x = -1.2f + 0.6f * col + (row % 2 ? 0.15f : -0.15f);
            b.SetColor((row + col) % 3 ? kCobble : kCobbleLight);
            Patch(b, x - 0.26f, x + 0.26f, z - 0.22f, z + 0.22f, 0.012f);
        }
    }
}

// Broken walls along both sides, fallen columns, dead trees and rubble.
void BuildStoneSurround(MeshBuilder& b) {
    const float halfW = 11.0f, halfL = 23.0f;
    for (float x : {-halfW - 0.35f, halfW + 0.35f}) {
        for (int i = 0; i < 15; ++i) {
            // This leaves out blocks 2 and 9 on the left and 3 and 10 on the right, so the
            // breaches don't face each other.
            if ((i * 5 + (x > 0 ? 2 : 0)) % 7 == 3) continue;  // breaches
            const float z = -halfL + 1.55f + 3.0f * i;
            // The heights take the values 0.5, 1.05, 1.6 and 2.15, again with an offset for the
            // right side so that the two walls differ.
            const float h = 0.5f + 0.55f * ((i * 7 + (x > 0 ? 1 : 0)) % 4);
            b.SetColor(i % 2 ? kRuinMasonry.stone : kRuinMasonry.dark);
            b.Box({x, h * 0.5f, z}, {0.7f, h, 2.8f});
        }
    }
    for (int i = 0; i < 12; ++i) {
        const float z = -halfL + 2.0f + i * 4.0f;
        const float jitter = std::sin(i * 2.3f) * 0.8f;
        const float side = i % 2 ? -1.0f : 1.0f;
        if (i % 3 == 0) {
            DeadTree(b, {side * (halfW + 2.4f + std::abs(jitter)), 0, z + jitter}, 1.2f);
        } else {
            b.SetColor(kRuinMasonry.stone);  // a fallen column
            // The order of the turns matters. RotateX acts first and swings the upright column in
            // the YZ plane; RotateZ(90) then lays that plane on the ground, so the column lies
            // flat at any angle. Swapped, the X turn would merely spin each column about its own
            // axis. The height of 0.35 equals its larger radius.
            b.Push(Translate({side * (halfW + 2.6f), 0.35f, z}) * RotateZ(90) * RotateX(i * 20.0f));
            b.Cylinder({0, -1.2f, 0}, 0.35f, 0.32f, 2.4f, 8);
            b.Pop();
        }
        b.SetColor(kRuinMasonry.dark);
        b.Sphere({-side * (halfW + 2.0f + std::abs(jitter)), 0.15f, z + 1.5f}, 0.5f, 2, 5);
        b.Sphere({-side * (halfW + 2.7f), 0.1f, z + 2.2f}, 0.3f, 2, 5);
        b.SetColor(kRuinMasonry.stone);
        // The centre stays at 0.9, so an even pillar stands on y = 0 and an odd one, 2.4 high,
        // reaches 2.1 and goes 0.3 into the ground.
        b.Box({-side * (halfW + 4.0f), 0.9f, z}, {0.8f, 1.8f + 0.6f * (i % 2), 0.8f});  // a standing pillar
    }
}

// Builds the shared parts first, then the models one by one, and derives the heights last. The
// names given here are the keys that ModelLibrary::Find compares with.
void Library::Build() {
    // Unit parts come in pairs: the full mesh and its low-detail form.
    struct Pair {
        int full, low;
    };
    // Both forms must use the same origin, since a part has a single pivot for the two of them.
    auto pair = [&](const std::function<void(MeshBuilder&)>& full, const std::function<void(MeshBuilder&)>& low) {
        const int f = AddMesh(full);
        return Pair{f, AddMesh(low)};
    };
    // Used for the fighters, whose parts have a low-detail mesh. The other models push their parts
    // directly and leave that field at its default.
    auto part = [](Model& m, Pair p, PartRole role, Vector3 pivot) { m.parts.push_back({p.full, role, pivot, p.low}); };
    const Pair leg = pair(BuildLeg, LowLeg);
    // BuildArm has a second, defaulted parameter, and defaults are lost when a function is passed
    // as an object. The lambda restores the call with one argument.
    const Pair armPlain = pair([](MeshBuilder& b) { BuildArm(b); }, LowArm);
    const Pair armSword = pair(BuildSwordArm, LowSwordArm);
    const Pair armShield = pair(BuildShieldArm, LowShieldArm);
    const Pair warriorHead = pair(BuildWarriorHead, LowHelmetHead);

    auto humanoidLegs = [&](Model& m) {
        // Left is -X and right is +X. Both legs use the same pair of meshes.
        part(m, leg, PartRole::LegLeft, {-0.14f, 0.72f, 0});
        part(m, leg, PartRole::LegRight, {0.14f, 0.72f, 0});
    };
    {
        Model& m = AddModel("warrior");
        m.style = PoseStyle::Melee;
        m.shadowRadius = 0.55f;
        humanoidLegs(m);
        part(m, pair(BuildWarriorTorso, [](MeshBuilder& b) { LowTorso(b, 0.58f); }), PartRole::Body, {0, 0.72f, 0});
        part(m, warriorHead, PartRole::Head, {0, 1.32f, 0});
        // The tunic is 0.28 to each side and the sleeve 0.08, so a shoulder at 0.37 leaves the arm
        // 0.01 clear of the body. The slimmer archer uses 0.34 for the same reason.
        part(m, armSword, PartRole::ArmRight, {0.37f, 1.26f, 0});
        part(m, armShield, PartRole::ArmLeft, {-0.37f, 1.26f, 0});
    }
    {
        Model& m = AddModel("archer");
        m.style = PoseStyle::Archer;
        m.shadowRadius = 0.5f;
        humanoidLegs(m);
        part(m, pair(BuildArcherTorso, [](MeshBuilder& b) { LowTorso(b, 0.5f); }), PartRole::Body, {0, 0.72f, 0});
        part(m, pair(BuildArcherHead, LowHoodHead), PartRole::Head, {0, 1.32f, 0});
        part(m, armPlain, PartRole::ArmRight, {0.34f, 1.26f, 0});
        part(m, pair(BuildBowArm, LowBowArm), PartRole::ArmLeft, {-0.34f, 1.26f, 0});
    }
    {
        Model& m = AddModel("mage");
        m.style = PoseStyle::Mage;
        m.shadowRadius = 0.55f;
        // The robe is Static while torso, head and arms have roles of their own, so the lower body
        // has no leg parts to pose.
        part(m, pair(BuildMageRobe, LowMageRobe), PartRole::Static, {0, 0, 0});
        part(m, pair(BuildMageTorso, LowMageTorso), PartRole::Body, {0, 0.78f, 0});
        part(m, pair(BuildMageHead, LowMageHead), PartRole::Head, {0, 1.36f, 0});
        part(m, pair(BuildStaffArm, LowStaffArm), PartRole::ArmRight, {0.32f, 1.28f, 0});
        part(m, armPlain, PartRole::ArmLeft, {-0.32f, 1.28f, 0});
    }
    {
        Model& m = AddModel("cavalry");
        m.style = PoseStyle::Rider;
        m.shadowRadius = 0.85f;
        const Pair horseLeg = pair(BuildHorseLeg, LowHorseLeg);
        part(m, pair(BuildHorse, LowHorse), PartRole::Mount, {0, 0, 0});
        part(m, horseLeg, PartRole::FrontLegLeft, {-0.17f, 0.84f, 0.5f});
        part(m, horseLeg, PartRole::FrontLegRight, {0.17f, 0.84f, 0.5f});
        part(m, horseLeg, PartRole::HindLegLeft, {-0.17f, 0.84f, -0.5f});
        part(m, horseLeg, PartRole::HindLegRight, {0.17f, 0.84f, -0.5f});
        // The rider's parts are a seated humanoid: the hip at 1.42, the head 0.56 above it and the
        // shoulders at 1.92, all moved back by 0.08. Head, sword arm and shield arm are the
        // warrior's own meshes.
        part(m, pair(BuildRiderBody, LowRider), PartRole::Body, {0, 1.42f, -0.08f});
        part(m, warriorHead, PartRole::Head, {0, 1.98f, -0.08f});
        part(m, armSword, PartRole::ArmRight, {0.35f, 1.92f, -0.08f});
        part(m, armShield, PartRole::ArmLeft, {-0.35f, 1.92f, -0.08f});
    }
    // Added once before the castles, since the cloth is shared by each model that flies a flag.
    const int flagCloth = AddMesh(BuildFlagCloth);
    {
        Model& m = AddModel("castle");
        m.parts.push_back({AddMesh(BuildCastle), PartRole::Static, {0, 0, 0}});
        // The same spot as the top of the pole in BuildCastle, at x = -2.3 and z = 0.8. The cloth
        // is a separate part so that it can move while the castle's mesh stays still.
        m.parts.push_back({flagCloth, PartRole::Flag, {-2.3f, 5.75f, 0.8f}});
        m.parts.push_back({flagCloth, PartRole::Flag, {2.3f, 5.75f, 0.8f}});
    }
    {
        Model& m = AddModel("flag");
        m.parts.push_back({AddMesh([](MeshBuilder& b) {
                               b.SetColor(kDarkWood);
                               b.Cylinder({0, 0, 0}, 0.04f, 0.04f, 1.6f, 4);
                           }),
                           PartRole::Static,
                           {0, 0, 0}});
        // The pole is 1.6 high and the cloth is tied 0.05 below its top, as on the castles.
        m.parts.push_back({flagCloth, PartRole::Flag, {0, 1.55f, 0}});
    }
    {
        Model& m = AddModel("castle_ice");
        m.parts.push_back({AddMesh([](MeshBuilder& b) { BuildThemedCastle(b, kIceMasonry); }), PartRole::Static, {0, 0, 0}});
        m.parts.push_back({flagCloth, PartRole::Flag, {-2.3f, 5.75f, 0.8f}});
        m.parts.push_back({flagCloth, PartRole::Flag, {2.3f, 5.75f, 0.8f}});
    }
    {
        Model& m = AddModel("castle_meadow");
        m.parts.push_back({AddMesh([](MeshBuilder& b) {
                               BuildCastle(b);
                               BuildMeadowBanners(b);
                           }),
                           PartRole::Static,
                           {0, 0, 0}});
        m.parts.push_back({flagCloth, PartRole::Flag, {-2.3f, 5.75f, 0.8f}});
        m.parts.push_back({flagCloth, PartRole::Flag, {2.3f, 5.75f, 0.8f}});
    }
    {
        Model& m = AddModel("castle_ruin");
        m.parts.push_back({AddMesh([](MeshBuilder& b) { BuildThemedCastle(b, kRuinMasonry); }), PartRole::Static, {0, 0, 0}});
        // Only one flag, because the tower at x = 2.3 is broken and has no pole.
        m.parts.push_back({flagCloth, PartRole::Flag, {-2.3f, 5.75f, 0.8f}});
    }
    AddModel("gate").parts.push_back({AddMesh(BuildGate), PartRole::Static, {0, 0, 0}});
    AddModel("gate_ice").parts.push_back(
        {AddMesh([](MeshBuilder& b) { BuildThemedGate(b, kIceMasonry); }), PartRole::Static, {0, 0, 0}});
    AddModel("gate_ruin").parts.push_back(
        {AddMesh([](MeshBuilder& b) { BuildThemedGate(b, kRuinMasonry); }), PartRole::Static, {0, 0, 0}});
    AddModel("ice_rock").parts.push_back({AddMesh(BuildIceRock), PartRole::Static, {0, 0, 0}});
    AddModel("ice_hole").parts.push_back({AddMesh(BuildIceHole), PartRole::Static, {0, 0, 0}});
    AddModel("ruin_wall").parts.push_back({AddMesh(BuildRuinWall), PartRole::Static, {0, 0, 0}});
    AddModel("ruin_column").parts.push_back({AddMesh(BuildRuinColumn), PartRole::Static, {0, 0, 0}});
    AddModel("hay_bale").parts.push_back({AddMesh(BuildHayBale), PartRole::Static, {0, 0, 0}});
    {
        Model& m = AddModel("field_ice");
        m.parts.push_back({AddMesh(BuildIceField), PartRole::Static, {0, 0, 0}});
        m.parts.push_back({AddMesh(BuildIceSurround), PartRole::Static, {0, 0, 0}});
    }
    {
        Model& m = AddModel("field_meadow");
        m.parts.push_back({AddMesh(BuildMeadowField), PartRole::Static, {0, 0, 0}});
        m.parts.push_back({AddMesh(BuildMeadowSurround), PartRole::Static, {0, 0, 0}});
    }
    {
        Model& m = AddModel("field_spring");
        m.parts.push_back({AddMesh(BuildSpringField), PartRole::Static, {0, 0, 0}});
        m.parts.push_back({AddMesh(BuildSpringSurround), PartRole::Static, {0, 0, 0}});
    }
    AddModel("mossy_rock").parts.push_back({AddMesh(BuildMossyRock), PartRole::Static, {0, 0, 0}});
    {
        Model& m = AddModel("field_stone");
        m.parts.push_back({AddMesh(BuildStoneField), PartRole::Static, {0, 0, 0}});
        m.parts.push_back({AddMesh(BuildStoneSurround), PartRole::Static, {0, 0, 0}});
    }
    // The left leaf is hinged on the left and therefore reaches to +X; the right one does the
    // opposite.
    AddModel("gate_door_left")
        .parts.push_back({AddMesh([](MeshBuilder& b) { BuildDoor(b, 1); }), PartRole::Static, {0, 0, 0}});
    AddModel("gate_door_right")
        .parts.push_back({AddMesh([](MeshBuilder& b) { BuildDoor(b, -1); }), PartRole::Static, {0, 0, 0}});
    AddModel("obstacle").parts.push_back({AddMesh(BuildObstacle), PartRole::Static, {0, 0, 0}});
    {
        Model& m = AddModel("field");
        m.parts.push_back({AddMesh(BuildField), PartRole::Static, {0, 0, 0}});
        m.parts.push_back({AddMesh(BuildFieldSurround), PartRole::Static, {0, 0, 0}});
    }
    AddModel("ground").parts.push_back(
        {AddMesh([](MeshBuilder& b) { BuildFlatQuad(b, kGrass, 0); }), PartRole::Static, {0, 0, 0}});
    {
        Model& m = AddModel("placement_area");
        m.parts.push_back({AddMesh([](MeshBuilder& b) {
                               BuildFlatQuad(b, {0.45f, 0.78f, 1.0f}, 0.03f);
                           }),
                           PartRole::Static,
                           {0, 0, 0}});
        // Transparent models carry their own alpha. This one is faint at 0.22, while the forbidden
        // area keeps the default value.
        m.transparent = true;
        m.baseAlpha = 0.22f;
        m.emission = 0.3f;
    }
    {
        Model& m = AddModel("forbidden_area");
        m.parts.push_back({AddMesh([](MeshBuilder& b) {
                               BuildFlatQuad(b, {1.0f, 0.18f, 0.12f}, 0.035f);
                           }),
                           PartRole::Static,
                           {0, 0, 0}});
        m.transparent = true;
        m.emission = 0.4f;
    }
    {
        Model& m = AddModel("shadow");
        m.parts.push_back({AddMesh([](MeshBuilder& b) {
                               b.SetColor(kShadowBlack);
                               // A plain disc lifted to 0.04, above the road and the field's other
                               // flat layers.
                               b.Disc({0, 0.04f, 0}, 0.5f, 16);
                           }),
                           PartRole::Static,
                           {0, 0, 0}});
        m.transparent = true;
        m.baseAlpha = 0.4f;
    }
    {
        Model& m = AddModel("arrow");
        m.parts.push_back({AddMesh(BuildArrow), PartRole::Static, {0, 0, 0}});
    }
    {
        Model& m = AddModel("magic_bolt");
        m.parts.push_back({AddMesh(BuildMagicBolt), PartRole::Static, {0, 0, 0}});
        m.emission = 0.85f;
    }
    AddModel("cube").parts.push_back({AddMesh([](MeshBuilder& b) {
                                          b.SetColor(kWhite);
                                          b.Box({0, 0, 0}, {1, 1, 1});
                                      }),
                                      PartRole::Static,
                                      {0, 0, 0}});
    AddModel("sphere").parts.push_back({AddMesh([](MeshBuilder& b) {
                                            b.SetColor(kWhite);
                                            b.Sphere({0, 0, 0}, 0.5f, 6, 10);
                                        }),
                                        PartRole::Static,
                                        {0, 0, 0}});
    AddModel("quad").parts.push_back(
        {AddMesh([](MeshBuilder& b) { BuildFlatQuad(b, kWhite, 0); }), PartRole::Static, {0, 0, 0}});
    // Stored by index only, not as a model, so Find and Kinds don't know it.
    shadowBlob = AddMesh([](MeshBuilder& b) {
        // The square around the unit disc: the shadow shader fades the disc
        // out by its distance from the centre, to nothing at its rim, so the
        // corners add nothing. Two triangles where a fan of a disc had
        // sixteen thin ones meeting in the middle: a software rasteriser pays
        // for a triangle in every block of pixels it touches (measured: a
        // battle's shadows cost about a third as much).
        b.SetColor(kShadowBlack);
        b.Quad({-1, 0.02f, 1}, {1, 0.02f, 1}, {1, 0.02f, -1}, {-1, 0.02f, -1});
    });
    // Runs after the last model is complete. The height is the highest top over its parts in their
    // rest position, taken from the full meshes: the warrior's head at 1.32 with a crest reaching
    // 0.59 gives 1.91.
    for (Model& m : models) {
        for (const ModelPart& p : m.parts)
            m.height = std::max(m.height, p.pivot.y + meshes[static_cast<size_t>(p.mesh)].boundsMax.y);
    }
}

const Library& Lib() {
    // Built on the first call and only once, even when several threads arrive together. Build must
    // not call Lib itself, as re-entering the initialisation of a static is undefined. Since the
    // object is const afterwards, pointers and references into it stay valid until the program
    // shuts down.
    static const Library lib;
    return lib;
}

}  // namespace

// Compares names in the order they were added and returns the first exact match, or null for an
// unknown kind, so callers have to check. The pointer refers into the shared library and must not
// be deleted.
const Model* ModelLibrary::Find(std::string_view kind) {
    for (const auto& m : Lib().models)
        if (m.name == kind) return &m;
    return nullptr;
}

// An index outside the list throws std::out_of_range. That includes negative ones, which the cast
// turns into very large numbers.
const MeshData& ModelLibrary::Mesh(int index) { return Lib().meshes.at(static_cast<size_t>(index)); }
int ModelLibrary::MeshCount() { return static_cast<int>(Lib().meshes.size()); }
int ModelLibrary::ShadowBlobMesh() { return Lib().shadowBlob; }

// Returns copies of the model names in the order Build added them.
std::vector<std::string> ModelLibrary::Kinds() {
    std::vector<std::string> out;
    for (const auto& m : Lib().models) out.push_back(m.name);
    return out;
}

}  // namespace Engine
