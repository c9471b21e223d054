/*
 * Lays out the canvases of the current world, turns them into a list of quads to draw, and sends
 * pointer events to the objects under the pointer. A layout pass walks each root canvas depth
 * first, writes a frame state into every rectangle it visits and collects graphics in batches,
 * which are then sorted. Drawing reads the sorted batches forwards and hit tests read them
 * backwards, so the graphic drawn last gets the pointer first. Nested canvases that lay out on
 * change keep their result in a memo, which later passes reuse while its inputs stay equal. Hit
 * tests need a current layout, so pointer routing runs one first, and drawing runs another after
 * the handlers had their turn.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Sprites.h"
#include "engine/ui/Text.h"

namespace Engine {

namespace Detail {
void EnsureUITypesRegistered();
}

UISystem::UISystem() {
    Detail::EnsureUITypesRegistered();
    // The sprite atlas's texture is megabytes: made with the UI, not by the
    // first image drawn (in play, the first health bar shown).
    (void)Sprites::AtlasTexture();
    // These are starting capacities and not limits: a screen with more quads makes the vector grow
    // once, and the room is kept afterwards.
    _drawList.quads.reserve(1024);
    _hits.reserve(16);
}

UISystem::~UISystem() = default;

UISystem& UISystem::Get() { return World::Current().GetSystem<UISystem>(); }

// Unlike Get, this may be called with no current world and then gives null, so callers have to
// check the result.
UISystem* UISystem::Find() { return World::HasCurrent() ? World::Current().FindSystem<UISystem>() : nullptr; }

void UISystem::RegisterCanvas(Canvas* canvas) {
    // Registering the same canvas twice keeps one entry, so a single UnregisterCanvas is enough to
    // remove it.
    if (std::find(_canvases.begin(), _canvases.end(), canvas) == _canvases.end()) _canvases.push_back(canvas);
    _canvasesChanged = true;
}

void UISystem::UnregisterCanvas(Canvas* canvas) {
    std::erase(_canvases, canvas);
    // Frees the memo's slot, which may go to another canvas before the next layout, while entries
    // of the latest pass still point at it.
    DropMemo(*canvas);
    // _topLevel still holds the raw pointer at this point. The flag makes FindRoots rebuild that
    // list before it reads it again.
    _canvasesChanged = true;
    _stale = true;  // the latest pass may hold its memo
}

namespace {
// Room for a small panel (a health bar: three rectangles, two images), made
// when it is first laid out, often hidden at set-up: showing it allocates nothing.
template <class Memo>
void ReserveSmallPanel(Memo& m) {
    constexpr size_t kRoom = 4;
    m.rects.reserve(kRoom);
    m.entries.reserve(kRoom);
    m.live.reserve(kRoom);
    m.looks.reserve(kRoom);
    m.quads.reserve(kRoom);
}
}  // namespace

// Finds the canvas's memo or gives it one, from a freed slot if there is one. The canvas stores
// only an index, so the owner is compared too: an index whose slot now belongs to another canvas
// must not be used.
UISystem::LayoutMemo& UISystem::MemoOf(Canvas& canvas) {
    const int slot = canvas._layoutMemo;
    if (slot >= 0 && static_cast<size_t>(slot) < _memos.size() && _memos[static_cast<size_t>(slot)]->owner == &canvas)
        return *_memos[static_cast<size_t>(slot)];
    if (_freeMemos.empty()) {
        canvas._layoutMemo = static_cast<int>(_memos.size());
        // Each memo has its own allocation, so its address stays the same when _memos grows; batch
        // entries and _recording hold plain pointers to memos.
        _memos.push_back(std::make_unique<LayoutMemo>());
    } else {
        canvas._layoutMemo = _freeMemos.back();
        _freeMemos.pop_back();
    }
    LayoutMemo& m = *_memos[static_cast<size_t>(canvas._layoutMemo)];
    // Clears what a former owner left in a reused slot. The vectors come out empty and without
    // capacity, which is the case Visit looks for before reserving room.
    m = LayoutMemo{};
    m.owner = &canvas;
    return m;
}

void UISystem::DropMemo(Canvas& canvas) {
    // The index is cleared before the checks, so a second call finds -1 and cannot put the same
    // slot on the free list twice.
    const int slot = std::exchange(canvas._layoutMemo, -1);
    if (slot < 0 || static_cast<size_t>(slot) >= _memos.size() || _memos[static_cast<size_t>(slot)]->owner != &canvas) return;
    // The memo stays allocated and only loses its owner, so the other slots keep their indices.
    _memos[static_cast<size_t>(slot)]->owner = nullptr;
    _memos[static_cast<size_t>(slot)]->valid = false;
    _freeMemos.push_back(slot);
}

// Routing lays out just the canvases that can take the pointer. The draw step lays everything out
// again, because handlers run in between may have moved or shown things. Other steps do nothing
// here.
void UISystem::Run(FrameStep step) {
    if (step == FrameStep::RoutePointer) {
        Layout(LayoutScope::PointerTargets);
        RoutePointer();
    } else if (step == FrameStep::LayOutUI) {
        BuildDrawList();
    }
}

void UISystem::PrepareGlyphs(const Scene& scene) {
    std::vector<Text*> texts;
    for (const auto& root : scene.roots()) root->GetAllInChildren<Text>(texts, true);
    const Vector2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    for (const Text* t : texts) {
        // A text outside any canvas has no root and keeps one pixel per unit, like a text on a
        // world-space canvas.
        const Canvas* canvas = FindCanvasInParents(*t->gameObject());
        const Canvas* root = canvas ? canvas->rootCanvas() : nullptr;
        float ppu = 1;  // world-space canvases draw a pixel a unit
        if (root && !root->isWorldSpace()) {
            // The canvas's scale on this screen, and any scale between it and the text.
            const float below = t->transform().lossyScale().x / std::max(1e-6f, root->transform().lossyScale().x);
            // The root's own scale was divided out of below, so the result does not depend on the
            // root having been fitted to this screen yet. With a screen factor of 2 and a parent
            // scaled by 0.5 the text gets 2 * 0.5 = 1 pixel per unit.
            ppu = Canvas::ComputeScaleFactor(screen, root->referenceResolution, root->matchWidthOrHeight) * below;
        }
        // The quick form is asked for only while no draw list has been built; BuildDrawList sets
        // the flag that ends it.
        t->PrepareGlyphs(ppu, quickGlyphsBeforeFirstFrame && !_drawListBuilt);
    }
}

void UISystem::ReadFonts(const Scene& scene) {
    std::vector<Text*> texts;
    for (const auto& root : scene.roots()) root->GetAllInChildren<Text>(texts, true);
    for (const Text* t : texts) t->ReadFonts();
}

// ---- layout ------------------------------------------------------------------------------------

int UISystem::AddBatch(Canvas* canvas, bool worldSpace, int sortingOrder) {
    // _batches does not shrink between passes; _batchCount says how many are in use. Together with
    // entries.clear, which keeps capacity, this lets a steady screen run without allocating.
    // Growth can move the batches, so callers keep the returned index and not a reference.
    if (_batchCount == static_cast<int>(_batches.size())) _batches.emplace_back();
    Batch& b = _batches[static_cast<size_t>(_batchCount)];
    b.canvas = canvas;
    b.worldSpace = worldSpace;
    b.sortingOrder = sortingOrder;
    // Batches and rectangles draw their numbers from one counter, so a batch opened later in the
    // walk has the higher number.
    b.visitOrder = _visitCounter++;
    b.entries.clear();
    return _batchCount++;
}

namespace {

// Position of an object in the hierarchy: scene, then sibling index at each level.
void HierarchyKey(const SceneObject& o, std::vector<int>& key) {
    // Keys are compared element by element, so the outermost level has to come first. An object at
    // index 2 under a parent at index 0 in scene 1 collects 2, 0, 1 and is reversed to 1, 0, 2. A
    // parent's key is a prefix of its child's and therefore sorts before it.
    key.clear();
    for (const SceneObject* p = &o; p; p = p->parentObject()) key.push_back(p->transform().GetSiblingIndex());
    int sceneIndex = 1 << 20;  // the persistent set draws after the loaded scenes
    if (World::HasCurrent() && o.scene()) {
        const auto& scenes = World::Current().scenes();
        for (size_t i = 0; i < scenes.size(); ++i)
            if (scenes[i].get() == o.scene()) sceneIndex = static_cast<int>(i);
    }
    key.push_back(sceneIndex);
    std::reverse(key.begin(), key.end());
}

}  // namespace

void UISystem::FindRoots() {
    // Which canvases are top level depends only on the registered set and on parent links, so the
    // list is rebuilt when either has changed and not on every pass.
    if (_canvasesChanged || _topLevelParentChanges != SceneObject::parentChanges()) {
        _topLevel.clear();
        for (Canvas* c : _canvases)
            if (c->isTopLevel()) _topLevel.push_back(c);
        _canvasesChanged = false;
        _topLevelParentChanges = SceneObject::parentChanges();
    }
    // Whether a canvas is enabled is tested on every pass, so switching one on or off needs no
    // rebuild of _topLevel.
    _roots.clear();
    for (Canvas* c : _topLevel)
        if (c->isEnabledInScene()) _roots.push_back(c);
    // Only grows, so the inner key vectors keep their memory. Keys past _roots.size() are left
    // over from earlier passes and are not read.
    if (_rootKeys.size() < _roots.size()) _rootKeys.resize(_roots.size());
    for (size_t i = 0; i < _roots.size(); ++i) HierarchyKey(*_roots[i]->gameObject(), _rootKeys[i]);
    // Insertion sort by hierarchy key (a handful of canvases).
    for (size_t i = 1; i < _roots.size(); ++i)
        for (size_t j = i; j > 0 && _rootKeys[j] < _rootKeys[j - 1]; --j) {
            // Roots and keys are parallel arrays and have to be swapped together, or later
            // comparisons would use another canvas's key.
            std::swap(_roots[j], _roots[j - 1]);
            std::swap(_rootKeys[j], _rootKeys[j - 1]);
        }
}

void UISystem::Layout() { Layout(LayoutScope::Everything); }

void UISystem::Layout(LayoutScope scope) {
    // A new pass number outdates every frame state written before. HitEntry compares against it,
    // so rectangles that were not reached in this pass cannot be hit.
    ++_layoutPass;
    _stale = false;
    _batchCount = 0;
    _visitCounter = 0;
    const Vector2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    FindRoots();
    for (Canvas* root : _roots) {
        const bool world = root->renderMode == RenderMode::WorldSpace;
        // World canvases that take no pointer are left out of a routing pass. They get no batch,
        // so nothing later in that pass can find them.
        if (world && scope == LayoutScope::PointerTargets && !root->worldSpaceRaycasts) continue;
        // Has to come before Visit, which reads the root's transform and rectangle.
        if (!world) root->FitToScreen(screen);
        SceneObject& o = *root->gameObject();
        const SceneObject* parent = o.parentObject();
        // A screen canvas starts from the identity, so its coordinates are screen pixels whatever
        // object it hangs under. A world canvas continues from its parent's transform.
        const Matrix4 parentWorld = (world && parent) ? parent->transform().LocalToWorld() : Matrix4(1.0f);
        VisitContext ctx{};
        ctx.batch = AddBatch(root, world, root->sortingOrder);
        ctx.canvas = root;
        ctx.root = root;
        ctx.alpha = 1;
        ctx.interactable = true;
        ctx.blocksPointer = true;
        ctx.clipped = false;
        ctx.worldSpace = world;
        // Groups above the root canvas still count.
        if (parent) {
            ctx.alpha = CanvasGroup::EffectiveAlpha(*parent);
            ctx.interactable = CanvasGroup::EffectiveInteractable(*parent);
            ctx.blocksPointer = CanvasGroup::EffectiveBlocksPointer(*parent);
        }
        // The root has no parent rectangle, hence the null; Visit and the functions it calls must
        // accept that.
        Visit(o, parentWorld, nullptr, ctx);
    }

    // Sorts indices and leaves the batches in place, since ctx.batch values refer to positions in
    // _batches.
    _sorted.resize(static_cast<size_t>(_batchCount));
    for (int i = 0; i < _batchCount; ++i) _sorted[static_cast<size_t>(i)] = i;
    // Insertion sort (stable, allocation-free; a screen has a handful of batches).
    auto before = [this](int a, int b) {
        const Batch& x = _batches[static_cast<size_t>(a)];
        const Batch& y = _batches[static_cast<size_t>(b)];
        // The sorting order decides first and the visit order breaks ties: orders 0, 5, 0 in
        // visiting order give the sequence 0, 2, 1.
        if (x.sortingOrder != y.sortingOrder) return x.sortingOrder < y.sortingOrder;
        return x.visitOrder < y.visitOrder;
    };
    for (size_t i = 1; i < _sorted.size(); ++i)
        for (size_t j = i; j > 0 && before(_sorted[j], _sorted[j - 1]); --j) std::swap(_sorted[j], _sorted[j - 1]);
}

namespace {
void PrefetchObject(const SceneObject& o) {
    const char* at = reinterpret_cast<const char*>(&o);
    // Steps through the object 64 bytes at a time so each cache line of that size is asked for. A
    // prefetch is only a hint and does not change what the program does.
    for (size_t line = 0; line < sizeof(SceneObject); line += 64) __builtin_prefetch(at + line);
}

void PrefetchComponents(const SceneObject& o) {
    const auto& comps = o.components();
    if (comps.empty()) return;
    __builtin_prefetch(comps.data());
    // Four components are enough of a head start; the rest are loaded when they are read. This
    // reads the component list itself, which is why Visit asks for the object some children
    // earlier.
    for (size_t i = 0; i < comps.size() && i < 4; ++i) __builtin_prefetch(comps[i].get());
}

// The object's UIRect: the class is final, so an exact type match is
// the cast's answer without walking the class hierarchy.
UIRect* FindRect(const SceneObject& o) {
    for (const auto& c : o.components())
        if (typeid(*c) == typeid(UIRect)) return static_cast<UIRect*>(c.get());
    return nullptr;
}

// parent x translate x rotate x scale, for affine matrices (most UI objects do not rotate).
Matrix4 ComposeAffine(const Matrix4& parent, const Transform& t) {
    // Builds the columns directly instead of multiplying three matrices. The exact test for the
    // identity rotation picks the short path; a nearly unrotated object takes the general one,
    // which gives the right result for any rotation.
    const Vector3& p = t.localPosition;
    const Vector3& s = t.localScale;
    const Quaternion& q = t.localRotation;
    Matrix4 m;
    if (q.w == 1 && q.x == 0 && q.y == 0 && q.z == 0) {
        m[0] = parent[0] * s.x;
        m[1] = parent[1] * s.y;
        m[2] = parent[2] * s.z;
    } else {
        const glm::mat3 r = glm::mat3_cast(q);
        for (int i = 0; i < 3; ++i) m[i] = (parent[0] * r[i].x + parent[1] * r[i].y + parent[2] * r[i].z) * s[i];
    }
    // The position goes through the parent's axes before the parent's origin is added: a parent
    // scaled by 2 at x 100 puts a child at local x 10 at 2 * 10 + 100 = 120.
    m[3] = parent[0] * p.x + parent[1] * p.y + parent[2] * p.z + parent[3];
    return m;
}
}  // namespace

// Lays out one object and then its children. ctx is passed by value, so clip, alpha and batch
// changes made here reach the children but not the siblings. The parent is finished first because
// children are placed relative to its rectangle and matrix.
void UISystem::Visit(SceneObject& o, const Matrix4& parentWorld, const Rect* parentRect, VisitContext ctx) {
    UIRect* rtp = FindRect(o);
    // An object without a UIRect ends the branch: its children are not visited, even if they have
    // rectangles.
    if (!rtp) return;
    UIRect& rt = *rtp;
    const UIParts& k = rt.Parts();

    // A nested canvas that sorts on its own starts a batch.
    if (k.canvas && k.canvas != ctx.root && k.canvas->enabled()) {
        ctx.canvas = k.canvas;
        // Without overrideSorting the graphics stay in the enclosing batch, although their frame
        // state names the nested canvas.
        if (k.canvas->overrideSorting) ctx.batch = AddBatch(k.canvas, ctx.worldSpace, k.canvas->sortingOrder);
    }
    if (k.group && k.group->enabled()) {
        // Ignoring the parents replaces the inherited values. Otherwise alpha is multiplied, so
        // 0.5 inside 0.5 gives 0.25, and one false flag anywhere above is enough to switch
        // interaction off.
        if (k.group->ignoreParentGroups) {
            ctx.alpha = k.group->alpha;
            ctx.interactable = k.group->interactable;
            ctx.blocksPointer = k.group->blocksPointer;
        } else {
            ctx.alpha *= k.group->alpha;
            ctx.interactable = ctx.interactable && k.group->interactable;
            ctx.blocksPointer = ctx.blocksPointer && k.group->blocksPointer;
        }
    }
    // A canvas laid out on change: reuse its last layout, or record this one.
    LayoutMemo* const outerRecording = _recording;
    LayoutMemo* recording = nullptr;
    size_t batchStart = 0;
    // Just one recording runs at a time: a canvas of this kind inside another is recorded as part
    // of the outer one. The root is left out, so this applies to nested canvases.
    if (k.canvas && k.canvas->layoutOnChange && k.canvas->enabled() && k.canvas != ctx.root && !_recording) {
        if (ReuseLayout(*k.canvas, rt, parentWorld, parentRect, ctx)) return;
        recording = &MemoOf(*k.canvas);
        // Stays invalid until Remember has stored the inputs, so a half-filled memo cannot be
        // reused.
        recording->valid = false;
        recording->everyTime = false;
        recording->rects.clear();
        recording->entries.clear();
        recording->live.clear();
        recording->quadsKept = false;
        if (recording->rects.capacity() == 0) ReserveSmallPanel(*recording);
        recording->pass = _layoutPass;
        recording->firstDepth = _visitCounter;
        // Marks where this canvas's entries begin in the batch, so they can be replaced by a
        // single memo entry after the walk.
        batchStart = _batches[static_cast<size_t>(ctx.batch)].entries.size();
        _recording = recording;
    }
    if (_recording) {
        _recording->rects.emplace_back(&rt);
        // A canvas inside that sorts on its own puts its graphics in another batch: not reusable as one run.
        const bool ownBatch = k.canvas && k.canvas != _recording->owner && k.canvas->enabled() && k.canvas->overrideSorting;
        // Layout groups, fitters, safe areas and selectables do their work inside Visit, which a
        // reused layout skips. One of them anywhere below is enough to have the canvas laid out on
        // every pass.
        _recording->everyTime =
            _recording->everyTime || k.layout || k.fitter || k.safeArea || k.selectableCount > 0 || ownBatch;
    }

    if (k.safeArea && k.safeArea->enabled()) {
        const float w = float(Screen::width()), h = float(Screen::height());
        if (k.safeArea->coversWholeScreen) {
            // Fills the parent first; the offsets below then push each edge out to the screen's
            // edge. Without a usable parent rectangle it stays at the parent's size.
            rt.anchorMin = {0, 0};
            rt.anchorMax = {1, 1};
            rt.sizeOffset = {0, 0};
            rt.anchorOffset = {0, 0};
            if (parentRect && parentRect->width > 0 && parentRect->height > 0) {
                // The parent's corners on the screen give its inset from each edge, in the parent's own units.
                const Vector3 lo = AffinePoint(parentWorld, parentRect->x, parentRect->y);
                const Vector3 hi = AffinePoint(parentWorld, parentRect->xMax(), parentRect->yMax());
                // Parent units per screen pixel, with a floor on the divisor for a parent scaled
                // to nothing. A parent 400 units wide drawn from pixel 100 to 900 gives 400 / 800
                // = 0.5.
                const float sx = parentRect->width / std::max(1e-3f, std::abs(hi.x - lo.x));
                const float sy = parentRect->height / std::max(1e-3f, std::abs(hi.y - lo.y));
                const float x0 = std::min(lo.x, hi.x), y0 = std::min(lo.y, hi.y);
                const float x1 = std::max(lo.x, hi.x), y1 = std::max(lo.y, hi.y);
                // The insets are turned outwards: with that parent on a screen 1000 wide, the left
                // offset is -100 * 0.5 = -50 and the right one (1000 - 900) * 0.5 = 50.
                rt.SetOffsetMin({-x0 * sx, -y0 * sy});
                rt.SetOffsetMax({(w - x1) * sx, (h - y1) * sy});
            }
        } else {
            const ScreenRect sa = Screen::safeArea();
            // Anchors are fractions of the screen, so they match the safe area when the parent
            // covers the screen. On a screen 2000 wide, a safe area from 100 to 1900 gives anchors
            // 0.05 and 0.95.
            rt.anchorMin = {sa.x / w, sa.y / h};
            rt.anchorMax = {(sa.x + sa.width) / w, (sa.y + sa.height) / h};
            rt.sizeOffset = {0, 0};
            rt.anchorOffset = {0, 0};
        }
    }
    // Runs after the safe area and before ApplyLayout and ComputeRect, so a size it sets on rt
    // counts in this pass.
    if (k.fitter && k.fitter->enabled()) k.fitter->Fit(rt, parentRect);
    if (parentRect) rt.ApplyLayout(parentRect);
    else rt.ApplyLayout(nullptr);

    const Rect rect = rt.ComputeRect(parentRect);
    // Read after ApplyLayout, so whatever that call sets on the transform is part of the matrix.
    const Matrix4 world = ComposeAffine(parentWorld, o.transform());
    RectFrameState& fs = rt.mutableFrameState();
    fs.world = world;
    fs.rect = rect;
    const Vector3 ox(world[0]), oy(world[1]), origin(world[3]);
    // The corner order is a rule other code relies on: HitEntry takes corner 3 minus corner 0 as
    // the width edge and corner 1 minus corner 0 as the height edge.
    fs.corners[0] = origin + ox * rect.x + oy * rect.y;
    fs.corners[1] = origin + ox * rect.x + oy * rect.yMax();
    fs.corners[2] = origin + ox * rect.xMax() + oy * rect.yMax();
    fs.corners[3] = origin + ox * rect.xMax() + oy * rect.y;
    Vector2 mn(fs.corners[0]), mx(fs.corners[0]);
    for (int i = 1; i < 4; ++i) {
        mn = glm::min(mn, Vector2(fs.corners[i]));
        mx = glm::max(mx, Vector2(fs.corners[i]));
    }
    // The upright box around the four corners. For a rotated rectangle it is larger than the
    // rectangle itself, so it can rule a hit out but not confirm one.
    fs.bounds = Rect::MinMax(mn, mx);
    fs.axisAligned = fs.corners[0].x == fs.corners[1].x && fs.corners[2].x == fs.corners[3].x &&
                     fs.corners[0].y == fs.corners[3].y && fs.corners[1].y == fs.corners[2].y;
    fs.canvas = ctx.canvas;
    fs.rootCanvas = ctx.root;
    fs.alpha = ctx.alpha;
    fs.interactable = ctx.interactable;
    fs.blocksPointer = ctx.blocksPointer;
    fs.clipped = ctx.clipped;
    fs.clip = ctx.clip;
    fs.frame = _layoutPass;
    // Taken before the children are visited, so a child has a greater depth than its parent.
    fs.depth = _visitCounter++;

    if (k.mask && k.mask->enabled()) {
        // Changes ctx after fs was filled, so the mask clips its children and not its own
        // graphics. Nested masks can only shrink the area, and a rotated mask clips to its upright
        // bounds.
        ctx.clip = ctx.clipped ? ctx.clip.Intersect(fs.bounds) : fs.bounds;
        ctx.clipped = true;
    }
    for (int i = 0; i < k.selectableCount; ++i) {
        Selectable* sel = k.selectables[i];
        if (!sel->enabled()) continue;
        // The slider updates its visuals before the children are visited, so changes it makes to
        // them are laid out in this same pass.
        if (static_cast<Selectable*>(k.slider) == sel) k.slider->UpdateVisuals();
        sel->ApplyTransition(ctx.interactable, k.graphicCount > 0 ? k.graphics[0] : nullptr);
    }
    // Needs this object's final rectangle and has to come before the children's own visit, which
    // reads the values it sets on them.
    if (k.layout && k.layout->enabled()) k.layout->Arrange(rect);
    for (int i = 0; i < k.graphicCount; ++i)
        if (k.graphics[i]->enabled()) {
            // The object's graphics are added before those of its children, so children are drawn
            // over their parent.
            _batches[static_cast<size_t>(ctx.batch)].entries.push_back({k.graphics[i], &rt});
            if (_recording) {
                // The recording keeps two lists: entries can tell that an object has been
                // destroyed, live holds plain pointers for quick drawing. Depth is stored relative
                // to the canvas: 43 with a first depth of 40 becomes 3, and a reuse starting at 55
                // yields 58.
                _recording->entries.emplace_back(k.graphics[i], &rt);
                _recording->live.push_back({k.graphics[i], &rt, nullptr, fs.depth - _recording->firstDepth});
            }
        }

    const auto& children = o.children();
    for (size_t i = 0; i < children.size(); ++i) {
        // A root with hundreds of small panels waits on memory, not arithmetic:
        // fetch the objects a few children ahead, then their components.
        if (i + 8 < children.size()) PrefetchObject(*children[i + 8]);
        if (i + 4 < children.size()) PrefetchComponents(*children[i + 4]);
        SceneObject& child = *children[i];
        // An inactive child is skipped with everything below it, and its old frame state goes out
        // of date through the pass number.
        if (!child.activeFlag()) continue;
        Visit(child, world, &rect, ctx);
    }
    if (recording) {
        _recording = outerRecording;
        Remember(*recording, rt, parentWorld, parentRect, ctx);
        (void)k.canvas->TakeChanged();
        if (recording->valid) {  // drawn and hit as one run from now on, as when it is reused
            auto& entries = _batches[static_cast<size_t>(ctx.batch)].entries;
            // All graphics of a valid memo lie in this one batch, because a nested canvas with its
            // own batch makes the memo invalid. Cutting back to batchStart therefore removes
            // exactly the recorded run.
            entries.resize(batchStart);
            entries.push_back({nullptr, nullptr, recording});
        }
    }
}

void UISystem::Remember(LayoutMemo& m, UIRect& rt, const Matrix4& parentWorld, const Rect* parentRect,
                        const VisitContext& ctx) const {
    // Stores the inputs that ReuseLayout compares. A new value that influences layout has to be
    // added in both functions, or a change to it would go unnoticed and the old layout would stay.
    const Transform& t = rt.transform();
    m.parentWorld = parentWorld;
    m.hasParentRect = parentRect != nullptr;
    m.parentRect = parentRect ? *parentRect : Rect{};
    m.position = t.localPosition;
    m.rotation = t.localRotation;
    m.scale = t.localScale;
    m.anchorMin = rt.anchorMin;
    m.anchorMax = rt.anchorMax;
    m.pivot = rt.pivot;
    m.sizeOffset = rt.sizeOffset;
    m.anchorOffset = rt.anchorOffset;
    m.alpha = ctx.alpha;
    m.interactable = ctx.interactable;
    m.blocksPointer = ctx.blocksPointer;
    m.clipped = ctx.clipped;
    m.clip = ctx.clip;
    m.canvas = ctx.canvas;
    m.root = ctx.root;
    m.checkedDeaths = Object::deaths();
    // A canvas marked everyTime never becomes valid, so its next visit records it again.
    m.valid = !m.everyTime;
}

bool UISystem::ReuseLayout(Canvas& canvas, UIRect& rt, const Matrix4& parentWorld, const Rect* parentRect,
                           const VisitContext& ctx) {
    const int slot = canvas._layoutMemo;
    // Only looks the memo up. Creating one is left to MemoOf, which runs when the canvas is
    // recorded.
    if (slot < 0 || static_cast<size_t>(slot) >= _memos.size()) return false;
    LayoutMemo& m = *_memos[static_cast<size_t>(slot)];
    if (m.owner != &canvas) return false;
    const Transform& t = rt.transform();
    // TakeChanged clears the mark as it reads it. A difference found further along loses nothing
    // by that, because any mismatch invalidates the memo and has the canvas laid out in full. The
    // clip is compared only when clipping is on, as its value has no meaning otherwise.
    const bool same = m.valid && !canvas.TakeChanged() && m.parentWorld == parentWorld &&
                      m.hasParentRect == (parentRect != nullptr) && (!parentRect || m.parentRect == *parentRect) &&
                      m.position == t.localPosition && m.rotation == t.localRotation && m.scale == t.localScale &&
                      m.anchorMin == rt.anchorMin && m.anchorMax == rt.anchorMax && m.pivot == rt.pivot &&
                      m.sizeOffset == rt.sizeOffset && m.anchorOffset == rt.anchorOffset && m.alpha == ctx.alpha &&
                      m.interactable == ctx.interactable && m.blocksPointer == ctx.blocksPointer &&
                      m.clipped == ctx.clipped && (!ctx.clipped || m.clip == ctx.clip) && m.canvas == ctx.canvas &&
                      m.root == ctx.root;
    if (!same) {
        m.valid = false;
        return false;
    }
    // Anything destroyed inside since: lay it out afresh (looked at only after something died).
    if (m.checkedDeaths != Object::deaths()) {
        // A destroyed object turns its kept reference empty. The return both marks the memo
        // invalid and gives back false, so the caller records again.
        for (const auto& r : m.rects)
            if (!r) return m.valid = false;
        for (const auto& [g, r] : m.entries)
            if (!g || !r) return m.valid = false;
        // Remembers the count just checked, so the lists are not walked again until something else
        // is destroyed.
        m.checkedDeaths = Object::deaths();
    }
    // Its rectangles keep the frame state of the pass that laid them out; hits read the memo's.
    m.pass = _layoutPass;
    // The run may start at another depth than when it was recorded; hits add their stored offset
    // to this new base.
    m.firstDepth = _visitCounter;
    // Each rectangle takes one number in a full walk, so the counter moves on by as many and
    // whatever follows keeps the depth it would have had.
    _visitCounter += static_cast<int>(m.rects.size());
    // A memo entry has neither graphic nor rectangle, so every loop over entries has to test memo
    // before touching the other two.
    _batches[static_cast<size_t>(ctx.batch)].entries.push_back({nullptr, nullptr, &m});
    return true;
}

// ---- drawing ------------------------------------------------------------------------------------

namespace {

// Cuts axis-aligned quads to the clip rectangle (UVs follow); others are only flagged.
void ClipQuads(UIDrawList& list, size_t from, const Rect& clip) {
    // Compacts in place: w is where the next kept quad goes and never passes i, so dropped quads
    // are overwritten without a second list.
    size_t w = from;
    auto& quads = list.quads;
    for (size_t i = from; i < quads.size(); ++i) {
        UIQuad q = quads[i];
        q.clipped = true;
        q.clip = clip;
        const bool aligned = q.corners[0].x == q.corners[1].x && q.corners[2].x == q.corners[3].x &&
                             q.corners[0].y == q.corners[3].y && q.corners[1].y == q.corners[2].y;
        if (aligned) {
            const float x0 = q.corners[0].x, x1 = q.corners[3].x, y0 = q.corners[0].y, y1 = q.corners[1].y;
            // Quads without area are dropped, which also keeps the divisions below from dividing
            // by zero.
            if (x0 == x1 || y0 == y1) continue;
            // Clamping both edges puts them on the same value when the quad lies wholly to one
            // side of the clip, and the test below drops it.
            const float nx0 = std::clamp(x0, clip.x, clip.xMax()), nx1 = std::clamp(x1, clip.x, clip.xMax());
            const float ny0 = std::clamp(y0, clip.y, clip.yMax()), ny1 = std::clamp(y1, clip.y, clip.yMax());
            if (nx0 == nx1 || ny0 == ny1) continue;  // entirely outside
            // Fractions of the old width that remain. A quad from 0 to 100 clipped to 25 and
            // beyond gives 0.25 and 1, so a texture range from 0 to 1 becomes 0.25 to 1 and the
            // picture is cut, not squeezed.
            const float tx0 = (nx0 - x0) / (x1 - x0), tx1 = (nx1 - x0) / (x1 - x0);
            const float ty0 = (ny0 - y0) / (y1 - y0), ty1 = (ny1 - y0) / (y1 - y0);
            const float u0 = q.uv[0].x, u1 = q.uv[3].x, vb = q.uv[0].y, vt = q.uv[1].y;
            const float nu0 = u0 + (u1 - u0) * tx0, nu1 = u0 + (u1 - u0) * tx1;
            const float nvb = vb + (vt - vb) * ty0, nvt = vb + (vt - vb) * ty1;
            const float z0 = q.corners[0].z;
            q.corners[0] = {nx0, ny0, z0};
            q.corners[1] = {nx0, ny1, z0};
            q.corners[2] = {nx1, ny1, z0};
            q.corners[3] = {nx1, ny0, z0};
            q.uv[0] = {nu0, nvb};
            q.uv[1] = {nu0, nvt};
            q.uv[2] = {nu1, nvt};
            q.uv[3] = {nu1, nvb};
        } else {
            Vector2 mn(q.corners[0]), mx(q.corners[0]);
            for (int c = 1; c < 4; ++c) {
                mn = glm::min(mn, Vector2(q.corners[c]));
                mx = glm::max(mx, Vector2(q.corners[c]));
            }
            // A rotated quad is kept whole with its clip rectangle attached, unless even its
            // upright box misses the clip.
            if (!Rect::MinMax(mn, mx).Overlaps(clip)) continue;
        }
        quads[w++] = q;
    }
    quads.resize(w);
}

}  // namespace

void UISystem::Emit(const Entry& e, bool worldSpace) {
    // Checked at drawing time because a graphic in a reused run may have been switched off since
    // it was recorded.
    if (!e.graphic->isEnabledInScene()) return;
    const RectFrameState& fs = e.rect->frameState();
    const size_t before = _drawList.quads.size();
    e.graphic->Emit(_drawList, fs);
    if (!fs.clipped || _drawList.quads.size() == before) return;
    if (worldSpace) {
        // Quads of a world canvas are only flagged with the clip and keep their corners and UVs.
        for (size_t i = before; i < _drawList.quads.size(); ++i) {
            _drawList.quads[i].clipped = true;
            _drawList.quads[i].clip = fs.clip;
        }
    } else {
        ClipQuads(_drawList, before, fs.clip);
    }
}

// Draws a recorded run, copying the quads of last time if every image still looks the same.
// Otherwise it draws them again and keeps the result for the next frame.
void UISystem::EmitMemo(LayoutMemo& m, bool worldSpace) {
    auto& quads = _drawList.quads;
    if (m.quadsKept) {
        bool same = true;
        for (size_t i = 0; i < m.live.size() && same; ++i) {
            // The plain cast is valid because quadsKept is set only after every graphic in live
            // was found to be an Image, and a new recording clears it.
            const auto* image = static_cast<const Image*>(m.live[i].graphic);
            same = image->isEnabledInScene() && image->CurrentLook() == m.looks[i];
        }
        if (same) {
            quads.insert(quads.end(), m.quads.begin(), m.quads.end());
            return;
        }
    }
    const size_t from = quads.size();
    for (const Entry& e : m.live) Emit(e, worldSpace);
    m.looks.clear();
    m.quadsKept = true;
    for (const Entry& e : m.live) {
        const auto* image = dynamic_cast<const Image*>(e.graphic);
        if (!image || !image->isEnabledInScene()) {
            // One graphic that is not an Image, or is switched off, has no look to compare, so the
            // whole run is drawn afresh next time.
            m.quadsKept = false;
            break;
        }
        m.looks.push_back(image->CurrentLook());
    }
    // Copied after Emit, so the kept quads are already clipped and need no more work when they are
    // reused.
    if (m.quadsKept) m.quads.assign(quads.begin() + static_cast<std::ptrdiff_t>(from), quads.end());
}

void UISystem::PrefetchGraphics(const LayoutMemo& m) {
    // Reads the memo's own fields, so BuildDrawList asks for the memo four entries before it calls
    // this.
    __builtin_prefetch(m.live.data());
    __builtin_prefetch(m.looks.data());
    __builtin_prefetch(m.quads.data());
    for (const Entry& e : m.live) __builtin_prefetch(e.graphic);
}

void UISystem::BuildDrawList() {
    _drawListBuilt = true;
    Layout(LayoutScope::Everything);
    _drawList.Clear();
    _drawList.screenSize = Vector2(float(Screen::width()), float(Screen::height()));
    // From the lowest sorting order up, so later batches lie over earlier ones.
    for (int bi : _sorted) {
        Batch& b = _batches[static_cast<size_t>(bi)];
        UICanvasBatch out;
        out.canvas = b.canvas;
        out.worldSpace = b.worldSpace;
        out.sortingOrder = b.sortingOrder;
        out.firstQuad = _drawList.quads.size();
        const auto& entries = b.entries;
        for (size_t i = 0; i < entries.size(); ++i) {
            // As in the layout pass: fetch the reused runs ahead, then their images.
            if (i + 8 < entries.size() && entries[i + 8].memo) __builtin_prefetch(entries[i + 8].memo);
            if (i + 4 < entries.size() && entries[i + 4].memo) PrefetchGraphics(*entries[i + 4].memo);
            const Entry& e = entries[i];
            if (e.memo) EmitMemo(*e.memo, b.worldSpace);
            else Emit(e, b.worldSpace);
        }
        // Each batch is a range in the shared quad list: 120 quads before and 150 after give a
        // first quad of 120 and a count of 30. Batches that drew nothing are left out.
        out.quadCount = _drawList.quads.size() - out.firstQuad;
        if (out.quadCount > 0) _drawList.batches.push_back(out);
    }
}

// ---- raycasts ---------------------------------------------------------------------------------------

bool UISystem::HitEntry(const Entry& e, const LayoutMemo* memo, bool worldSpace, const Vector2& screen, const Ray* ray,
                         RaycastResult& out) const {
    // Finds where the pointer falls inside the rectangle as u and v from 0 to 1, then lets the
    // graphic decide. out is written only on a hit, so a miss leaves the caller's result alone.
    Graphic* g = e.graphic;
    if (!g->catchesPointer || !g->isEnabledInScene()) return false;
    const RectFrameState& fs = e.rect->frameState();
    // Rectangles in a reused run keep the pass number of their recording, so the memo's number is
    // compared for them. A mismatch means the entry was not part of the latest layout.
    if ((memo ? memo->pass : fs.frame) != _layoutPass || !fs.blocksPointer) return false;
    const Vector3& c0 = fs.corners[0];
    const Vector3 e1 = fs.corners[3] - c0, e2 = fs.corners[1] - c0;
    float u = 0, v = 0;
    Vector3 hitPoint;
    float distance = 0;
    if (!worldSpace) {
        // The cheap box test comes first; the exact test below is still needed for rotated
        // rectangles.
        if (!fs.bounds.Contains(screen)) return false;
        if (fs.clipped && !fs.clip.Contains(screen)) return false;
        const Vector2 d = screen - Vector2(c0);
        const float det = e1.x * e2.y - e1.y * e2.x;
        if (std::fabs(det) < 1e-12f) return false;
        // Solves d = u * e1 + v * e2. With e1 (200, 0), e2 (0, 50) and d (50, 25), det is 10000, u
        // is 2500 / 10000 = 0.25 and v is 5000 / 10000 = 0.5.
        u = (d.x * e2.y - d.y * e2.x) / det;
        v = (e1.x * d.y - e1.y * d.x) / det;
        hitPoint = Vector3(screen, c0.z);
    } else {
        if (!ray) return false;
        const Vector3 n = glm::cross(e1, e2);
        const float denom = glm::dot(n, ray->direction);
        // The ray runs along the plane, or the rectangle has no area; neither gives a usable
        // crossing point.
        if (std::fabs(denom) < 1e-12f) return false;
        const float t = glm::dot(n, c0 - ray->origin) / denom;
        // The plane lies behind the ray's origin.
        if (t < 0) return false;
        hitPoint = ray->GetPoint(t);
        distance = t;
        const Vector3 d = hitPoint - c0;
        // Dot products of the edges let u and v be solved in three dimensions, even if uneven
        // scaling up the hierarchy has left the edges not at right angles.
        const float a = glm::dot(e1, e1), b = glm::dot(e1, e2), c = glm::dot(e2, e2);
        const float det = a * c - b * b;
        if (std::fabs(det) < 1e-12f) return false;
        const float p = glm::dot(d, e1), q = glm::dot(d, e2);
        u = (p * c - q * b) / det;
        v = (q * a - p * b) / det;
    }
    if (u < 0 || u > 1 || v < 0 || v > 1) return false;
    const Vector2 local(fs.rect.x + u * fs.rect.width, fs.rect.y + v * fs.rect.height);
    if (!g->HitLocal(local, fs.rect)) return false;
    out.gameObject = g->gameObject();
    out.canvas = fs.canvas;
    out.worldPosition = hitPoint;
    out.distance = distance;
    out.depth = memo ? memo->firstDepth + e.depthOffset : fs.depth;
    out.isUI = true;
    return true;
}

template <class F>
bool UISystem::TopMostFirst(const Batch& b, F hit) {
    // Entries are in drawing order, so walking backwards meets the topmost graphic first, and a
    // run is walked backwards in its turn. The walk ends as soon as hit returns true.
    for (auto e = b.entries.rbegin(); e != b.entries.rend(); ++e) {
        if (!e->memo) {
            if (hit(*e, nullptr)) return true;
            continue;
        }
        const auto& inner = e->memo->live;
        for (auto i = inner.rbegin(); i != inner.rend(); ++i)
            if (hit(*i, e->memo)) return true;
    }
    return false;
}

void UISystem::RaycastAllUI(const Vector2& screen, std::vector<RaycastResult>& out) {
    out.clear();
    // Unregistering a canvas leaves entries that may no longer be used, so the layout is redone
    // before they are read.
    if (_stale) Layout(LayoutScope::PointerTargets);
    // Screen canvases are tested before world canvases, whatever their sorting orders. Within each
    // group the batches go from the highest order down.
    for (int pass = 0; pass < 2; ++pass) {
        const bool world = pass == 1;
        Ray ray;
        bool haveRay = false;
        for (auto it = _sorted.rbegin(); it != _sorted.rend(); ++it) {
            const Batch& b = _batches[static_cast<size_t>(*it)];
            if (b.worldSpace != world) continue;
            if (world) {
                if (!(b.canvas && b.canvas->rootCanvas()->worldSpaceRaycasts)) continue;
                if (!haveRay) {
                    Camera* cam = Camera::main();
                    if (!cam) break;
                    ray = cam->RayThroughScreenPoint(screen);
                    haveRay = true;
                }
            }
            (void)TopMostFirst(b, [&](const Entry& e, const LayoutMemo* memo) {
                RaycastResult r;
                if (HitEntry(e, memo, world, screen, haveRay ? &ray : nullptr, r)) {
                    r.sortingOrder = b.sortingOrder;
                    out.push_back(r);
                }
                // Returning false keeps the walk going, so every graphic under the point is
                // collected, topmost first.
                return false;
            });
        }
    }
}

// Same order of search as RaycastAllUI, but it stops at the first hit. World canvases are
// therefore chosen by sorting order and not by distance from the camera.
bool UISystem::RaycastUI(const Vector2& screen, RaycastResult& result) {
    if (_stale) Layout(LayoutScope::PointerTargets);
    for (int pass = 0; pass < 2; ++pass) {
        const bool world = pass == 1;
        Ray ray;
        bool haveRay = false;
        for (auto it = _sorted.rbegin(); it != _sorted.rend(); ++it) {
            const Batch& b = _batches[static_cast<size_t>(*it)];
            if (b.worldSpace != world) continue;
            if (world) {
                if (!(b.canvas && b.canvas->rootCanvas()->worldSpaceRaycasts)) continue;
                if (!haveRay) {  // the camera's ray, made only when a world canvas takes the pointer
                    Camera* cam = Camera::main();
                    // Without a main camera no world canvas can be hit, so the rest of this pass
                    // is given up.
                    if (!cam) break;
                    ray = cam->RayThroughScreenPoint(screen);
                    haveRay = true;
                }
            }
            if (TopMostFirst(b, [&](const Entry& e, const LayoutMemo* memo) {
                    return HitEntry(e, memo, world, screen, haveRay ? &ray : nullptr, result);
                })) {
                result.sortingOrder = b.sortingOrder;
                return true;
            }
        }
    }
    // Clears whatever the caller had in result, so a miss is not mistaken for an older hit.
    result = RaycastResult{};
    return false;
}

namespace {
bool HasAnyPointerHandler(SceneObject* o) {
    // Enter and exit handlers are not asked for, because RoutePointer sends hover events to UI
    // objects only.
    return UISystem::GetEventHandler<PointerDownHandler>(o) || UISystem::GetEventHandler<PointerUpHandler>(o) ||
           UISystem::GetEventHandler<PointerClickHandler>(o) || UISystem::GetEventHandler<DragHandler>(o) ||
           UISystem::GetEventHandler<BeginDragHandler>(o);
}
}  // namespace

bool UISystem::RaycastColliders(const Vector2& screen, RaycastResult& result) {
    result = RaycastResult{};
    Camera* cam = Camera::main();
    if (!cam) return false;
    const Ray ray = cam->RayThroughScreenPoint(screen);
    PhysicsWorld::Current().RaycastAll(ray, _hits, PhysicsLayers::kInfinity, physicsEventMask);
    if (_hits.empty()) return false;
    // The first hit stands unless a later one has a handler: with a plain wall first and a
    // clickable door second, the door is chosen.
    const RayHit* chosen = &_hits.front();
    for (const RayHit& h : _hits)
        if (h.gameObject() && HasAnyPointerHandler(h.gameObject())) {
            chosen = &h;
            break;
        }
    result.gameObject = chosen->gameObject();
    result.worldPosition = chosen->point;
    result.distance = chosen->distance;
    result.isUI = false;
    return result.gameObject != nullptr;
}

bool UISystem::Raycast(const Vector2& screen, RaycastResult& result) {
    if (RaycastUI(screen, result)) return true;
    // Colliders are tried only when the UI was missed, so a panel covers the objects behind it.
    return pointerToColliders && RaycastColliders(screen, result);
}

// ---- routing ---------------------------------------------------------------------------------------

template <class H, class F>
bool UISystem::Execute(SceneObject* target, F fn) {
    if (!target) return false;
    // A fixed array avoids allocating for each event; handlers after the sixteenth on one object
    // are not called. They are collected first because a handler may change the component list
    // while it runs.
    constexpr int kMax = 16;
    Component* found[kMax];
    int n = 0;
    for (const auto& c : target->components())
        if (n < kMax && c->isEnabledInScene() && dynamic_cast<H*>(c.get())) found[n++] = c.get();
    for (int i = 0; i < n; ++i) {
        // Repeated for every handler, since the one before may have changed or destroyed an object
        // the event data points at.
        SyncData();
        // Tested again because an earlier handler may have switched this one off.
        if (found[i]->isEnabledInScene()) fn(*dynamic_cast<H*>(found[i]));
    }
    // True means a handler was found, even if it was switched off before its turn came.
    return n > 0;
}

void UISystem::SyncData() {
    // The system keeps references and handlers read plain pointers, so this has to run after any
    // change to the four references and before a handler sees _data.
    _data.pointerPress = _press.Get();
    _data.rawPointerPress = _rawPress.Get();
    _data.pointerDrag = _drag.Get();
    _data.pointerEnter = _enter.Get();
}

void UISystem::UpdateEnterExit(SceneObject* hovered) {
    SceneObject* old = _enter.Get();
    if (old == hovered) return;
    // Common ancestor: neither side hears about it.
    SceneObject* common = nullptr;
    // Moving from one button to another inside the same panel sends exit to the first and enter to
    // the second; the panel, being their common ancestor, hears nothing.
    for (SceneObject* a = old; a && !common; a = a->parentObject())
        for (SceneObject* b = hovered; b; b = b->parentObject())
            if (a == b) {
                common = a;
                break;
            }
    for (SceneObject* a = old; a && a != common; a = a->parentObject())
        Execute<PointerExitHandler>(a, [&](PointerExitHandler& h) { h.OnPointerExit(_data); });
    // Changed between the two loops, so exit handlers still see the old object in pointerEnter and
    // enter handlers see the new one.
    _enter = Ref<SceneObject>(hovered);
    for (SceneObject* b = hovered; b && b != common; b = b->parentObject())
        Execute<PointerEnterHandler>(b, [&](PointerEnterHandler& h) { h.OnPointerEnter(_data); });
}

void UISystem::RoutePointer() {
    InputSystem& input = InputSystem::Get();
    const bool down = input.ButtonDown(0), held = input.ButtonHeld(0), up = input.ButtonUp(0);
    const Vector2 pos = input.PointerPosition();
    // The first frame has no earlier position to subtract, so its movement is zero and not a jump
    // from the origin.
    _data.delta = _havePosition ? pos - _data.position : Vector2(0);
    _data.position = pos;
    _havePosition = true;

    RaycastResult current;
    _overUI = RaycastUI(pos, current);
    // The physics ray is cast only on frames with a press or a release, as collider objects get no
    // hover events.
    if (!_overUI && pointerToColliders && (down || up)) RaycastColliders(pos, current);
    _data.pointerCurrentRaycast = current;
    UpdateEnterExit(current.isUI ? current.gameObject : nullptr);
    SceneObject* over = current.gameObject;

    if (down) {
        _data.eligibleForClick = true;
        _data.delta = Vector2(0);
        _data.dragging = false;
        _data.pressPosition = pos;
        _data.pointerPressRaycast = current;
        _press.Reset();
        _drag.Reset();
        _rawPress = Ref<SceneObject>(over);
        SceneObject* pressed = ExecuteHierarchy<PointerDownHandler>(over, [&](PointerDownHandler& h) { h.OnPointerDown(_data); });
        // An object that handles clicks but not presses still becomes the pressed object, or its
        // click could not be matched on release.
        if (!pressed) pressed = GetEventHandler<PointerClickHandler>(over);
        const double now = Time::unscaledTime();
        // Counts on when the same object was clicked last and the previous press is recent enough.
        // With a limit of 0.3 seconds, presses at 1.0 and 1.2 give 2, and one at 1.6 starts again
        // at 1.
        if (pressed && pressed == _lastClick.Get() && now - _data.clickTime < doubleClickTime) ++_data.clickCount;
        else _data.clickCount = 1;
        _data.clickTime = now;
        _press = Ref<SceneObject>(pressed);
        SceneObject* drag = GetEventHandler<DragHandler>(over);
        // The drag target is fixed at the press and stays the same until release, even when the
        // pointer leaves it.
        _drag = Ref<SceneObject>(drag);
        if (drag)
            Execute<InitializePotentialDragHandler>(drag, [&](InitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(_data); });
    }

    if (held && !down) {
        SceneObject* drag = _drag.Get();
        // Measured from where the press began, not from the last frame, so a slow drag also passes
        // the threshold in the end.
        if (drag && !_data.dragging && glm::length(pos - _data.pressPosition) >= dragThreshold) {
            Execute<BeginDragHandler>(drag, [&](BeginDragHandler& h) { h.OnBeginDrag(_data); });
            _data.dragging = true;
            // A drag taken over by another object cancels the press (no click).
            SceneObject* press = _press.Get();
            // When the same object takes both the press and the drag, the press stays, and a
            // release over it still counts as a click.
            if (press && press != drag) {
                Execute<PointerUpHandler>(press, [&](PointerUpHandler& h) { h.OnPointerUp(_data); });
                _data.eligibleForClick = false;
                _press.Reset();
                _rawPress.Reset();
            }
        }
        // The frame that begins a drag can also send its first OnDrag. A pointer held still sends
        // none.
        if (drag && _data.dragging && _data.delta != Vector2(0))
            Execute<DragHandler>(drag, [&](DragHandler& h) { h.OnDrag(_data); });
    }

    if (up) {
        SceneObject* press = _press.Get();
        // Goes to the pressed object wherever the pointer is now, so it can always leave its
        // pressed state.
        if (press) Execute<PointerUpHandler>(press, [&](PointerUpHandler& h) { h.OnPointerUp(_data); });
        SceneObject* clickTarget = GetEventHandler<PointerClickHandler>(over);
        // A click needs press and release to lead to the same handler, so sliding off a button
        // before letting go cancels it.
        if (press && press == clickTarget && _data.eligibleForClick) {
            Execute<PointerClickHandler>(press, [&](PointerClickHandler& h) { h.OnPointerClick(_data); });
            _lastClick = Ref<SceneObject>(press);
        }
        SceneObject* drag = _drag.Get();
        if (drag && _data.dragging) Execute<EndDragHandler>(drag, [&](EndDragHandler& h) { h.OnEndDrag(_data); });
        // Cleared only after the up, click and end-drag handlers have run, because they read these
        // references through _data. SyncData below then empties the plain pointers as well.
        _press.Reset();
        _rawPress.Reset();
        _drag.Reset();
        _data.dragging = false;
        _data.eligibleForClick = false;
        SyncData();
    }
}

// ---- helpers ---------------------------------------------------------------------------------------

bool UISystem::ScreenRay(const UIRect& rt, const Vector2& screen, Camera* camera, Vector3& origin,
                         Vector3& direction, bool& line) {
    Canvas* canvas = FindCanvasInParents(*rt.gameObject());
    // A rectangle outside any canvas is treated like one on the screen, where the screen point
    // already gives x and y and no camera is needed.
    if (!canvas || canvas->rootCanvas()->renderMode != RenderMode::WorldSpace) {
        origin = Vector3(screen, 0);
        direction = Vector3(0, 0, 1);
        line = true;
        return true;
    }
    Camera* cam = camera ? camera : Camera::main();
    // On failure origin, direction and line are left untouched, so the caller has to check the
    // result before using them.
    if (!cam) return false;
    const Ray ray = cam->RayThroughScreenPoint(screen);
    origin = ray.origin;
    direction = ray.direction;
    line = false;
    return true;
}

Vector2 UISystem::WorldToScreen(const UIRect& rt, const Vector3& world, Camera* camera) {
    Canvas* canvas = FindCanvasInParents(*rt.gameObject());
    // Screen canvases are laid out in pixels, so the world position is already the screen
    // position.
    if (!canvas || canvas->rootCanvas()->renderMode != RenderMode::WorldSpace) return {world.x, world.y};
    Camera* cam = camera ? camera : Camera::main();
    // With no camera to project through, the point comes back unprojected; there is no separate
    // sign of failure.
    if (!cam) return {world.x, world.y};
    const Vector3 s = cam->ScreenPointOf(world);
    return {s.x, s.y};
}

bool EventSystem::IsPointerOverSceneObject() {
    const UISystem* ui = UISystem::Find();
    // Without a UI system the answer is plainly no, so game code may ask before any UI exists.
    return ui && ui->IsPointerOverUI();
}

bool EventSystem::IsPointerOverUI(const Vector2& screen) {
    UISystem* ui = UISystem::Find();
    return ui && ui->IsPointerOverUI(screen);
}

}  // namespace Engine
