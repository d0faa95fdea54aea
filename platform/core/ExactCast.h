#pragma once
// exactCast<T>(p): p as a T when the object is exactly a T, else null. T must be final, so the answer is
// the one dynamic_cast gives, but one type is compared instead of the class tree being walked: the MIDI
// renders ask it of every note and note-off they touch.
//
// likelyCast<Base, Likely...>(p): dynamic_cast<Base*>(p), with the classes that nearly every object asked
// about is exactly compared first, in order. Loading links every record to the objects it names this way.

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

template <class Base, class... Likely, class From>
auto likelyCast(From* object) -> std::conditional_t<std::is_const_v<From>, const Base, Base>*
{
    static_assert(sizeof...(Likely) > 0 && (std::is_base_of_v<Base, Likely> && ...),
                  "likelyCast needs classes derived from the base");
    using Result = std::conditional_t<std::is_const_v<From>, const Base, Base>;
    if (!object)
        return nullptr;
    // An object of exactly a likely class is one; one of a class derived from it is left to dynamic_cast.
    const std::type_info& type = typeid(*object);
    Result* found = nullptr;
    if (((type == typeid(Likely) &&
          (found = static_cast<std::conditional_t<std::is_const_v<From>, const Likely, Likely>*>(object))) ||
         ...))
        return found;
    return dynamic_cast<Result*>(object);
}

} // namespace vl
