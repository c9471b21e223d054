/*
 * Ties each graphic to its object's RectTransform, ensured at creation and on every access.
 */
#include "engine/ui/Graphic.h"

#include "engine/ui/RectTransform.h"

namespace Engine {

RectTransform& Graphic::rectTransform() const { return RectTransform::Ensure(*gameObject()); }

void Graphic::OnCreate() { (void)RectTransform::Ensure(*gameObject()); }

}  // namespace Engine
