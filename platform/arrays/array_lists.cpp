#include "platform/arrays/array_lists.hpp"

#include <algorithm>
#include <boost/intrusive/list.hpp>
#include <unordered_set>

#include "platform/arrays/array_internal.hpp"
#include "platform/names/memory.hpp"

namespace matrix {
namespace {

/// The open lists of one kind on the calling thread. A thread keeps only a plain pointer, so arrays
/// can be made and destroyed at any point of its life.
template <class Items>
struct OpenList {
    Items items;
    OpenList* enclosing;

    static inline thread_local OpenList* innermost = nullptr;

    static void push() { innermost = new OpenList{Items(), innermost}; }

    static std::unique_ptr<OpenList> pop() {
        if (!innermost) throw std::logic_error("No list context is open");
        std::unique_ptr<OpenList> closed(innermost);
        innermost = closed->enclosing;
        return closed;
    }
};

using ArrayList =
    OpenList<boost::intrusive::list<detail::Array, boost::intrusive::constant_time_size<false>>>;
using BlockList = OpenList<std::unordered_set<void*>>;

}  // namespace

void detail::track_array(Array& array) noexcept {
    if (ArrayList::innermost) ArrayList::innermost->items.push_back(array);
}

void pushArrayListContext() { ArrayList::push(); }

void popArrayListContext(std::span<gxArray_tag* const> keep, bool unwinding) {
    ArrayList::pop()->items.clear_and_dispose([&](detail::Array* array) {
        if (!unwinding && std::find(keep.begin(), keep.end(), array) != keep.end()) {
            detail::track_array(*array);
        } else {
            gxDestroyArray(array);
        }
    });
}

bool isArrayListContextEmpty() {
    return !ArrayList::innermost || ArrayList::innermost->items.empty();
}

void detail::track_block(void* block) {
    if (BlockList::innermost) BlockList::innermost->items.insert(block);
}

void pushAllocListContext() { BlockList::push(); }

void popAllocListContext() {
    auto const closed = BlockList::pop();
    for (void* block : closed->items) ktFree(block);
}

}  // namespace matrix

void gxFreeEx(void* block) {
    auto* list = matrix::BlockList::innermost;
    while (list && list->items.erase(block) == 0) list = list->enclosing;
    ktFree(block);
}
