#include <functional>
#include <tuple>

#include "search/candidates.hpp"
#include "search/gdSearchWrapper.hpp"
#include "tests/support/without_dispatcher.hpp"
#include "tests/support/world.hpp"

namespace {

using namespace Brennvik::PathManagement;
using testing::ElementsAre;
using testing::IsEmpty;
using Extensions = std::vector<std::u16string>;
using Texts = std::vector<std::string>;

constexpr auto kExact = FilenameMatchingPolicy::CaseSensitive;

struct FileSearchTest : test::WorldTest {
    FileSearchTest() {
        for (char const* file : {"a/f.g", "a/f.w", "a/f.txt", "a/Upper.g", "a/private/f.g",
                                 "a/+p/f.g", "b/f.g", "b/upper.g", "b/@C/f.g"}) {
            write(file);
        }
        set_path("a:b");
    }

    std::string relative(char16_t const* file) const {
        return test::narrow(file).substr(path().size() + 1);
    }

    Texts relative(gdSearchWrapper::Names const& files) const {
        Texts texts;
        for (char16_t const* file : files) texts.push_back(relative(file));
        return texts;
    }

    /// Each hit with its rank.
    Texts hits(gdSearch&& search) const {
        Texts texts;
        char16_t const* file = nullptr;
        while (int const rank = search.find(&file)) {
            texts.push_back(relative(file) + " " + std::to_string(rank));
        }
        return texts;
    }

    Texts on_path(std::u16string const& name, Extensions const& extensions) {
        return hits(gdSearch(*dispatcher().GetCurrentPath(), name, extensions, kExact));
    }

    PathEntryPtr entry(std::string const& folder) {
        return dispatcher().GetCurrentPath()->GetEntry(GetIRIFromString(upath(folder)));
    }

    Extensions const both{u".g", u".w"};
};

TEST_F(FileSearchTest, HitsComeByFolderKindThenPathOrderThenLastExtension) {
    EXPECT_THAT(on_path(u"f", both), ElementsAre("a/f.w 2", "a/f.g 1", "b/f.g 1", "b/@C/f.g 1",
                                                 "a/+p/f.g 1", "a/private/f.g 1"));
    EXPECT_THAT(hits(gdSearch(u"f", {u".w", u".g"}, kExact, entry("a"))),
                ElementsAre("a/f.g 2", "a/f.w 1"));
}

TEST_F(FileSearchTest, FolderPartNarrowsOnlyASearchOfTheWholePath) {
    EXPECT_THAT(on_path(u"b/f.txt", both), ElementsAre("b/f.g 1"));
    EXPECT_THAT(on_path(u"a//+p/f", both), ElementsAre("a/+p/f.g 1"));
    EXPECT_THAT(on_path(u"c/f", both), IsEmpty());
    EXPECT_THAT(hits(gdSearch(u"c/f.txt", both, kExact, entry("b"))), ElementsAre("b/f.g 1"));
}

TEST_F(FileSearchTest, EmptyNameFindsEveryFileAndEmptyEntryNone) {
    EXPECT_THAT(hits(gdSearch(u"", both, kExact, entry("b"))),
                testing::UnorderedElementsAre("b/f.g 1", "b/upper.g 1"));
    EXPECT_THAT(on_path(u"", {u".w"}), ElementsAre("a/f.w 1"));

    PathEntryPtr found_in = entry("a");
    char16_t const* file = u"untouched";
    EXPECT_EQ(gdSearch(u"f", both, kExact, nullptr).find(found_in, &file), 0);
    EXPECT_EQ(found_in, entry("a"));
    EXPECT_EQ(test::narrow(file), "untouched");
}

TEST_F(FileSearchTest, TheCurrentHitIsTheOneHandedOutLast) {
    gdSearch search(u"f", both, kExact, entry("a"));
    auto const current = [&search] {
        gdSearch::Tuple const& hit = search.current_hit();
        return std::tuple(hit.rank, hit.entry, hit.name);
    };
    EXPECT_EQ(current(), std::tuple(0, nullptr, nullptr));

    PathEntryPtr found_in;
    char16_t const* file = nullptr;
    for (int rank : {2, 1}) {
        ASSERT_EQ(search.find(found_in, &file), rank);
        EXPECT_EQ(current(), std::tuple(rank, found_in, file));
    }
    EXPECT_EQ(search.find(found_in, &file), 0);
    EXPECT_EQ(current(), std::tuple(0, nullptr, nullptr));
}

TEST_F(FileSearchTest, OtherLetterCaseIsTriedOnlyWhenNothingMatchesExactly) {
    char16_t const* file = nullptr;
    EXPECT_EQ(gdSearchFile(u"upper", both, *dispatcher().GetCurrentPath(), &file), 1);
    EXPECT_EQ(file, intern(upath("b/upper.g")));
    EXPECT_EQ(gdSearchFile(u"UPPER", both, *dispatcher().GetCurrentPath(), &file), 1);
    EXPECT_EQ(file, intern(upath("a/Upper.g")));

    EXPECT_EQ(file_of(gdGetFcn(u"upper", both, entry("a"))), "a/Upper.g");
    EXPECT_EQ(file_of(gdGetFcnCaseSensitive(u"Upper", both, entry("a"))), "a/Upper.g");
    EXPECT_EQ(gdGetFcnCaseSensitive(u"upper", both, entry("a")), nullptr);
    EXPECT_EQ(file_of(gdGetFcnForFuncidx(index("F"), entry("a"))), "a/f.g");
    EXPECT_EQ(gdGetFcnForFuncidx(index("missing"), entry("a")), nullptr);
}

TEST_F(FileSearchTest, NothingIsFoundWithoutACurrentDispatcher) {
    std::shared_ptr<IPath const> const whole_path = dispatcher().GetCurrentPath();
    PathEntryPtr const a = entry("a");
    int const f = index("f");
    std::pair<char const*, std::function<bool()>> const finds_nothing[] = {
        {"a search of the path",
         [&] { return hits(gdSearch(*whole_path, u"f", both, kExact)).empty(); }},
        {"a search of one entry", [&] { return hits(gdSearch(u"f", both, kExact, a)).empty(); }},
        {"the first file",
         [&] {
             char16_t const* file = u"untouched";
             return gdSearchFile(u"f", both, *whole_path, &file) == 0 &&
                    gdSearchFile(u"f", both, a, &file) == 0 && test::narrow(file) == "untouched";
         }},
        {"its function",
         [&] {
             return !gdGetFcn(u"f", both, a) && !gdGetFcnCaseSensitive(u"f", both, a) &&
                    !gdGetFcnForFuncidx(f, a);
         }},
    };
    test::WithoutACurrentDispatcher([&] {
        for (auto const& [what, finds] : finds_nothing) EXPECT_TRUE(finds()) << what;
    });

    gdSearch made_with_one(*whole_path, u"f", both, kExact);
    test::DispatcherPutAside const aside;
    EXPECT_THAT(hits(std::move(made_with_one)), IsEmpty()) << "a search made while one was";
}

TEST_F(FileSearchTest, WrapperSortsHitsByTheKindOfTheirFolder) {
    Extensions const code{u".g"};
    gdSearch search(*dispatcher().GetCurrentPath(), u"f", code, kExact);
    gdSearchWrapper const sorted(&search, false);

    EXPECT_THAT(relative(sorted.plain_names()), ElementsAre("a/f.g", "b/f.g"));
    EXPECT_THAT(sorted.plain_entries(), ElementsAre(entry("a").get(), entry("b").get()));
    EXPECT_THAT(relative(sorted.class_names()), ElementsAre("b/@C/f.g"));
    EXPECT_THAT(sorted.class_entries(), ElementsAre(entry("b/@C").get()));
    EXPECT_THAT(relative(sorted.private_names()), ElementsAre("a/private/f.g"));
    EXPECT_THAT(relative(sorted.all_names()), testing::Contains("a/+p/f.g"));
    EXPECT_EQ(sorted.all_entries().size(), 5u);
}

TEST_F(FileSearchTest, CandidatesAreUniqueByHandleOrElseByPathText) {
    std::vector<Gfh_GANTRO_fn*> handles;
    std::vector<char16_t const*> paths;
    Gfh_GANTRO_fn* const f = function("a/f.g");
    std::u16string const copy = u"x";

    gdAddUniqueCandidate(handles, paths, f, u"x");
    gdAddUniqueCandidate(handles, paths, f, u"y");
    gdAddUniqueCandidate(handles, paths, nullptr, copy.c_str());
    gdAddUniqueCandidate(handles, paths, nullptr, nullptr);
    gdAddUniqueCandidate(handles, paths, nullptr, nullptr);

    EXPECT_THAT(handles, ElementsAre(f, nullptr));
    EXPECT_EQ(paths.size(), 2u);
}

}  // namespace
