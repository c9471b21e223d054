// ShapeLayout: one rectangle laid out two ways, for portrait and for
// landscape screens.
//
// The UIRect on the same object keeps its authored (portrait) values; on a
// screen wider than tall the landscape values below replace them, a grid
// on the same object takes `_landscapeColumns` columns (0 keeps its own), and
// the object is drawn at `_landscapeScale` (a tall page on a short screen). The
// switch happens in the frame the screen's shape changes, before the UI is
// laid out, and goes back when the screen turns portrait again.
#pragma once

#include "engine/core/Fwd.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"

namespace Engine {
class UIRect;
class GridLayout;
}  // namespace Engine

namespace Corvalis::Scripts::UI {

class ShapeLayout final : public Engine::Behaviour<ShapeLayout> {
public:
    [[nodiscard]] bool landscape() const noexcept { return _applied == Shape::Landscape; }
    static void RegisterFields(Engine::TypeBuilder<ShapeLayout>& t);

protected:
    void OnStart() override;
    void Update() override;

private:
    enum class Shape { Unknown, Portrait, Landscape };
    struct RectValues {
        Engine::Vector2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, sizeOffset{100.0f}, anchorOffset{0.0f};
    };
    void Apply(Shape shape);

    // ---- authored: the landscape rectangle (canvas units, as on a UIRect) ----
    Engine::Vector2 _landscapeAnchorMin{0.5f};
    Engine::Vector2 _landscapeAnchorMax{0.5f};
    Engine::Vector2 _landscapePivot{0.5f};
    Engine::Vector2 _landscapeSizeOffset{100.0f};
    Engine::Vector2 _landscapeAnchorOffset{0.0f};
    int _landscapeColumns = 0;  // grid columns in landscape, >= 0 (0 = the grid's own)
    float _landscapeScale = 1;  // scale of the object in landscape, 0.1..1

    // ---- state ----
    RectValues _portrait;       // the authored UIRect, taken at start
    int _portraitColumns = 0;
    Engine::Vector3 _portraitScale{1.0f};
    Shape _applied = Shape::Unknown;
};

}  // namespace Corvalis::Scripts::UI
