/*
 * Makes sure a graphic's object has a UIRect, at creation and on access.
 */
#include "engine/ui/Graphic.h"

#include "engine/ui/UIRect.h"

namespace Engine {

UIRect& Graphic::rectTransform() const { return UIRect::Ensure(*gameObject()); }

void Graphic::OnCreate() { (void)UIRect::Ensure(*gameObject()); }

}  // namespace Engine
