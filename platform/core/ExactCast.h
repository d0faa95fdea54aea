#pragma once
// exactCast<T>(p): p as a T when the object is exactly a T, else null. T must be final, so the answer is
// the one dynamic_cast gives, but one type is compared instead of the class tree being walked: the MIDI
// renders ask it of every note and note-off they touch.

#include <type_traits>
#include <typeinfo>

namespace vl {

template <class T, class From>
auto exactCast(From* object) -> std::conditional_t<std::is_const_v<From>, const T, T>*
{
    static_assert(std::is_final_v<T>, "exactCast needs a final class");
    using Result = std::conditional_t<std::is_const_v<From>, const T, T>;
    return object && typeid(*object) == typeid(T) ? static_cast<Result*>(object) : nullptr;
}

} // namespace vl
