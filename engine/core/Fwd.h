// Forward declarations of the core types that headers name without needing
// their definitions, so a header that only registers its fields says so in
// one line instead of repeating the declaration.
#pragma once

namespace Engine {

template <class T>
class TypeBuilder;  // engine/core/Fields.h: a type's field registration

}  // namespace Engine
