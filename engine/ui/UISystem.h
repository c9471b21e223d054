// UISystem: lays out every canvas, routes the primary pointer and builds the
// UI draw list. One per world, made on first use: a Canvas becoming enabled
// makes it, and the platform makes it at start-up, so colliders get pointer
// callbacks in a world without any canvas too (call UISystem::Get() once).
//
// Each frame:
//   RoutePointer    layout pass over the canvases that take the pointer
//                   (overlays, and world-space ones with worldSpaceRaycasts),
//                   then the pointer: down, up, click, drag, enter and exit
//                   callbacks (PointerEvents.h)
//   LayOutUI        layout pass over every canvas (Update, routines and
//                   tweens have moved things), then the draw list
//                   (DrawList.h); before the renderer, which reads drawList()
// So world-space canvases that catch no pointer (health bars) are laid out
// once a frame.
// Headless runs do the same, so tests lay out, route and read the draw list
// without a window.
//
// Layout pass. Root canvases (enabled, active, with no enabled canvas above;
// the list is kept while no canvas comes, goes or changes parent) are visited
// in hierarchy order, each depth-first in sibling order. An
// overlay root is fitted to the screen (Canvas.h). At each object with a
// UIRect (objects without one, and their children, are skipped):
// canvas groups combine, a SafeAreaFitter sets its anchors, a
// ContentSizeFitter sizes the rectangle, the rectangle is placed
// (UIRect.h), its world corners are recorded, a slider moves its fill
// and handle, a control tints its graphic, and a layout group places the
// children, which are visited next. The UI components of each object are
// found once and kept (UIRect::Parts) until its component list
// changes. A pass over an unchanged screen allocates nothing; a label whose
// text changed lays itself out again. A layoutOnChange canvas (Canvas.h)
// whose layout is reused also keeps the quads its images emitted, while each
// image's look (Image::Look) stays the same; its other graphics emit anew.
//
// Routing. The pointer is tested against the graphics of every overlay
// canvas, top-most canvas first (highest sorting order, then later in the
// hierarchy), and within a canvas top-most graphic first (drawn last). A
// graphic counts when it is a catchesPointer, enabled, inside any ClipRect
// above it, and every canvas group above it blocks raycasts; the first such
// graphic takes the event, whether or not something on it handles it (so a
// panel eats taps meant for the field below). World-space canvases with
// `worldSpaceRaycasts` come next, through the main camera's ray. When no UI
// is hit, the event falls through to the colliders under the main camera's
// ray (layers `physicsEventMask`): the nearest hit whose object or a parent
// has a pointer handler takes it (so a trigger volume over the field does
// not hide the units in it), else the nearest hit. Collider presses get
// OnPointerDown / Up / Click and drags exactly as UI objects do.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEvents.h"

namespace Engine {

class Canvas;
class Camera;
class Graphic;
class UIRect;

class UISystem final : public System {
public:
    UISystem();
    ~UISystem() override;

    // The current world's UI (made on first use) / or nullptr when it has none.
    [[nodiscard]] static UISystem& Get();
    [[nodiscard]] static UISystem* Find();

    [[nodiscard]] std::vector<FrameStep> Steps() const override { return {FrameStep::RoutePointer, FrameStep::LayOutUI}; }
    void Run(FrameStep step) override;
    // A destroyed object may be drawn or hit no more: the next query lays out afresh.
    void OnObjectDestroyed(SceneObject&) override { _stale = true; }
    // Builds the glyphs of every text in the scene, shown or hidden, at the
    // size it draws at on this screen: a popup first shown in play builds none.
    // Where nothing is drawn, only their fonts are read: a bad one is
    // reported at load, as a drawn run reports it.
    void OnSceneLoaded(Scene& scene) override {
        if (prepareGlyphsAtLoad) PrepareGlyphs(scene);
        else ReadFonts(scene);
    }
    void PrepareGlyphs(const Scene& scene);
    void ReadFonts(const Scene& scene);

    // ---- settings -------------------------------------------------------------------
    float dragThreshold = 10.0f;  // screen pixels the pointer travels before a drag begins, >= 0
    int physicsEventMask = PhysicsLayers::kDefaultRaycast;  // layers whose colliders take the pointer
    bool pointerToColliders = true;  // fall through to colliders when no UI is hit
    double doubleClickTime = 0.3;    // unscaled seconds between clicks that count as one click series
    bool prepareGlyphsAtLoad = true;  // build every text's glyphs when its scene loads (off where nothing is drawn)
    // Until the first draw list is built, texts a scene loads get glyphs of
    // only the characters they show (a window's first frame comes at once;
    // a text showing others later builds its whole atlas then).
    bool quickGlyphsBeforeFirstFrame = false;

    // ---- layout and drawing --------------------------------------------------------------
    // Runs a layout pass now (also done in the RoutePointer and LayOutUI steps).
    void Layout();
    // Layout pass, then rebuilds the draw list (the LayOutUI step does this).
    void BuildDrawList();
    [[nodiscard]] const UIDrawList& drawList() const noexcept { return _drawList; }
    // Number of the latest layout pass (RectFrameState::frame).
    [[nodiscard]] int64_t layoutPass() const noexcept { return _layoutPass; }

    // ---- queries ------------------------------------------------------------------------------
    // The top-most UI graphic under a screen point (layout as of the latest
    // pass, redone first if an object was destroyed since).
    bool RaycastUI(const Vector2& screen, RaycastResult& result);
    // Every UI graphic under the point, top-most first.
    void RaycastAllUI(const Vector2& screen, std::vector<RaycastResult>& out);
    // UI first, then colliders (as the routing does).
    bool Raycast(const Vector2& screen, RaycastResult& result);
    // The primary pointer was over a UI graphic in this frame's RoutePointer step.
    [[nodiscard]] bool IsPointerOverUI() const noexcept { return _overUI; }
    [[nodiscard]] bool IsPointerOverUI(const Vector2& screen) {
        RaycastResult r;
        return RaycastUI(screen, r);
    }
    [[nodiscard]] const PointerEventData& pointerData() const noexcept { return _data; }
    // The object that received the current press (nullptr when none is held).
    [[nodiscard]] SceneObject* pressedObject() const noexcept { return _press.Get(); }

    // The object on `hit`'s hierarchy that handles H (walking up the parents), or nullptr.
    template <class H>
    [[nodiscard]] static SceneObject* GetEventHandler(SceneObject* hit) {
        for (SceneObject* o = hit; o; o = o->parentObject())
            if (HasHandler<H>(*o)) return o;
        return nullptr;
    }
    template <class H>
    [[nodiscard]] static bool HasHandler(const SceneObject& o) {
        for (const auto& c : o.components())
            if (c->isEnabledInScene() && dynamic_cast<H*>(c.get())) return true;
        return false;
    }

    // ---- canvases (Canvas registers itself) ----------------------------------------------------
    void RegisterCanvas(Canvas* canvas);
    void UnregisterCanvas(Canvas* canvas);
    [[nodiscard]] const std::vector<Canvas*>& canvases() const noexcept { return _canvases; }

    // ---- helpers shared with UIRect ---------------------------------------------------------
    // The ray a screen point makes for a rectangle: straight into the screen
    // for overlay canvases (`line`: both directions count), the camera's ray
    // for world-space ones (false without a camera).
    static bool ScreenRay(const UIRect& rt, const Vector2& screen, Camera* camera, Vector3& origin,
                          Vector3& direction, bool& line);
    static Vector2 WorldToScreen(const UIRect& rt, const Vector3& world, Camera* camera);

private:
    struct LayoutMemo;
    // A graphic to draw and hit, or (memo set) the reused tree of a layoutOnChange canvas.
    struct Entry {
        Graphic* graphic = nullptr;
        UIRect* rect = nullptr;
        LayoutMemo* memo = nullptr;
        int depthOffset = 0;  // inside a memo: depth of the rectangle past the memo's first
    };
    enum class LayoutScope { Everything, PointerTargets };
    struct Batch {
        Canvas* canvas = nullptr;
        bool worldSpace = false;
        int sortingOrder = 0;
        int visitOrder = 0;
        std::vector<Entry> entries;
    };
    struct VisitContext {
        int batch;
        Canvas* canvas;
        Canvas* root;
        float alpha;
        bool interactable;
        bool blocksPointer;
        bool clipped;
        Rect clip;
        bool worldSpace;
    };

    // What laying out a layoutOnChange canvas depended on, and what it gave.
    struct LayoutMemo {
        bool valid = false;
        bool everyTime = false;  // holds parts that act in the layout pass
        Matrix4 parentWorld{1.0f};
        bool hasParentRect = false;
        Rect parentRect;
        Vector3 position{0}, scale{1};
        Quaternion rotation{1, 0, 0, 0};
        Vector2 anchorMin{0}, anchorMax{0}, pivot{0}, sizeOffset{0}, anchorOffset{0};
        float alpha = 1;
        bool interactable = true, blocksPointer = true, clipped = false;
        Rect clip;
        Canvas* canvas = nullptr;
        Canvas* root = nullptr;
        std::vector<Ref<UIRect>> rects;                      // visited, in order
        std::vector<std::pair<Ref<Graphic>, Ref<UIRect>>> entries;  // batch entries, in order
        std::vector<Entry> live;  // the same entries as raw pointers (checked when the layout is reused)
        const Canvas* owner = nullptr;
        uint64_t checkedDeaths = 0;  // Object::deaths() when the refs above were last seen alive
        int64_t pass = -1;           // the latest layout pass that laid it out or reused it
        int firstDepth = 0;          // depth of its first rectangle in that pass
        // The quads the entries emitted with the looks they had; kept only
        // when every entry is an image.
        bool quadsKept = false;
        std::vector<UIQuad> quads;
        std::vector<Image::Look> looks;
    };

    void Layout(LayoutScope scope);
    void FindRoots();
    void Visit(SceneObject& object, const Matrix4& parentWorld, const Rect* parentRect, VisitContext ctx);
    // Reuses the memo of `canvas` when nothing it depended on changed; true when it did.
    bool ReuseLayout(Canvas& canvas, UIRect& rt, const Matrix4& parentWorld, const Rect* parentRect,
                     const VisitContext& ctx);
    void Remember(LayoutMemo& memo, UIRect& rt, const Matrix4& parentWorld, const Rect* parentRect,
                  const VisitContext& ctx) const;
    int AddBatch(Canvas* canvas, bool worldSpace, int sortingOrder);
    LayoutMemo& MemoOf(Canvas& canvas);
    void DropMemo(Canvas& canvas);
    bool HitEntry(const Entry& e, const LayoutMemo* memo, bool worldSpace, const Vector2& screen, const Ray* ray, RaycastResult& out) const;
    // Calls `hit(entry, memo or nullptr)` on the graphics of `b`, top-most first, until it returns true.
    template <class F>
    static bool TopMostFirst(const Batch& b, F hit);
    void Emit(const Entry& e, bool worldSpace);
    void EmitMemo(LayoutMemo& m, bool worldSpace);
    // The memory drawing a reused run waits on, asked for a few runs ahead.
    static void PrefetchGraphics(const LayoutMemo& m);
    bool RaycastColliders(const Vector2& screen, RaycastResult& result);
    void RoutePointer();
    void UpdateEnterExit(SceneObject* hovered);
    void SyncData();

    // Calls `fn(handler)` on every active, enabled H on `target`; returns whether any.
    template <class H, class F>
    bool Execute(SceneObject* target, F fn);
    template <class H, class F>
    SceneObject* ExecuteHierarchy(SceneObject* start, F fn) {
        SceneObject* handler = GetEventHandler<H>(start);
        if (handler) Execute<H>(handler, fn);
        return handler;
    }

    std::vector<Canvas*> _canvases;
    // Of layoutOnChange canvases while registered (Canvas::_layoutMemo), and free slots.
    std::vector<std::unique_ptr<LayoutMemo>> _memos;
    std::vector<int> _freeMemos;
    LayoutMemo* _recording = nullptr;                       // the memo a Visit below a canvas is filling
    std::vector<Canvas*> _topLevel;  // registered canvases with no enabled canvas above
    bool _canvasesChanged = true;    // _topLevel is to be found again
    uint64_t _topLevelParentChanges = 0;  // SceneObject::parentChanges() when it was found
    std::vector<Canvas*> _roots;  // reused
    std::vector<std::vector<int>> _rootKeys;  // reused
    std::vector<Batch> _batches;  // only the first _batchCount are live
    int _batchCount = 0;
    std::vector<int> _sorted;     // batch indices in draw order
    int _visitCounter = 0;
    int64_t _layoutPass = 0;
    UIDrawList _drawList;
    bool _drawListBuilt = false;
    std::vector<RayHit> _hits;  // reused

    // pointer state
    PointerEventData _data;
    Ref<SceneObject> _press, _rawPress, _drag, _enter, _lastClick;
    bool _havePosition = false;
    bool _overUI = false;
    bool _stale = false;  // an object was destroyed after the latest layout pass
};

// Static calls on the current world's UISystem, named as the game calls them.
class EventSystem {
public:
    // The primary pointer is over a UI graphic (as of this frame's RoutePointer step).
    [[nodiscard]] static bool IsPointerOverSceneObject();
    [[nodiscard]] static bool IsPointerOverUI() { return IsPointerOverSceneObject(); }
    [[nodiscard]] static bool IsPointerOverUI(const Vector2& screen);
    [[nodiscard]] static UISystem& current() { return UISystem::Get(); }
};

}  // namespace Engine
