#include "dispatcher/opaque_class.hpp"

#include <boost/thread/once.hpp>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "builtin/Glm_builtin.hpp"
#include "dispatcher/class_providers.hpp"
#include "platform/arrays/classes.hpp"
#include "platform/names/memory.hpp"

namespace {

using DispatcherOpaqueClassTable = xxFcnTable;

/// Loads the library that declares the name, if any does, and moves the name to the second table.
void HandOut(char const* hname, Gdispatcher::BuiltinModuleTable& declared,
             Gdispatcher::BuiltinModuleTable& handed_out) {
    Glm_builtin* const module = FindProvider(declared, hname);
    if (!module) return;
    if (!module->is_loaded()) module->load();
    // The library's start-up function may have had the name handed out already.
    if (auto entry = declared.extract(hname)) handed_out.insert(std::move(entry));
}

/// The callbacks outlive every dispatcher, so there may be no current one.
struct DispatcherOpaqueClass {
    static bool IsClassKnown(char const* name) {
        Gdispatcher const* const dispatcher = Gdispatcher::getDispatcher();
        return dispatcher && FindProvider(dispatcher->class_modules, dispatcher->intern_name(name));
    }

    static gxArray_tag* CreateClassArrayByName(char const* name) {
        Gdispatcher* const dispatcher = Gdispatcher::getDispatcher();
        if (!dispatcher) return nullptr;
        char const* const hname = dispatcher->intern_name(name);
        if (!FindProvider(dispatcher->class_modules, hname)) return nullptr;

        HandOut(InternPackagePart(*dispatcher, hname, PackageDot::First),
                dispatcher->package_modules, dispatcher->loaded_package_modules);
        HandOut(hname, dispatcher->class_modules, dispatcher->loaded_class_modules);
        return gxCreateClassArray(hname);
    }
};

// The neutral answers to the array library's other questions.
void DoNothing() {}
std::uintptr_t AnswerZero() { return 0; }
std::uintptr_t AnswerOne() { return 1; }
template <class Element>
void IgnoreList(std::vector<Element> /*list*/) {}
std::uintptr_t StoreZero(void* /*array*/, std::uintptr_t* result) { return *result = 0; }

void FillTable(DispatcherOpaqueClassTable& table) {
    auto const fill = [&](auto* callback, std::initializer_list<std::size_t> positions) {
        for (std::size_t const i : positions) table.entries[i] = reinterpret_cast<xxFcn>(callback);
    };
    fill(DispatcherOpaqueClass::CreateClassArrayByName, {xxFcnTable::kCreateClassArrayByName});
    fill(DispatcherOpaqueClass::IsClassKnown, {xxFcnTable::kIsClassKnown});
    fill(DoNothing, {3, 4, 5, 7, 8, 9, 15, 16, 17, 40, 41});
    fill(AnswerZero, {6, 12, 13, 14, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27});
    fill(AnswerZero, {29, 32, 34, 35, 36, 37, 38, 39, 46, 47});
    fill(AnswerOne, {28, 42, 43, 44});
    fill(&IgnoreList<gxMethod>, {30});
    fill(&IgnoreList<void*>, {31});
    fill(StoreZero, {33});
}

}  // namespace

void RegisterDispatcherOpaqueClass() {
    static boost::once_flag registered = BOOST_ONCE_INIT;
    boost::call_once(registered, [] {
        auto* const table = static_cast<DispatcherOpaqueClassTable*>(
            ktCalloc(1, sizeof(DispatcherOpaqueClassTable)));
        if (!table) return;
        FillTable(*table);
        if (gxSubclassOpaqueArray("dispatcher", table, 0) == 0) ktFree(table);
    });
}
