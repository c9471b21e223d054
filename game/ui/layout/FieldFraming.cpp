#include "game/ui/layout/FieldFraming.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/Screen.h"
#include "engine/physics/Camera.h"
#include "engine/ui/UIRect.h"

namespace Corvalis::Scripts::UI {

namespace {
constexpr float kMiddleFifth = 0.1f;  // half the width of the screen's middle column, as a fraction
constexpr float kDegrees = 3.14159265358979f / 180.0f;

// A control hidden for a while (another canvas shown, the hand at the end)
// keeps the place it was last laid out at, so the view does not jump meanwhile.
bool LaidOut(const Engine::UIRect* rect) {
    if (!rect) return false;
    const Engine::Rect& b = rect->frameState().bounds;
    return b.width > 0 && b.height > 0;
}

// Whether a laid-out control crosses the middle column of the screen.
bool CrossesTheMiddle(const Engine::UIRect* rect, float screenWidth) {
    if (!LaidOut(rect)) return false;
    const Engine::Rect& b = rect->frameState().bounds;
    const float mid = screenWidth * 0.5f, half = screenWidth * kMiddleFifth;
    return b.x < mid + half && b.xMax() > mid - half;
}
}  // namespace

void FieldFraming::OnStart() { _authoredPosition = gameObject()->transform().position(); }

void FieldFraming::Update() {
    const float w = float(Engine::Screen::width()), h = float(Engine::Screen::height());
    const Engine::ScreenRect safe = Engine::Screen::safeArea();
    float bottom = safe.y, top = safe.y + safe.height;
    // Before the first layout the controls have no place yet: nothing to fit round.
    if (std::none_of(_below.begin(), _below.end(), [](const auto& r) { return LaidOut(r.Get()); })) return;
    for (const auto& ref : _below)
        if (const Engine::UIRect* r = ref.Get(); CrossesTheMiddle(r, w)) bottom = std::max(bottom, r->frameState().bounds.yMax());
    for (const auto& ref : _above)
        if (const Engine::UIRect* r = ref.Get(); CrossesTheMiddle(r, w)) top = std::min(top, r->frameState().bounds.y);
    bottom += _margin * h;
    top -= _margin * h;
    // A band too thin to hold the field (controls not laid out yet, a tiny window) keeps the authored view.
    if (top - bottom < 0.2f * h) {
        bottom = 0;
        top = h;
    }
    if (bottom == _bandBottom && top == _bandTop) return;
    _bandBottom = bottom;
    _bandTop = top;
    Frame(bottom / h, top / h);
}

void FieldFraming::Frame(float bottom, float top) {
    const Engine::Camera* camera = gameObject()->Get<Engine::Camera>();
    if (!camera) return;
    Engine::Transform& t = gameObject()->transform();
    const Engine::Vector3 up = t.up(), forward = t.forward();
    const float tanHalf = std::tan(camera->fieldOfView * 0.5f * kDegrees);
    // A point's camera-space height y and depth z from the authored position;
    // moving the camera by a along up and b backwards makes them y - a and z + b,
    // and the point shows at the viewport height v where (y - a) = k (z + b), k = (2v - 1) tan(fov / 2).
    auto line = [&](const Engine::Vector3& p, float v, float& k, float& c) {
        const Engine::Vector3 d = p - _authoredPosition;
        k = (2 * v - 1) * tanHalf;
        c = glm::dot(d, up) - k * glm::dot(d, forward);  // a + k b = c
    };
    float k1, c1, k2, c2;
    line(_nearPoint, bottom, k1, c1);
    line(_farPoint, top, k2, c2);
    if (std::fabs(k1 - k2) < 1e-6f) return;
    const float b = (c1 - c2) / (k1 - k2);
    const float a = c1 - k1 * b;
    t.SetPosition(_authoredPosition + up * a - forward * b);
}

void FieldFraming::RegisterFields(Engine::TypeBuilder<FieldFraming>& t) {
    t.Field("_nearPoint", &FieldFraming::_nearPoint)
        .Field("_farPoint", &FieldFraming::_farPoint)
        .Field("_below", &FieldFraming::_below)
        .Field("_above", &FieldFraming::_above)
        .Field("_margin", &FieldFraming::_margin, Engine::Range{0, 0.2}, "of the screen's height");
}

BK_REGISTER_TYPE(FieldFraming, "FieldFraming") { FieldFraming::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI
