/*
 * Works out which pre-drawn picture stands for an animated unit, and where each picture lies in an
 * atlas. Kind, pose, facing, elevation band and colour each become a small number, and CellIndex
 * folds the five into one index into the layout's cells. LayOutImpostors poses each kind, measures
 * it from each facing and band, and packs the rectangles, shrinking the scale until they fit. The
 * lookup functions and the layout read the same tables, built once on first use, so an index means
 * the same picture to both.
 */
#include "engine/render/Impostors.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Engine {

namespace {

constexpr int kWalkPoses = 6;
constexpr int kAttackPoses = 6;
constexpr int kCastPoses = 3;
// A fall is over by phase 0.625 (Pose.cpp); two frames on the way down, then lying.
constexpr float kFallPhases[] = {0.2f, 0.4f, 1.0f};
constexpr int kCellGap = 2;  // transparent pixels around each picture

// A run of consecutive pose numbers that belong to one action.
struct PoseRange {
    PoseAction action;
    int first = 0, count = 0;
};

// The order of the add calls fixes the pose numbers: Idle 0, Walk 1 to 6, Attack 7 to 12, Cast 13
// to 15, Die 16 to 18. Poses() walks the same runs, so its entries line up with what PoseOf
// returns.
const std::vector<PoseRange>& Ranges() {
    static const std::vector<PoseRange> ranges = [] {
        std::vector<PoseRange> r;
        int at = 0;
        auto add = [&](PoseAction a, int n) {
            r.push_back({a, at, n});
            at += n;
        };
        add(PoseAction::Idle, 1);
        add(PoseAction::Walk, kWalkPoses);
        add(PoseAction::Attack, kAttackPoses);
        add(PoseAction::Cast, kCastPoses);
        add(PoseAction::Die, static_cast<int>(std::size(kFallPhases)));
        return r;
    }();
    return ranges;
}

// Uses floor rather than truncation so that negative phases wrap too: -0.25 gives 0.75.
float Fraction(float x) { return x - std::floor(x); }

}  // namespace

// A model's position in this list is its kind number. Models with PoseStyle::None are left out.
const std::vector<const Model*>& ImpostorCatalog::Kinds() {
    static const std::vector<const Model*> kinds = [] {
        std::vector<const Model*> k;
        for (const std::string& name : ModelLibrary::Kinds())
            if (const Model* m = ModelLibrary::Find(name); m && m->style != PoseStyle::None) k.push_back(m);
        return k;
    }();
    return kinds;
}

// Compares addresses, not contents, so a copy of a library model yields -1, as does a model
// without a pose style.
int ImpostorCatalog::KindOf(const Model* model) {
    const auto& k = Kinds();
    const auto it = std::find(k.begin(), k.end(), model);
    return it == k.end() ? -1 : static_cast<int>(it - k.begin());
}

const std::vector<ImpostorPose>& ImpostorCatalog::Poses() {
    static const std::vector<ImpostorPose> poses = [] {
        std::vector<ImpostorPose> p;
        for (const PoseRange& r : Ranges())
            for (int i = 0; i < r.count; ++i) {
                float phase = 0;
                switch (r.action) {
                    case PoseAction::Idle: break;
                    // Walk samples start at 0 and stop short of 1, because phase 1 is phase 0 of
                    // the next cycle.
                    case PoseAction::Walk: phase = static_cast<float>(i) / kWalkPoses; break;
                    case PoseAction::Die: phase = kFallPhases[i]; break;
                    // Attack and Cast are sampled mid-slice, for Cast at 1/6, 1/2 and 5/6, to
                    // match the equal slices PoseOf cuts.
                    default: phase = (static_cast<float>(i) + 0.5f) / static_cast<float>(r.count); break;
                }
                p.push_back({r.action, phase});
            }
        return p;
    }();
    return poses;
}

const std::vector<float>& ImpostorCatalog::ElevationsDeg() {
    // A battle camera sees its field from about 28° (the far castle) to 60°
    // (just in front of the near one); units steeper than about 52° stand
    // so near that they are too big for a picture anyway.
    static const std::vector<float> bands{35, 49};
    return bands;
}

int ImpostorCatalog::PoseOf(const PoseInput& input) {
    for (const PoseRange& r : Ranges()) {
        if (r.action != input.action) continue;
        switch (r.action) {
            case PoseAction::Idle:
                return r.first;
            case PoseAction::Walk:
                // Rounds to the nearest sample, and the modulo closes the cycle: phase 0.95 gives
                // 5.7, rounds to 6 and becomes sample 0.
                return r.first + static_cast<int>(std::lround(Fraction(input.phase) * kWalkPoses)) % kWalkPoses;
            case PoseAction::Die: {
                if (input.phase >= 0.5f) return r.first + r.count - 1;  // lying still
                int best = 0;
                // The last frame is left out of the search, since the lying picture is for phases
                // from 0.5 on. Phase 0.25 is 0.05 from the first frame and 0.15 from the second,
                // so it takes the first.
                for (int i = 1; i < r.count - 1; ++i)
                    if (std::abs(kFallPhases[i] - input.phase) < std::abs(kFallPhases[best] - input.phase)) best = i;
                return r.first + best;
            }
            default:
                // Cast phase 0.5 gives 1.5, hence sample 1. The min is needed because the fraction
                // of a tiny negative phase can round up to exactly 1.0, which would run into the
                // next action's poses.
                return r.first + std::min(r.count - 1, static_cast<int>(Fraction(input.phase) * static_cast<float>(r.count)));
        }
    }
    // An action without a range falls back to pose 0, Idle.
    return 0;
}

int ImpostorCatalog::FacingOf(float yawDeg) {
    const float step = 360.0f / kFacings;
    const int i = static_cast<int>(std::lround(yawDeg / step)) % kFacings;
    // The remainder keeps the sign of the yaw, so one step to the negative side gives -1, which
    // becomes the last facing.
    return i < 0 ? i + kFacings : i;
}

int ImpostorCatalog::BandOf(float elevationDeg) {
    const auto& bands = ElevationsDeg();
    int best = -1;
    // Starting from the slack makes the result -1 when no band is that close. An offset equal to
    // the slack still counts, and on a tie the later band wins.
    float bestOff = kElevationSlackDeg;
    for (size_t i = 0; i < bands.size(); ++i) {
        const float off = std::abs(bands[i] - elevationDeg);
        if (off <= bestOff) {
            best = static_cast<int>(i);
            bestOff = off;
        }
    }
    return best;
}

int ImpostorCatalog::CellsPerColor() {
    return static_cast<int>(Kinds().size() * Poses().size() * ElevationsDeg().size()) * kFacings;
}

// Band varies fastest and colour slowest, so each colour is one block of CellsPerColor() cells in
// the same order. Arguments are not range-checked; a -1 from KindOf or BandOf must be caught
// before this call.
int ImpostorCatalog::CellIndex(int kind, int pose, int facing, int band, int color) {
    const int poses = static_cast<int>(Poses().size());
    const int bands = static_cast<int>(ElevationsDeg().size());
    return (((color * static_cast<int>(Kinds().size()) + kind) * poses + pose) * kFacings + facing) * bands + band;
}

// The matrix buffer is reused, so the pointer passed to visit holds that pose only until visit
// returns.
void ForEachImpostorPose(const std::function<void(int, int, const Model&, const Matrix4*)>& visit) {
    const auto& kinds = ImpostorCatalog::Kinds();
    const auto& poses = ImpostorCatalog::Poses();
    std::vector<Matrix4> parts;
    for (size_t k = 0; k < kinds.size(); ++k) {
        parts.resize(kinds[k]->parts.size());
        for (size_t p = 0; p < poses.size(); ++p) {
            PoseInput in;
            in.action = poses[p].action;
            in.phase = poses[p].phase;
            EvaluatePose(*kinds[k], in, parts.data());
            visit(static_cast<int>(k), static_cast<int>(p), *kinds[k], parts.data());
        }
    }
}

// Rotation only, with no translation: the unit's origin stays at the view's origin, which the cell
// origins rely on.
Matrix4 ImpostorBandView(int band) {
    const float e = glm::radians(ImpostorCatalog::ElevationsDeg()[static_cast<size_t>(band)]);
    const Vector3 forward(0, -std::sin(e), std::cos(e));
    return glm::inverse(glm::toMat4(LookRotation(forward, kUp)));
}

Matrix4 ImpostorFacingRotation(int facing) {
    return glm::rotate(Matrix4(1.0f), glm::radians(360.0f * static_cast<float>(facing) / ImpostorCatalog::kFacings),
                       Vector3(0, 1, 0));
}

namespace {

// The extent of a posed unit in a band's view, world units: min x, min y, max x, max y.
Vector4 PosedExtent(const Model& model, const Matrix4* parts, const Matrix4& view) {
    // Starts inside out so that the first vertex sets all four bounds.
    Vector4 e(1e9f, 1e9f, -1e9f, -1e9f);
    for (size_t p = 0; p < model.parts.size(); ++p) {
        const Matrix4 m = view * parts[p];
        for (const MeshVertex& v : ModelLibrary::Mesh(model.parts[p].mesh).vertices) {
            const Vector4 s = m * Vector4(v.position, 1.0f);
            e.x = std::min(e.x, s.x);
            e.y = std::min(e.y, s.y);
            e.z = std::max(e.z, s.x);
            e.w = std::max(e.w, s.y);
        }
    }
    return e;
}

// Shelf packing, tallest first; false when the rows grow past maxHeight.
bool Pack(std::vector<ImpostorCell>& cells, int maxWidth, int maxHeight, int& width, int& height) {
    std::vector<size_t> order(cells.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Sorts indices, not cells, because a cell's position in the vector is its CellIndex.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cells[a].height > cells[b].height; });
    int x = 0, y = 0, row = 0;
    width = 0;
    for (size_t i : order) {
        ImpostorCell& c = cells[i];
        if (c.width > maxWidth) return false;
        // With maxWidth 100, cells of 60x30, 50x20 and 40x10 land at (0,0), (0,30) and (50,30),
        // for a size of 90 by 50.
        if (x + c.width > maxWidth) {
            y += row;
            x = 0;
            row = 0;
        }
        c.x = x;
        c.y = y;
        x += c.width;
        row = std::max(row, c.height);
        width = std::max(width, x);
    }
    height = y + row;
    return height <= maxHeight;
}

}  // namespace

ImpostorLayout LayOutImpostors(int colors, float pixelsPerUnit, int maxWidth, int maxHeight) {
    ImpostorLayout layout;
    layout.colors = colors;
    const int bands = static_cast<int>(ImpostorCatalog::ElevationsDeg().size());
    // Extents in world units once; cells in pixels at each scale tried.
    std::vector<Vector4> extents(static_cast<size_t>(ImpostorCatalog::CellsPerColor()));
    ForEachImpostorPose([&](int kind, int pose, const Model& model, const Matrix4* parts) {
        for (int b = 0; b < bands; ++b) {
            const Matrix4 view = ImpostorBandView(b);
            for (int f = 0; f < ImpostorCatalog::kFacings; ++f)
                extents[static_cast<size_t>(ImpostorCatalog::CellIndex(kind, pose, f, b, 0))] =
                    PosedExtent(model, parts, view * ImpostorFacingRotation(f));
        }
    });
    const size_t perColor = extents.size();
    // Extents stay in world units, so a retry only rescales and repacks. If nothing fits at 4
    // pixels per unit or more, the layout comes back with no cells and zero size.
    for (float ppu = pixelsPerUnit; ppu >= 4.0f; ppu *= 0.9f) {
        layout.pixelsPerUnit = ppu;
        layout.cells.assign(perColor * static_cast<size_t>(colors), {});
        for (size_t i = 0; i < layout.cells.size(); ++i) {
            // The modulo drops the colour, so the same pose has the same size in each colour.
            const Vector4& e = extents[i % perColor];
            ImpostorCell& c = layout.cells[i];
            c.width = static_cast<int>(std::ceil((e.z - e.x) * ppu)) + 2 * kCellGap;
            c.height = static_cast<int>(std::ceil((e.w - e.y) * ppu)) + 2 * kCellGap;
            // The pixel inside the cell where the unit's origin falls. An extent from -0.5 to 0.75
            // at 20 pixels per unit gives width 25 + 4 = 29 and originX 10 + 2 = 12.
            c.originX = -e.x * ppu + kCellGap;
            c.originY = -e.y * ppu + kCellGap;
        }
        if (Pack(layout.cells, maxWidth, maxHeight, layout.width, layout.height)) return layout;
    }
    layout.cells.clear();
    layout.width = layout.height = 0;
    return layout;
}

}  // namespace Engine
