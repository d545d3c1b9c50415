/*
 * Checks the handle that a failed lookup leaves behind: calling it raises the stored error and
 * leaves the outputs empty. Most tests get it from `lookup`, the others straight from
 * `get_fh_error`, and then compare the identifier that a call raises.
 */
#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"
#include "g_dispatcher2/Gfh_error.hpp"
#include "g_dispatcher2/call_frame.hpp"
#include "g_dispatcher2/error_annotation.hpp"
#include "platform/errors/raise.hpp"
#include "tests/support/world.hpp"

namespace {

struct ErrorHandleTest : test::WorldTest {
    /// The builtin that the error of calling `handle` is annotated with.
    std::string builtin_blamed_by(Gfunction_handle* handle) {
        try {
            call(handle, 0);
        } catch (velmar::core::except::IUserException const& error) {
            // "(none)" means that an error came without an annotation; "(no error)" below keeps a
            // handle that raises nothing from passing as unannotated.
            return Brennvik::Dispatcher::GetBuiltinName(error).value_or("(none)");
        }
        return "(no error)";
    }
};

TEST_F(ErrorHandleTest, EveryFormRaisesTheStoredErrorAndFillsNoOutput) {
    Gfunction_handle* const handle = lookup("missing");
    EXPECT_TRUE(handle->is_error());
    gxArray_tag* plain = nullptr;
    matrix::unique_gxarray_ptr owning;
    std::function<void()> const forms[] = {
        [&] { handle->dispatch(1, &plain, 0, nullptr); },
        [&] { handle->dispatch(1, &owning, 0, nullptr); },
        [&] { handle->dispatch_with_reuse(1, &plain, 0, nullptr); },
        [&] { handle->dispatch_with_reuse(1, &owning, 0, nullptr); },
    };
    for (auto const& form : forms) EXPECT_EQ(error_of(form).id, "GANTRO:UndefinedFunction");
    EXPECT_FALSE(plain || owning);
    // No lookup of this name has failed, so there is no raiser yet and the call ends as that of an
    // empty `std::function` does.
    EXPECT_THROW(call(dispatcher().get_fh_error(index("never_failed")), 0), std::bad_function_call);
}

TEST_F(ErrorHandleTest, RaisesTheErrorOfTheLatestFailedLookup) {
    write("a/Foo.g");
    set_path("a");
    Gfunction_handle* const handle = lookup("foo");
    set_path("");
    // The second lookup returns the same handle, so its stored error has to be replaced, not kept
    // from the time when `Foo.g` was on the path.
    EXPECT_EQ(lookup("foo"), handle);
    EXPECT_EQ(error_of([&] { call(handle, 0); }).id, "GANTRO:UndefinedFunction");
}

TEST_F(ErrorHandleTest, RaiserSurvivesALookupThatReplacesIt) {
    Gfh_error* const handle = dispatcher().get_fh_error(index("f"));
    handle->set_raiser(
        [this, id = std::string("test:an_identifier_on_the_heap")](auto const& name) {
            // This failing lookup gives the same handle a new raiser while the present one still
            // runs. `id` is read afterwards, so the running closure must outlive its replacement.
            lookup(test::narrow(name));
            host::fail(id.c_str(), "");
        });
    EXPECT_EQ(error_of([&] { call(handle, 0); }).id, "test:an_identifier_on_the_heap");
}

TEST_F(ErrorHandleTest, ErrorNamesTheRunningBuiltinUnlessThatIsInternal) {
    matrix::setErrorMode(1);
    Gfunction_handle* const handle = lookup("missing");
    EXPECT_EQ(builtin_blamed_by(handle), "(none)");

    auto* builtin = static_cast<Gfh_GANTRO_fn_impl*>(dispatcher().getBuiltinByName(u"feval"));
    // Makes `builtin` the running one until the test ends; the renamings below change its name
    // under the same frame.
    gdFunctionCallProtectedDispatcher const frame(builtin, false, &dispatcher(), true);
    builtin->set_aspects(index("_internal"), 0, true, false, false);
    EXPECT_EQ(builtin_blamed_by(handle), "(none)");
    EXPECT_EQ(matrix::getLastError().id, "");

    builtin->set_aspects(index("feval"), 0, true, false, false);
    EXPECT_EQ(builtin_blamed_by(handle), "feval");
    EXPECT_EQ(matrix::getLastError().id, "GANTRO:UndefinedFunction");
    EXPECT_THAT(test::narrow(matrix::getLastError().message), testing::HasSubstr(" feval\n"));
}

}  // namespace
