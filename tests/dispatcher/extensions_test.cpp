#include "dispatcher/ExtensionConstructor.hpp"
#include "tests/support/scripted_host.hpp"

namespace {

using testing::ElementsAre;

struct ExtensionsTest : test::DeferredWorldTest {
    void add(std::u16string_view extension, unsigned precedence,
             FileModuleFactory factory = nullptr) {
        dispatcher().set_Constructor(intern(extension), precedence, nullptr, factory);
    }
    Gfh_GANTRO_fn* create(std::string_view file) {
        return dispatcher().create_fh_GANTRO_fn(upath(file).c_str());
    }
};

TEST_F(ExtensionsTest, OrderFollowsPrecedenceAndZeroOrARepeatGoesLast) {
    remove_shipped_bundles();
    add(u".a", 10);
    add(u".b", 20);
    add(u".c", 30);
    add(u".d", 15);
    add(u".e", 20);
    add(u".f", 0);
    add(u".h", 5);
    add(u".a", 99);
    EXPECT_THAT(*dispatcher().GetExtensionStrings(),
                ElementsAre(u".h", u".a", u".d", u".b", u".c", u".e", u".f"));
    EXPECT_EQ(dispatcher().get_iExtension(intern(u".d"), false), 2);
    EXPECT_EQ(dispatcher().get_iExtension(intern(u".D"), false), -1);
    EXPECT_EQ(dispatcher().get_iExtension(intern(u".D"), true), 2);
    EXPECT_THROW(dispatcher().set_Constructor(nullptr, 1, nullptr, nullptr), std::logic_error);
    EXPECT_EQ(dispatcher().extensions.size(), 8u);
}

TEST_F(ExtensionsTest, TheListOfExtensionsMayBeWatchedWhileTheDispatcherLives) {
    std::weak_ptr<std::vector<std::u16string> const> const watched =
        dispatcher().GetExtensionStrings();
    EXPECT_EQ(watched.lock().get(), &dispatcher().extension_strings);
}

TEST_F(ExtensionsTest, NewExtensionDropsWhatWasCached) {
    write("a/f.w");
    set_path("a");
    ASSERT_EQ(file_of(lookup("f")), "error");
    add(u".w", 1, &test::FakeFileModule::Create);
    EXPECT_EQ(file_of(lookup("f")), "a/f.w");
}

TEST_F(ExtensionsTest, OwnerFillsDropsAndDeletesOnlyItsOwnRecords) {
    char16_t const* const g = intern(u".g");
    Glm_builtin const* const owner = dispatcher().extension_constructors.at(0)->owner;
    FileModuleFactory const factory = dispatcher().get_Constructor(g);
    ASSERT_NE(factory, nullptr);
    add(u".w", 0, &test::FakeFileModule::Create);

    dispatcher().iterate_Constructors(owner, Gdispatcher::kConstructorsUnload);
    EXPECT_EQ(__qa_get_Constructor(&dispatcher(), g), nullptr);
    dispatcher().iterate_Constructors(owner, Gdispatcher::kConstructorsLoad);
    EXPECT_EQ(dispatcher().get_Constructor(g), factory);

    add(u".g", 0);  // a second claim changes the factory alone
    dispatcher().set_Constructor(intern(u".x"), 0, owner, nullptr);
    dispatcher().set_Constructor(intern(u".y"), 0, owner, nullptr);
    EXPECT_EQ(dispatcher().get_Constructor(g), nullptr);
    dispatcher().iterate_Constructors(owner, Gdispatcher::kConstructorsDelete);
    EXPECT_THAT(dispatcher().extension_strings, ElementsAre(u".w"));
    EXPECT_THAT(dispatcher().extensions, ElementsAre(intern(u".w"), nullptr));
    EXPECT_EQ(dispatcher().get_Constructor(intern(u".w")), &test::FakeFileModule::Create);
}

TEST_F(ExtensionsTest, FirstFileLoadsItsLibraryUnlessCachingIsOff) {
    options.load_file_kind = false;
    write("f.g");
    dispatcher().caching = false;
    EXPECT_EQ(create("f.g"), nullptr);

    dispatcher().caching = true;
    Gfh_GANTRO_fn* const f = create("f.g");
    EXPECT_EQ(file_of(f), "f.g");
    std::size_t const modules = dispatcher().load_modules.size();
    EXPECT_EQ(create("f.g"), f);
    EXPECT_EQ(dispatcher().load_modules.size(), modules);
}

TEST_F(ExtensionsTest, FileOfNoKnownKindHasNoFunction) {
    add(u".refused", 0, [](Gdispatcher*, char16_t const*) -> Glm_file* { return nullptr; });
    add(u".orphan", 0);
    for (auto file : {"f", "f.txt", "p.f.g", "f.refused", "f.orphan"})
        EXPECT_EQ(create(file), nullptr) << file;
    EXPECT_EQ(dispatcher().create_fh_GANTRO_fn(nullptr), nullptr);
    EXPECT_EQ(dispatcher().create_fh_GANTRO_fn(u""), nullptr);
}

TEST_F(ExtensionsTest, HelpFileIsACodeFileInTheFolderOfItsBuiltin) {
    auto const is_help = [&](std::string_view file) {
        return dispatcher().is_help_file(
            *dispatcher().create_fh_GANTRO_fn(root.upath(file).c_str()));
    };
    EXPECT_TRUE(is_help("toolbox/lang/disp.g"));
    for (auto file : {"toolbox/lang/f.g", "toolbox/other/disp.g", "lang/disp.g", "lang/f.g"}) {
        EXPECT_FALSE(is_help(file)) << file;
    }
    EXPECT_FALSE(dispatcher().is_help_file(*dispatcher().getBuiltinByName(u"disp")));
}

}  // namespace
