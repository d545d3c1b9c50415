#include "tests/costs/allocations.hpp"
#include "tests/costs/idle_library.hpp"

namespace test {
namespace {

struct AllocationTest : DeferredWorldTest {
    AllocationTest() {
        add_idle_library(*this, {"idle"});
        write("a/caller.g", "import p.packaged\n1\nfunction local\n2");
        for (auto file :
             {"a/private/hidden.g", "a/@double/method.g", "a/+p/packaged.g", "b/plain.g"})
            write(file);
        set_path("a:b");
        caller = function("a/caller.g");
    }

    template <class Action>
    static std::size_t allocations_in(Action action) {
        std::size_t const before = allocation_count();
        action();
        return allocation_count() - before;
    }

    Gfunction_handle* lookup_for_number(int funcidx) {
        return dispatcher().lookup(caller, funcidx, 1, &argument, Gdispatcher::Throw);
    }

    Gfh_GANTRO_fn* caller;
    matrix::unique_gxarray_ptr const number{gxCreateDoubleScalar(1)};
    gxArray_tag* argument = number.get();
};

TEST_F(AllocationTest, RepeatedLookupAllocatesNothing) {
    for (auto name : {"plain", "local", "hidden", "method", "idle"}) {
        int const funcidx = index(name);
        Gfunction_handle* const first = lookup_for_number(funcidx);
        Gfunction_handle* again = nullptr;
        EXPECT_EQ(allocations_in([&] { again = lookup_for_number(funcidx); }), 0u) << name;
        EXPECT_EQ(again, first) << name;
        EXPECT_FALSE(again->is_error()) << name;
    }
}

TEST_F(AllocationTest, CallOfALoadedBuiltinAllocatesNothing) {
    Gfunction_handle* const idle = lookup_for_number(index("idle"));
    gxArray_tag* raw = nullptr;
    matrix::unique_gxarray_ptr owned;
    EXPECT_GT(allocations_in([&] { idle->dispatch(0, &raw, 1, &argument); }), 0u) << "the load";

    EXPECT_EQ(allocations_in([&] { idle->dispatch(0, &raw, 1, &argument); }), 0u);
    EXPECT_EQ(allocations_in([&] { idle->dispatch(0, &owned, 1, &argument); }), 0u);
    EXPECT_EQ(allocations_in([&] { idle->dispatch_with_reuse(0, &raw, 1, &argument); }), 0u);
    EXPECT_EQ(allocations_in([&] { idle->dispatch_with_reuse(0, &owned, 1, &argument); }), 0u);
}

}  // namespace
}  // namespace test
