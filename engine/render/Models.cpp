/*
 * Builds the game's models in code from boxes, cylinders, spheres and flat quads, and hands them
 * out by name or by mesh index. Library::Build runs the builder functions through AddMesh, which
 * stores the finished mesh and returns its index; models refer to meshes by that index, so several
 * parts can share one. Builders for moving parts put the joint at the origin, and the pivot given
 * in Build places that joint in the model, so the two have to be changed together. Lib creates the
 * one Library on first use, and the ModelLibrary functions only read from it.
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
// Also the base under faction-coloured areas: SetColor(kWhite, 1) gives it full accent weight,
// while SetColor(kWhite) leaves it plain white.
const Vector3 kWhite{0.95f, 0.95f, 0.93f};
const Vector3 kLeaf{0.22f, 0.48f, 0.22f};
const Vector3 kShadowBlack{0.0f, 0.0f, 0.0f};

// These helpers each start from the identity, so in Translate(...) * RotateX(...) the rotation
// acts first, about the part's own origin, and the move follows.
Matrix4 Translate(const Vector3& t) { return glm::translate(Matrix4(1.0f), t); }
Matrix4 RotateX(float deg) { return glm::rotate(Matrix4(1.0f), glm::radians(deg), Vector3(1, 0, 0)); }
Matrix4 RotateY(float deg) { return glm::rotate(Matrix4(1.0f), glm::radians(deg), Vector3(0, 1, 0)); }
Matrix4 RotateZ(float deg) { return glm::rotate(Matrix4(1.0f), glm::radians(deg), Vector3(0, 0, 1)); }

// A box from a to b with the given cross-section.
void Beam(MeshBuilder& b, const Vector3& from, const Vector3& to, float w, float h) {
    // The box is made with its length on local Z, then turned so that Z runs along d and moved to
    // the midpoint. The bow string, from z = 0.58 to z = -0.58, becomes a box 1.16 long centred on
    // z = 0.
    const Vector3 d = to - from;
    const float len = glm::length(d);
    // Avoids dividing by a zero length below. It returns before Push, so the builder's transform
    // stack stays balanced.
    if (len < 1e-5f) return;
    b.Push(Translate((from + to) * 0.5f) * glm::toMat4(LookRotation(d / len, kUp)));
    b.Box({0, 0, 0}, {w, h, len});
    b.Pop();
}

struct Library {
    std::vector<MeshData> meshes;
    std::vector<Model> models;
    // Index into meshes, not models: the blob belongs to no model, so Find cannot reach it. It is
    // -1 until Build sets it.
    int shadowBlob = -1;

    // Meshes are only ever appended, so a returned index stays good for the life of the library.
    // The first call returns 0, the second 1.
    int AddMesh(const std::function<void(MeshBuilder&)>& build) {
        MeshData m;
        MeshBuilder b(m);
        build(b);
        // The builder writes into m, so it has to finish before m is moved into the list.
        b.Finish();
        meshes.push_back(std::move(m));
        return static_cast<int>(meshes.size()) - 1;
    }
    // The reference points into a vector, and the next AddModel may reallocate it. Build therefore
    // finishes with one model before adding the next.
    Model& AddModel(std::string name) {
        models.emplace_back();
        models.back().name = std::move(name);
        return models.back();
    }

    Library() { Build(); }
    void Build();
};

// ---- humanoid parts ---------------------------------------------------------

// A leg hanging from its hip at the origin.
void BuildLeg(MeshBuilder& b) {
    b.SetColor(kCloth);
    // Spans y = 0 to -0.6, and the boot below runs from -0.59 to -0.73. With the hip pivot at 0.72
    // the sole lands at about -0.01, just under the ground, so no gap shows.
    b.Box({0, -0.3f, 0}, {0.2f, 0.6f, 0.22f});
    b.SetColor(kLeather);
    b.Box({0, -0.66f, 0.03f}, {0.22f, 0.14f, 0.3f});
}

// An arm hanging from its shoulder at the origin; the hand is at y = -0.52.
void BuildArm(MeshBuilder& b, float sleeveWidth = 0.16f) {
    b.SetColor(kCloth, 1);
    // The sleeve, forearm and hand overlap by 0.01 at each joint: 0 to -0.32, -0.31 to -0.49,
    // -0.48 to -0.58. Only the sleeve takes a varying width; the mage's staff arm passes 0.2.
    b.Box({0, -0.16f, 0}, {sleeveWidth, 0.32f, sleeveWidth});
    b.SetColor(kSkin);
    b.Box({0, -0.4f, 0}, {0.12f, 0.18f, 0.12f});
    b.Box({0, -0.53f, 0}, {0.14f, 0.1f, 0.14f});
}

void BuildSwordArm(MeshBuilder& b) {
    // The plain arm comes first, and the weapon is fixed to it at y = -0.54, inside the hand. It
    // has no part of its own, so it swings about the shoulder with the arm.
    BuildArm(b);
    b.SetColor(kLeather);
    b.Box({0, -0.54f, 0.06f}, {0.06f, 0.06f, 0.16f});  // grip
    b.SetColor(kGold);
    b.Box({0, -0.54f, 0.15f}, {0.24f, 0.06f, 0.05f});  // guard
    b.SetColor(kMetal);
    b.Box({0, -0.54f, 0.52f}, {0.07f, 0.03f, 0.7f});  // blade, pointing forward
    // Cylinders grow along +Y from their base, and RotateX(90) turns +Y to +Z. The point thus
    // carries on from the blade's end at 0.52 + 0.35 = 0.87 and closes at 0.97.
    b.Push(Translate({0, -0.54f, 0.87f}) * RotateX(90));
    b.Cylinder({0, 0, 0}, 0.045f, 0.0f, 0.1f, 4, false);
    b.Pop();
}

void BuildShieldArm(MeshBuilder& b) {
    BuildArm(b);
    b.SetColor(kDarkMetal);
    b.Box({-0.1f, -0.36f, 0.1f}, {0.06f, 0.66f, 0.56f});  // rim
    b.SetColor(kWhite, 1);
    // Smaller than the rim in height and length but set further out: its outer side is at x =
    // -0.145 against the rim's -0.13, so the rim shows as a border around it.
    b.Box({-0.12f, -0.36f, 0.1f}, {0.05f, 0.58f, 0.48f});  // face in faction colour
    b.SetColor(kGold);
    // RotateZ(90) turns +Y to -X, so the boss sticks out of the shield's face, away from the body.
    b.Push(Translate({-0.15f, -0.36f, 0.1f}) * RotateZ(90));
    b.Cylinder({0, 0, 0}, 0.09f, 0.04f, 0.05f, 6);
    b.Pop();
}

void BuildBowArm(MeshBuilder& b) {
    BuildArm(b);
    // The bow lies along the arm's local Z so it stands upright when the arm
    // points forward; its tips curve back toward the archer (+Y).
    b.SetColor(kDarkWood);
    const Vector3 grip{0, -0.56f, 0};
    const Vector3 upperMid{0, -0.5f, 0.32f}, upperTip{0, -0.38f, 0.58f};
    const Vector3 lowerMid{0, -0.5f, -0.32f}, lowerTip{0, -0.38f, -0.58f};
    Beam(b, grip, upperMid, 0.06f, 0.05f);
    Beam(b, upperMid, upperTip, 0.05f, 0.045f);
    Beam(b, grip, lowerMid, 0.06f, 0.05f);
    Beam(b, lowerMid, lowerTip, 0.05f, 0.045f);
    b.SetColor(kWhite);
    // The string is part of the arm's mesh, a straight line between the two tips, so moving a tip
    // moves it too, but it cannot bend on its own.
    Beam(b, upperTip, lowerTip, 0.015f, 0.015f);
}

void BuildStaffArm(MeshBuilder& b) {
    BuildArm(b, 0.2f);
    b.SetColor(kWood);
    // The base is the lower end: the staff runs from y = -1.2 to 0.35. With the shoulder pivot at
    // 1.28, its foot hangs 0.08 above the ground when the arm is at rest.
    b.Cylinder({0, -1.2f, 0.07f}, 0.035f, 0.035f, 1.55f, 5);
    b.SetColor(kGold);
    b.Cylinder({0, 0.3f, 0.07f}, 0.06f, 0.07f, 0.08f, 6);
    b.SetColor({0.55f, 0.95f, 1.0f});
    b.Sphere({0, 0.45f, 0.07f}, 0.11f, 3, 6);
}

void BuildWarriorTorso(MeshBuilder& b) {
    b.SetColor(kWhite, 1);
    // The origin is the hip and the tunic ends at y = 0.6. Build puts the body at 0.72 and the
    // head at 1.32, exactly on top; changing this height means moving the head and arm pivots as
    // well.
    b.Box({0, 0.3f, 0}, {0.56f, 0.6f, 0.34f});  // tunic
    b.SetColor(kMetal);
    b.Box({0, 0.4f, 0.16f}, {0.42f, 0.34f, 0.06f});  // breastplate
    b.Box({0.3f, 0.56f, 0}, {0.16f, 0.1f, 0.3f});    // pauldrons
    b.Box({-0.3f, 0.56f, 0}, {0.16f, 0.1f, 0.3f});
    b.SetColor(kLeather);
    b.Box({0, 0.04f, 0}, {0.58f, 0.08f, 0.36f});
    b.SetColor(kGold);
    b.Box({0, 0.04f, 0.18f}, {0.1f, 0.08f, 0.03f});
}

void BuildWarriorHead(MeshBuilder& b) {
    b.SetColor(kSkin);
    b.Box({0, 0.15f, 0}, {0.3f, 0.3f, 0.3f});
    b.SetColor(kShadowBlack);
    // The head's front is at z = 0.15, and the eyes reach 0.156. Flush with the face, the two
    // surfaces would flicker against each other.
    b.Box({0.07f, 0.17f, 0.151f}, {0.05f, 0.05f, 0.01f});
    b.Box({-0.07f, 0.17f, 0.151f}, {0.05f, 0.05f, 0.01f});
    b.SetColor(kMetal);
    b.Cylinder({0, 0.24f, 0}, 0.2f, 0.17f, 0.14f, 8);
    // Uncapped because its base sits on the cylinder below, which has the same radius of 0.17 and
    // ends at the same y = 0.38.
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
    // Everything up to Pop is in the quiver's tilted frame, which leans towards +X at the top. The
    // quiver ends at y = 0.5, and the arrow shafts start at 0.49 and 0.48, just inside its mouth.
    b.Cylinder({0, 0, 0}, 0.08f, 0.09f, 0.5f, 6);
    b.SetColor(kWood);
    b.Box({0.03f, 0.58f, 0}, {0.02f, 0.18f, 0.02f});
    b.Box({-0.03f, 0.56f, 0.02f}, {0.02f, 0.16f, 0.02f});
    b.SetColor(kWhite);
    b.Box({0.03f, 0.68f, 0}, {0.05f, 0.06f, 0.01f});
    b.Box({-0.03f, 0.66f, 0.02f}, {0.05f, 0.06f, 0.01f});
    b.Pop();
}

void BuildArcherHead(MeshBuilder& b) {
    b.SetColor(kSkin);
    b.Box({0, 0.15f, 0.01f}, {0.28f, 0.3f, 0.28f});
    b.SetColor(kShadowBlack);
    b.Box({0.06f, 0.16f, 0.151f}, {0.05f, 0.05f, 0.01f});
    b.Box({-0.06f, 0.16f, 0.151f}, {0.05f, 0.05f, 0.01f});
    b.SetColor(kWhite, 1);
    b.Box({0, 0.27f, -0.03f}, {0.34f, 0.14f, 0.32f});  // hood
    b.Box({0.16f, 0.14f, -0.04f}, {0.04f, 0.3f, 0.28f});
    b.Box({-0.16f, 0.14f, -0.04f}, {0.04f, 0.3f, 0.28f});
    b.Push(Translate({0, 0.34f, -0.06f}) * RotateX(-25));
    // The negative RotateX before it tips the point of the hood backwards, towards -Z.
    b.Cylinder({0, 0, 0}, 0.16f, 0.0f, 0.22f, 4, false);
    b.Pop();
}

void BuildMageRobe(MeshBuilder& b) {
    b.SetColor(kWhite, 1);
    // Stands on the ground and takes the place of legs. Its top at y = 0.82 has the radius of the
    // torso's base, 0.27, and the torso starts at 0.78, so the overlap hides the seam.
    b.Cylinder({0, 0.0f, 0}, 0.4f, 0.27f, 0.82f, 8);
    b.SetColor(kGold);
    // An open band just wider than the robe at the same height, so it shows as a hem without a
    // hidden cap inside.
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
    // A half turn about X points the cone down, so the beard is widest at y = 0.07 and ends at
    // -0.21.
    b.Push(Translate({0, 0.07f, 0.16f}) * RotateX(180));
    b.Cylinder({0, 0, 0}, 0.13f, 0.0f, 0.28f, 5, false);  // beard
    b.Pop();
    // Pointed hat with a wide brim, in the faction colour.
    b.SetColor(kCloth, 0.55f);
    // The accent weight of 0.55 mixes in only part of the faction colour, which sets the brim
    // apart from the crown at full weight.
    b.Cylinder({0, 0.28f, 0}, 0.36f, 0.36f, 0.03f, 10);
    b.SetColor(kWhite, 1);
    b.Push(Translate({0, 0.31f, 0}) * RotateX(-10));
    b.Cylinder({0, 0, 0}, 0.2f, 0.12f, 0.3f, 8, false);
    // Nested in the first frame, so the angles add up: the tip leans back 10 + 22 = 32 degrees. It
    // starts at y = 0.3 with radius 0.12, the height and top radius of the section below, and has
    // to follow if either changes.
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
    // Unlike the limbs, the horse is modelled with its origin on the ground. The belly is at y =
    // 0.8, and the leg pivots at 0.84 lie just inside it, so the hips stay covered as the legs
    // swing.
    b.Box({0, 1.05f, 0}, {0.5f, 0.5f, 1.3f});
    b.Box({0, 1.08f, 0.6f}, {0.46f, 0.46f, 0.2f});
    Beam(b, {0, 1.2f, 0.6f}, {0, 1.65f, 0.9f}, 0.3f, 0.34f);  // neck
    // RotateX(35) dips +Z, so the muzzle points forward and down. The ears and eyes are placed in
    // this frame and turn with the head.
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
    // Wraps the back: 0.56 wide over a body of 0.5. The gold trim and the saddle each stand out
    // about 0.005 to 0.01 beyond it so that they show.
    b.Box({0, 1.2f, -0.05f}, {0.56f, 0.36f, 0.66f});
    b.SetColor(kGold);
    b.Box({0, 1.03f, -0.05f}, {0.57f, 0.04f, 0.67f});
    b.SetColor(kLeather);
    b.Box({0, 1.34f, -0.05f}, {0.4f, 0.1f, 0.46f});
}

void BuildHorseLeg(MeshBuilder& b) {
    b.SetColor(kHorse);
    // The hoof's underside is at y = -0.81, so the pivot at 0.84 leaves it 0.03 above the ground.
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
    // The legs are part of the body mesh and have no roles of their own, so the rider stays in the
    // saddle while only the horse's legs swing.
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
    b.SetColor(kCloth);
    // Measured from the lower end up, so the base at -0.72 with a height of 0.72 puts the top back
    // at the hip pivot. Both detail levels use the same pivot, so a low mesh has to keep its joint
    // at the origin.
    b.Cylinder({0, -0.72f, 0.01f}, 0.15f, 0.14f, 0.72f, 4, false);
}

void LowArm(MeshBuilder& b) {
    b.SetColor(kCloth, 1);
    // One box from shoulder to hand, all in the faction colour; the bare skin of the full arm is
    // dropped.
    b.Box({0, -0.28f, 0}, {0.15f, 0.56f, 0.15f});
}

void LowSwordArm(MeshBuilder& b) {
    LowArm(b);
    b.SetColor(kMetal);
    b.Box({0, -0.54f, 0.45f}, {0.07f, 0.04f, 0.85f});
}

void LowShieldArm(MeshBuilder& b) {
    // No LowArm here: the shield alone stands for the whole part.
    b.SetColor(kWhite, 1);
    b.Box({-0.11f, -0.36f, 0.1f}, {0.07f, 0.62f, 0.52f});
}

void LowBowArm(MeshBuilder& b) {
    LowArm(b);
    b.SetColor(kDarkWood);
    // A straight stave without string or curve, 1.1 long against 1.16 from tip to tip in the full
    // bow.
    b.Box({0, -0.5f, 0}, {0.05f, 0.06f, 1.1f});
}

void LowStaffArm(MeshBuilder& b) {
    b.SetColor(kCloth, 1);
    b.Box({0, -0.28f, 0}, {0.19f, 0.56f, 0.19f});
    b.SetColor(kWood);
    // Boxes are placed by their centre and cylinders by their base, hence -0.42 here and -1.2 in
    // BuildStaffArm; both run from about -1.2 to 0.35.
    b.Box({0, -0.42f, 0.07f}, {0.06f, 1.55f, 0.06f});
    b.SetColor({0.55f, 0.95f, 1.0f});
    b.Box({0, 0.45f, 0.07f}, {0.18f, 0.18f, 0.18f});
}

void LowTorso(MeshBuilder& b, float width) {
    b.SetColor(kWhite, 1);
    // Runs from -0.01 to 0.61, slightly past the hip and the neck, which closes the seams with the
    // legs and head.
    b.Box({0, 0.3f, 0}, {width, 0.62f, 0.34f});
}

void LowHelmetHead(MeshBuilder& b) {
    b.SetColor(kSkin);
    b.Box({0, 0.15f, 0}, {0.3f, 0.3f, 0.3f});
    b.SetColor(kMetal);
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
    // One cone for brim and crown. It ends at y = 0.9, close to the full hat's bent tip at about
    // 0.88, so the outline keeps its height when the detail level changes.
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
    // One beam covers neck and head, reaching forward to z = 1.1.
    Beam(b, {0, 1.2f, 0.6f}, {0, 1.85f, 1.1f}, 0.28f, 0.32f);  // neck and head
}

void LowHorseLeg(MeshBuilder& b) {
    b.SetColor(kHorse);
    b.Cylinder({0, -0.8f, 0}, 0.11f, 0.11f, 0.8f, 4, false);
}

void LowRider(MeshBuilder& b) {
    // Tunic and legs astride in one faction-coloured block, over the saddle.
    b.SetColor(kWhite, 1);
    b.Box({0, 0.16f, 0}, {0.56f, 0.8f, 0.5f});
}

// ---- buildings ------------------------------------------------------------------

void Battlements(MeshBuilder& b, const Vector3& from, const Vector3& to, int count, float y) {
    for (int i = 0; i < count; ++i) {
        // Puts each block in the middle of one of count equal cells, so the row keeps half a gap
        // at both ends. With 7 blocks from x = -2 to 2 they stand about 0.57 apart, from -1.71 to
        // 1.71. A count of 0 draws nothing.
        const float t = (i + 0.5f) / count;
        // Takes the colour set by the caller. The callers pass y = 0.15, half a block, so the
        // blocks rest on the wall top instead of sinking into it.
        b.Box(glm::mix(from, to, t) + Vector3(0, y, 0), {0.3f, 0.3f, 0.3f});
    }
}

void Tower(MeshBuilder& b, const Vector3& at, float radius, float height, bool roof) {
    b.SetColor(kStone);
    // Narrows by 8 percent towards the top. The parts above are stacked from height: a ledge 0.28
    // thick, then a roof 1.3 high, so a tower of 3.4 ends at 4.98.
    b.Cylinder(at, radius, radius * 0.92f, height, 8);
    b.SetColor(kDarkStone);
    b.Cylinder(at + Vector3(0, height, 0), radius * 1.12f, radius * 1.12f, 0.28f, 8);
    b.SetColor(kShadowBlack);
    b.Box(at + Vector3(0, height * 0.62f, radius * 0.95f), {0.16f, 0.36f, 0.08f});
    if (roof) {
        b.SetColor(kWhite, 1);
        b.Cylinder(at + Vector3(0, height + 0.28f, 0), radius * 1.25f, 0.0f, 1.3f, 8, false);
    }
}

void BuildCastle(MeshBuilder& b) {
    // Keep behind the front wall.
    b.SetColor(kStone);
    // Its front face is at z = -0.6 + 1.4 = 0.8 and its back at -2.0. The gate, windows and banner
    // below sit just beyond 0.8, and the battlement rows at 0.65 and -1.85 bring their 0.3 blocks
    // flush with both faces, so moving the keep means moving them all.
    b.Box({0, 1.35f, -0.6f}, {4.2f, 2.7f, 2.8f});
    b.SetColor(kDarkStone);
    b.Box({0, 0.15f, -0.6f}, {4.4f, 0.3f, 3.0f});
    Battlements(b, {-2.0f, 2.7f, 0.65f}, {2.0f, 2.7f, 0.65f}, 7, 0.15f);
    Battlements(b, {-2.0f, 2.7f, -1.85f}, {2.0f, 2.7f, -1.85f}, 7, 0.15f);
    // Central hall with a roof in the faction colour.
    b.SetColor(kStone);
    b.Box({0, 3.1f, -0.9f}, {1.8f, 0.8f, 1.6f});
    b.SetColor(kWhite, 1);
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
    // Each layer ends a little nearer the viewer than the one behind, wall 0.8, banner 0.85,
    // emblem 0.865, so none of them share a surface.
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
    // The poles start at 4.9, inside the roof tips that end at 4.98, and rise to 5.8. Build hangs
    // the flags at y = 5.75 on the same x and z, so tower, pole and flag pivot have to move
    // together.
    for (float x : {-2.3f, 2.3f}) b.Cylinder({x, 4.9f, 0.8f}, 0.04f, 0.04f, 0.9f, 4);
}

// Flag cloth hanging from its pole at the origin, towards +X.
void BuildFlagCloth(MeshBuilder& b) {
    b.SetColor(kWhite, 1);
    // Starts at x = 0.02, inside the pole's radius of 0.04, so no gap opens between cloth and
    // pole.
    b.Box({0.32f, -0.2f, 0}, {0.6f, 0.38f, 0.04f});
    b.SetColor(kGold);
    b.Box({0.62f, -0.2f, 0}, {0.04f, 0.38f, 0.05f});
}

void BuildGate(MeshBuilder& b) {
    for (float x : {-1.5f, 1.5f}) {
        b.SetColor(kStone);
        // With centres at x = -1.5 and 1.5 and a radius of 0.5, the opening at the base is 2 units
        // wide: room for two door leaves of 1 unit each. The lintel's underside is at 2.2, above
        // the 2.1 high leaves.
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
    // 0.98 wide rather than 1, leaving 0.01 free at the hinge and at the far edge. For side = -1
    // the leaf covers x = -0.99 to -0.01.
    b.Box({side * 0.5f, 1.05f, 0}, {0.98f, 2.1f, 0.14f});
    b.SetColor(kDarkMetal);
    for (float y : {0.45f, 1.65f}) b.Box({side * 0.5f, y, 0}, {1.0f, 0.12f, 0.18f});
    b.Box({side * 0.82f, 1.05f, 0.09f}, {0.08f, 0.08f, 0.04f});
}

void BuildObstacle(MeshBuilder& b) {
    b.SetColor(kDarkStone);
    // The stones are centred lower than their radius, so they sink into the ground; this one
    // reaches y = 0.25 - 0.42 = -0.17.
    b.Sphere({-0.7f, 0.25f, 0.1f}, 0.42f, 3, 6);
    b.SetColor(kStone);
    b.Sphere({0.55f, 0.3f, -0.1f}, 0.5f, 3, 6);
    b.Sphere({0.0f, 0.2f, 0.35f}, 0.3f, 3, 5);
    b.SetColor(kWood);
    // This beam and the next mirror each other in x and cross in an X at about y = 0.52.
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
    b.SetColor(kDarkWood);
    b.Cylinder(at, 0.16f * scale, 0.12f * scale, 0.9f * scale, 5);
    b.SetColor(kLeaf);
    // The offset is scaled along with the sizes, so the tree grows from its foot and the overlaps
    // between trunk and cones hold at any scale. At scale 1 it is 2.5 high.
    b.Cylinder(at + Vector3(0, 0.7f, 0) * scale, 0.8f * scale, 0.0f, 1.4f * scale, 6);
    b.SetColor(kGrassDark);
    b.Cylinder(at + Vector3(0, 1.4f, 0) * scale, 0.6f * scale, 0.0f, 1.1f * scale, 6);
}

void BuildField(MeshBuilder& b) {
    const float halfW = 11.0f, halfL = 23.0f;
    // Wide surround so the camera never sees past the ground: a frame around
    // the field, not a sheet under it, so no pixel is filled twice.
    b.SetColor(kGrassDark);
    // The side strips run the whole 120 units, and the two end pieces fill only the width between
    // them, so the corners are not covered twice. The corners of these quads go anticlockwise seen
    // from above, which makes them face up; keep that order.
    b.Quad({-40, -0.03f, 60}, {-halfW, -0.03f, 60}, {-halfW, -0.03f, -60}, {-40, -0.03f, -60});
    b.Quad({halfW, -0.03f, 60}, {40, -0.03f, 60}, {40, -0.03f, -60}, {halfW, -0.03f, -60});
    b.Quad({-halfW, -0.03f, 60}, {halfW, -0.03f, 60}, {halfW, -0.03f, halfL}, {-halfW, -0.03f, halfL});
    b.Quad({-halfW, -0.03f, -halfL}, {halfW, -0.03f, -halfL}, {halfW, -0.03f, -60}, {-halfW, -0.03f, -60});
    // Mown stripes across the field.
    const int stripes = 23;
    for (int i = 0; i < stripes; ++i) {
        const float z0 = -halfL + 2.0f * i, z1 = z0 + 2.0f;
        b.SetColor(i % 2 ? kGrass : kGrassLight);
        b.Quad({-halfW, 0, z1}, {halfW, 0, z1}, {halfW, 0, z0}, {-halfW, 0, z0});
    }
    // A dirt road between the castles.
    b.SetColor(kDirt);
    // Raised slightly so it does not flicker against the stripes at y = 0. The other ground layers
    // follow the same idea in their meshes: shadow blob 0.02, placement area 0.03, forbidden area
    // 0.035, shadow 0.04.
    b.Quad({-1.4f, 0.012f, halfL}, {1.4f, 0.012f, halfL}, {1.4f, 0.012f, -halfL}, {-1.4f, 0.012f, -halfL});
}

// What stands on the field's ground: walls, trees and rocks.
void BuildFieldSurround(MeshBuilder& b) {
    // The same half sizes as in BuildField; change both together. The walls are 0.6 thick and
    // centred 0.3 outside, so their inner faces lie exactly on the field's edge.
    const float halfW = 11.0f, halfL = 23.0f;
    // Low stone walls along both sides.
    for (float x : {-halfW - 0.3f, halfW + 0.3f}) {
        b.SetColor(kDarkStone);
        b.Box({x, 0.25f, 0}, {0.6f, 0.5f, 2 * halfL});
        b.SetColor(kStone);
        // Cap stones 3 units apart, from z = -21.5 to 20.5. They start at y = 0.49, sunk slightly
        // into the wall top at 0.5.
        for (int i = 0; i < 15; ++i) b.Box({x, 0.58f, -halfL + 1.5f + 3.0f * i}, {0.66f, 0.18f, 0.8f});
    }
    // Trees and rocks outside the walls, placed by a fixed pattern.
    for (int i = 0; i < 12; ++i) {
        const float z = -halfL + 2.0f + i * 4.0f;
        // Depends only on i, so the layout is the same on each run. It stays within 0.8 either
        // way.
        const float jitter = std::sin(i * 2.3f) * 0.8f;
        // The jitter's absolute value is added outwards, so a trunk stands at least 2 units beyond
        // the field edge. Even the widest crown, 0.8 * 1.2 = 0.96, then starts at x = 12.04, clear
        // of the wall's outer face at 11.6.
        Tree(b, {-halfW - 2.0f - std::abs(jitter), 0, z + jitter}, 1.0f + 0.2f * std::cos(i * 1.7f));
        Tree(b, {halfW + 2.0f + std::abs(jitter), 0, z - jitter}, 1.0f + 0.2f * std::sin(i * 1.3f));
        b.SetColor(kDarkStone);
        // Rocks alternate sides: odd i goes to -X, even i to +X.
        b.Sphere({(i % 2 ? -1 : 1) * (halfW + 4.2f), 0.15f, z + 2.0f}, 0.45f, 2, 5);
    }
}

void BuildFlatQuad(MeshBuilder& b, const Vector3& color, float y) {
    // y is built into the mesh rather than left to the transform, so overlays placed at ground
    // level still lie above it.
    b.SetColor(color);
    b.Quad({-0.5f, y, 0.5f}, {0.5f, y, 0.5f}, {0.5f, y, -0.5f}, {-0.5f, y, -0.5f});
}

void BuildArrow(MeshBuilder& b) {
    b.SetColor(kWood);
    b.Box({0, 0, 0}, {0.035f, 0.035f, 0.8f});
    b.SetColor(kDarkMetal);
    // The arrow flies point first along +Z. The shaft is centred on the origin and ends at z =
    // 0.4, where the head takes over up to 0.56.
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
    // Turns +Y to -Z, so the cone's base offset of 0.1 becomes z = -0.1 and the tail runs back to
    // -0.6.
    b.Push(RotateX(-90));
    b.Cylinder({0, 0.1f, 0}, 0.13f, 0.0f, 0.5f, 6, false);  // tail towards -Z
    b.Pop();
}

void Library::Build() {
    // Unit parts come in pairs: the full mesh and its low-detail form.
    struct Pair {
        int full, low;
    };
    // Each call adds two new meshes. Parts that several models or limbs share are therefore kept
    // in a named Pair below; calling pair again would store a copy and split their instanced
    // drawing.
    auto pair = [&](const std::function<void(MeshBuilder&)>& full, const std::function<void(MeshBuilder&)>& low) {
        const int f = AddMesh(full);
        return Pair{f, AddMesh(low)};
    };
    // Filled in the field order of ModelPart: mesh, role, pivot, low-detail mesh. Reordering that
    // struct would mix up the two mesh indices without a compile error.
    auto part = [](Model& m, Pair p, PartRole role, Vector3 pivot) { m.parts.push_back({p.full, role, pivot, p.low}); };
    const Pair leg = pair(BuildLeg, LowLeg);
    // BuildArm has a second parameter with a default value, which is lost when a function is
    // passed as a pointer, so a lambda makes the call.
    const Pair armPlain = pair([](MeshBuilder& b) { BuildArm(b); }, LowArm);
    const Pair armSword = pair(BuildSwordArm, LowSwordArm);
    const Pair armShield = pair(BuildShieldArm, LowShieldArm);
    const Pair warriorHead = pair(BuildWarriorHead, LowHelmetHead);

    auto humanoidLegs = [&](Model& m) {
        // One mesh serves both legs; only the role and the sign of x differ. Parts named Left are
        // at -X and those named Right at +X.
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
        // The robe stands in for the legs, so this model has no leg parts for a walk to swing.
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
        // The rider is the foot soldier's layout lifted onto the saddle: the head sits 0.56 above
        // the hip, the height of the rider's torso, and hip, head and shoulders share z = -0.08.
        part(m, pair(BuildRiderBody, LowRider), PartRole::Body, {0, 1.42f, -0.08f});
        part(m, warriorHead, PartRole::Head, {0, 1.98f, -0.08f});
        part(m, armSword, PartRole::ArmRight, {0.35f, 1.92f, -0.08f});
        part(m, armShield, PartRole::ArmLeft, {-0.35f, 1.92f, -0.08f});
    }
    // Built once and used by three parts: two flags on the castle and one on the flag model.
    const int flagCloth = AddMesh(BuildFlagCloth);
    {
        Model& m = AddModel("castle");
        // The low-detail index is left out and stays -1, for which MeshOf falls back to the full
        // mesh.
        m.parts.push_back({AddMesh(BuildCastle), PartRole::Static, {0, 0, 0}});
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
        // Hangs 0.05 below the top of the 1.6 pole, as on the castle.
        m.parts.push_back({flagCloth, PartRole::Flag, {0, 1.55f, 0}});
    }
    AddModel("gate").parts.push_back({AddMesh(BuildGate), PartRole::Static, {0, 0, 0}});
    // The left leaf passes side = 1: hinged on the left, it reaches towards +X to meet the right
    // one, which passes -1.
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
        // baseAlpha is not set here and stays 1, so the material's alpha alone decides how
        // strongly the area shows.
        m.transparent = true;
        m.emission = 0.4f;
    }
    {
        Model& m = AddModel("shadow");
        m.parts.push_back({AddMesh([](MeshBuilder& b) {
                               b.SetColor(kShadowBlack);
                               // Radius 0.5 gives a disc 1 unit across, so a scale sets its
                               // diameter. The blob mesh below has radius 1, so there a scale sets
                               // the radius.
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
                                          // Centred on the origin, so it spans -0.5 to 0.5 and has
                                          // to be raised by half its size to stand on the ground.
                                          // The same goes for the sphere.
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
    shadowBlob = AddMesh([](MeshBuilder& b) {
        // Rings of falling darkness (alpha is carried in the accent weight
        // slot by the shadow shader path: inner 1, outer 0).
        b.SetColor(kShadowBlack);
        b.Disc({0, 0.02f, 0}, 1.0f, 16);
    });
    // Runs last because it needs all models and meshes in place. Only the full meshes count, at
    // their pivots and unposed. For the warrior the crest decides: 1.32 + 0.59 = 1.91. A raised
    // weapon can reach higher than this value.
    for (Model& m : models) {
        for (const ModelPart& p : m.parts)
            m.height = std::max(m.height, p.pivot.y + meshes[static_cast<size_t>(p.mesh)].boundsMax.y);
    }
}

const Library& Lib() {
    // Constructed on the first call, once even if several threads arrive together. Nothing reached
    // from Build may call Lib or ModelLibrary, as entering this initialisation again is undefined
    // behaviour.
    static const Library lib;
    return lib;
}

}  // namespace

const Model* ModelLibrary::Find(std::string_view kind) {
    // A linear, case-sensitive search; if two models had the same name, the first added would win.
    // The pointer stays valid until the program shuts down, since the list no longer changes once
    // built.
    for (const auto& m : Lib().models)
        if (m.name == kind) return &m;
    return nullptr;
}

// An index out of range throws std::out_of_range. That includes -1, the unset value of a mesh
// index, which the cast turns into a huge number.
const MeshData& ModelLibrary::Mesh(int index) { return Lib().meshes.at(static_cast<size_t>(index)); }
int ModelLibrary::MeshCount() { return static_cast<int>(Lib().meshes.size()); }
int ModelLibrary::ShadowBlobMesh() { return Lib().shadowBlob; }

std::vector<std::string> ModelLibrary::Kinds() {
    std::vector<std::string> out;
    // Copies the names in the order Build adds them, starting with "warrior".
    for (const auto& m : Lib().models) out.push_back(m.name);
    return out;
}

}  // namespace Engine
