/*
 * Builds folder trees on disk, puts them on the search path and checks lookups, refreshes and
 * published events. The fixture turns each event into a line such as "added a a/+p", with names
 * relative to its temporary folder. set_path() and refresh() return the lines gathered since the
 * last such call, so a test compares exactly what one step announced. Listings are cached: a
 * change on disk shows only after a refresh or a new path. The prefixes @ and + mark class and
 * package folders, which join the path with their parent, as does a folder named private.
 */
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <random>
#include <thread>

#include "platform/components/components.hpp"
#include "platform/context/context.hpp"
#include "platform/errors/raise.hpp"
#include "platform/search_path/path_events.hpp"
#include "platform/search_path/path_manager.hpp"
#include "platform/text/convert.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace Brennvik::PathManagement;
using enum FilenameMatchingPolicy;
using enum PathEntryType;
using testing::ElementsAre;
using testing::IsEmpty;
using Texts = std::vector<std::string>;

// Tests use the whole list or, with a span of length 1, only Folder, so Folder has to stay first.
constexpr PathEntryType kKinds[] = {Folder, ClassFolder, PackageFolder, PrivateFolder};
// The order counts: for the same folder and stem, hits with the later extension come first. A span
// of length 1 gives ".g" alone.
std::u16string const kExtensions[] = {u".g", u".w"};

/// A path manager on a temporary folder, to which all names here are relative.
struct SearchPathTest : testing::Test {
    // The context is already active here, which the event manager and the warning handler need.
    // The subscriptions are made before the first path is set, so that change is recorded too.
    SearchPathTest() {
        using namespace Brennvik::GantroComponents;
        auto const registry = CreateAndSetComponentRegistry(events, GetCurrentPathFactory());
        manager = CreateMainSearchPathManager(events, registry,
                                              CreateSearchableComponentFactory(registry));
        matrix::setWarningHandler([this](auto const& id, auto const&) { warnings.push_back(id); });
        connections.push_back(events->subscribe<PathWillBeChangedEvent>(
            [this](auto const& event) { note("removed", event.GetWillBeRemovedEntries()); }));
        connections.push_back(events->subscribe<PathHasBeenChangedEvent>([this](auto const& event) {
            note("added", event.GetAddedEntries());
            note("reordered", event.GetReorderedEntries());
        }));
        connections.push_back(events->subscribe<PathHasBeenRefreshedEvent>(
            [this](auto const& event) { note("refreshed", event.GetEntriesAfterRefresh()); }));
    }

    void note(std::string line, PathEntries const& entries) {
        for (PathEntryPtr const& entry : entries) line += " " + name_of(entry->GetLocation());
        // An event with no entries of a kind leaves no line, so "reordered" is absent when nothing
        // moved.
        if (!entries.empty()) published.push_back(line);
    }

    void write(Texts const& files) const {
        for (std::string const& file : files) folder.write(file);
    }
    // The target is not checked, so a link may point to nothing or to itself.
    void link(std::string const& name, std::string const& target) const {
        fs::create_symlink(folder.path(target), folder.path(name));
    }
    AbsoluteIRI at(std::string_view relative) const {
        return GetIRIFromString(folder.upath(relative));
    }
    std::vector<AbsoluteIRI> all_at(Texts const& relatives) const {
        std::vector<AbsoluteIRI> locations;
        for (std::string const& relative : relatives) locations.push_back(at(relative));
        return locations;
    }
    std::string name_of(AbsoluteIRI const& location) const {
        // Cuts off the temporary folder and the separator behind it. The location must lie inside
        // that folder; for the folder itself the start would be past the end and substr would
        // throw.
        return tq::i18n::ustring_to_utf8(location.getPath().substr(at("").getPath().size() + 1));
    }
    Texts names_of(std::vector<FoundItem> const& items) const {
        Texts names;
        for (FoundItem const& found : items) {
            PathItem const& item = found.GetPathItem();
            names.push_back(name_of(AbsoluteIRI(item.folder, item.name + item.extension)));
        }
        return names;
    }

    // Both answer what they published.
    Texts set_path(Texts const& folders) {
        velmar::core::except::Notification collected;
        manager->SetPath(all_at(folders), collected);
        // Problems are collected rather than thrown. Passing them on as warnings puts their
        // identifiers into the list of the fixture.
        for (auto const& warning : collected) gxWarningMsgId(warning.get());
        // Empties the list as it is returned, so lines of an earlier step cannot appear in a later
        // answer.
        return std::exchange(published, {});
    }
    Texts refresh() {
        manager->Refresh(false);
        return std::exchange(published, {});
    }

    PathPtr path() const { return manager->GetCurrentPath(); }
    Texts find(std::u16string_view stem, FilenameMatchingPolicy policy = CaseSensitive) const {
        return names_of(path()->Find(kKinds, {stem, kExtensions}, policy));
    }

    test::TempFolder const folder;
    velmar::jvr::Context context;
    velmar::jvr::ActiveContext active{&context};
    boost::shared_ptr<velmar::msg_svc::eventmgr::EventMgr> events =
        gnutil::eventmgr::createLocalEventMgr();
    std::shared_ptr<IMainSearchPathManager> manager;
    // Declared after manager and events and so destroyed before them, which ends the subscriptions
    // first.
    std::vector<velmar::msg_svc::eventmgr::ScopedConnection> connections;
    Texts published;
    Texts warnings;
};

TEST_F(SearchPathTest, PlainFolderBringsItsSpecialFoldersAtEveryDepth) {
    // Five of these must stay out: a plain subfolder, a class folder inside a private folder, a
    // package inside a class folder, a file whose name starts with +, and what lies in them. Each
    // entry is followed by its private folder, then its class folders, then its packages, depth
    // first.
    write({"a/+p/+q/f.g", "a/+p/@C/f.g", "a/+p/private/f.g", "a/@D/@E/f.g", "a/@D/private/f.g",
           "a/private/f.g", "a/plain/f.g", "a/private/@X/f.g", "a/@D/+x/f.g", "a/+file"});

    EXPECT_THAT(set_path({"a"}), ElementsAre("added a a/private a/@D a/@D/private a/@D/@E "
                                             "a/+p a/+p/private a/+p/@C a/+p/+q"));

    // GetEntries() lists only the folder that was given, while GetEntry() also finds the special
    // folders that came with it.
    ASSERT_EQ(path()->GetEntries().size(), 1u);
    EXPECT_EQ(path()->GetEntries()[0]->GetPrivateFolder(), path()->GetEntry(at("a/private")));
    EXPECT_EQ(path()->GetEntry(at("a/+p/+q"))->GetPrivateFolder(), nullptr);
    EXPECT_EQ(path()->GetEntry(at("a/plain")), nullptr);
}

TEST_F(SearchPathTest, HitsComeByKindThenPathOrderThenLatestExtension) {
    // Near misses are mixed in: another extension, a longer stem, different case, a folder named
    // f.g and a file in a folder that leaves the path.
    write({"a/f.g", "a/f.w", "a/f.txt", "a/private/f.g", "b/f.g", "b/F.G", "b/@C/f.g", "off/f.g",
           "a/f.x.g", "c/f.g/inner"});
    set_path({"off", "a", "b"});
    // The second path drops "off" and swaps a and b, so hits must follow the new order and not the
    // one in which the entries were created.
    set_path({"b", "a", "c"});

    EXPECT_THAT(find(u"f"), ElementsAre("b/f.g", "a/f.w", "a/f.g", "b/@C/f.g", "a/private/f.g"));
    // b/F.G does not match, because its extension differs in case as well.
    EXPECT_THAT(find(u"F"), IsEmpty());
    EXPECT_THAT(find(u"F", CaseInsensitive),
                ElementsAre("b/F.G", "b/f.g", "a/f.w", "a/f.g", "b/@C/f.g", "a/private/f.g"));
    EXPECT_THAT(
        names_of(FindFilesByExtensions(*path(), kKinds, std::span(kExtensions, 1), CaseSensitive)),
        ElementsAre("b/f.g", "a/f.g", "a/f.x.g", "b/@C/f.g", "a/private/f.g"));
}

TEST_F(SearchPathTest, EntryThatIsNotOnThePathComesLast) {
    write({"a/f.g", "b/f.g", "off/f.g"});
    set_path({"b", "a"});
    auto const entry = [&](auto name) { return GetPathEntryFactory()->CreateEntry(at(name)); };

    EXPECT_TRUE(path()->IsAheadOf(*entry("b"), *entry("a")));
    EXPECT_FALSE(path()->IsAheadOf(*entry("a"), *entry("b")));
    // The order is strict: an entry is not ahead of itself.
    EXPECT_FALSE(path()->IsAheadOf(*entry("a"), *entry("a")));
    EXPECT_TRUE(path()->IsAheadOf(*entry("a"), *entry("off")));
    EXPECT_FALSE(path()->IsAheadOf(*entry("off"), *entry("a")));
}

TEST_F(SearchPathTest, PackageIsFoundByNameInsideEntriesOfTheGivenKind) {
    write({"a/+q/+p/f.g", "a/+p/f.g", "b/+p/f.g", "b/p.g"});
    set_path({"b", "a"});

    // The name is given without its +. With only Folder allowed, a/+q/+p is no hit because it lies
    // in a package, and b/p.g is none because it is a file.
    auto const found = path()->FindByName(std::span(kKinds, 1), u"p");

    ASSERT_THAT(names_of(found), ElementsAre("b/+p", "a/+p"));
    EXPECT_EQ(path()->GetEntryOfFoundItem(found[0]), path()->GetEntry(at("b/+p")));
}

TEST_F(SearchPathTest, PartialPathMatchesWholeTrailingNames) {
    write({"top/lib/@C/f.g"});
    set_path({"top/lib"});
    // Names that begin with "." or ".." are resolved against this folder. From top,
    // "../top/lib/./@C" leads to the entry, but "./@C" means top/@C and does not.
    Brennvik::current_working_folder::GetCurrentWorkingFolder().SetLocation(at("top"));
    auto const matches = [&](std::vector<std::u16string> const& names,
                             FilenameMatchingPolicy policy = CaseSensitive) {
        return DoesPartialPathnameMatchPathEntryIRI(*path(), names,
                                                    *path()->GetEntry(at("top/lib/@C")), policy);
    };

    EXPECT_TRUE(matches({}));
    EXPECT_TRUE(matches({u"lib", u"@C"}));
    // The prefix of a special folder may be left out, but otherwise a name must match whole: "ib"
    // is no match for "lib".
    EXPECT_TRUE(matches({u"lib", u"C"}));
    EXPECT_TRUE(matches({u"LIB", u"c"}, CaseInsensitive));
    EXPECT_TRUE(matches({u"..", u"top", u"lib", u".", u"@C"}));
    EXPECT_FALSE(matches({u"LIB", u"C"}));
    EXPECT_FALSE(matches({u"ib", u"@C"}));
    EXPECT_FALSE(matches({u"lib"}));
    EXPECT_FALSE(matches({u".", u"@C"}));
    // Many more names than the location has, so the comparison must stop at its beginning.
    EXPECT_FALSE(matches(std::vector<std::u16string>(100, u"@C")));
}

TEST_F(SearchPathTest, PathTextIsSplitAtColonsOutsideIriPrefixes) {
    // A colon that belongs to "://" does not split, and empty pieces at the ends or between two
    // colons are dropped.
    EXPECT_THAT(SplitGantroPath(u":/a::file:///b:c:s3://d/e:"),
                ElementsAre(u"/a", u"file:///b", u"c", u"s3://d/e"));
    EXPECT_THAT(SplitGantroPath(u""), IsEmpty());
}

TEST_F(SearchPathTest, FoldersThatCannotJoinAreLeftOutWithAWarning) {
    write({"a/f.g", "a/+p/f.g", "file"});
    link("loop", "loop");

    // Three folders cannot be read, and a/+p cannot be given by itself, though it still joins
    // through a. The second mention of a is dropped without a warning, so four are expected.
    EXPECT_THAT(set_path({"none", "a", "file", "loop", "a/+p", "a"}), ElementsAre("added a a/+p"));

    EXPECT_THAT(warnings,
                ElementsAre("GANTRO:gpath:CannotReadFolder", "GANTRO:gpath:CannotReadFolder",
                            "GANTRO:gpath:CannotReadFolder", "GANTRO:gpath:NotAPlainFolder"));
    EXPECT_THROW(GetPathEntryFactory()->CreateEntry(at("file")), velmar::storage::vfs::Exception);
}

TEST_F(SearchPathTest, FileNamesThatAreNotUtf8ArePassedOver) {
    // The byte FF cannot occur in UTF-8. The file and the package with it in their names are
    // skipped without spoiling the rest of the folder, while é in proper UTF-8 is kept.
    write({"a/\xff.g", "a/+\xff/f.g", "a/\xc3\xa9.g"});

    EXPECT_THAT(set_path({"a"}), ElementsAre("added a"));

    EXPECT_THAT(path()->GetEntries()[0]->GetFileNames(), ElementsAre(FileName{u"\u00e9", u".g"}));
}

TEST_F(SearchPathTest, PlainLinksAreResolvedAndSpecialOnesKeepTheirPlace) {
    write({"real/f.g", "elsewhere/f.g"});
    link("link", "real");
    link("real/@C", "elsewhere");

    // The plain link leads to real, so both names give one entry. A linked class folder keeps its
    // own location, because its name and parent give it its meaning.
    EXPECT_THAT(set_path({"link", "real"}), ElementsAre("added real real/@C"));

    EXPECT_THAT(find(u"f"), ElementsAre("real/f.g", "real/@C/f.g"));
    PathEntryPtr const entry = path()->GetEntry(at("real/@C"));
    EXPECT_EQ(GetPathEntryFactory()->CreateEntry(at("link/@C")), entry);
    // AnySpelling resolves the link in the parent and finds the entry, while AsSpelled compares
    // the location as given. The target of the special link is not an entry under either name.
    EXPECT_EQ(path()->FindEntry(at("link/@C"), FindEntryMode::AnySpelling), entry);
    EXPECT_EQ(path()->FindEntry(at("link/@C"), FindEntryMode::AsSpelled), nullptr);
    EXPECT_EQ(path()->FindEntry(at("elsewhere"), FindEntryMode::AnySpelling), nullptr);
}

TEST_F(SearchPathTest, LoopsOfLinksEnd) {
    write({"a/+p/f.g", "b/+x/f.g"});
    link("a/+p/+self", "a/+p");
    link("a/+p/+up", "a");
    link("a/+out", "b/+x");
    link("b/+x/+back", "b");

    // Links back to a folder on the way down are not followed, which removes +self and +up. The +x
    // below +back is b/+x once more, reached as an ordinary subfolder, and is kept; its own +back
    // would lead to b again and ends the walk.
    EXPECT_THAT(set_path({"a"}), ElementsAre("added a a/+out a/+out/+back a/+out/+back/+x a/+p"));
    EXPECT_THAT(refresh(), IsEmpty());
}

TEST_F(SearchPathTest, SettingPublishesExactlyTheDifference) {
    Texts const pool = {"a", "b", "c", "d", "e", "f"};
    for (std::string const& name : pool) folder.make_folder(name);
    // The position in the list, or -1 if the name is not in it.
    auto const place = [](Texts const& list, std::string const& name) {
        auto const found = std::find(list.begin(), list.end(), name);
        return found == list.end() ? -1 : found - list.begin();
    };
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(7);
    Texts before;
    for (int round = 0; round < 300; ++round) {
        Texts after = pool;
        std::shuffle(after.begin(), after.end(), random);
        // Lengths from 0 to 6, so empty and complete paths occur too.
        after.resize(random() % (pool.size() + 1));

        Texts lines = {"removed", "added", "reordered"};
        for (std::string const& name : before) {
            if (place(after, name) < 0) lines[0] += " " + name;
        }
        for (std::string const& name : after) {
            // True if both names stay and their order changed. From a b c to c a d, the lines are
            // "removed b", "added d" and "reordered c a"; removed names keep the old order, the
            // others follow the new one.
            auto const swapped = [&](std::string const& other) {
                return place(before, other) >= 0 && (place(before, name) < place(before, other)) !=
                                                        (place(after, name) < place(after, other));
            };
            if (place(before, name) < 0) {
                lines[1] += " " + name;
            } else if (std::any_of(after.begin(), after.end(), swapped)) {
                lines[2] += " " + name;
            }
        }
        // A label without names has no space and is dropped, just as note() drops an empty list.
        std::erase_if(lines, [](std::string const& line) { return line.find(' ') == line.npos; });

        ASSERT_EQ(set_path(after), lines) << "round " << round;
        before = after;
    }
}

TEST_F(SearchPathTest, OldPathIsCurrentUntilTheChangeAndCannotBeChangedFromAHandler) {
    write({"a/f.g", "b/f.g"});
    set_path({"a"});
    Texts seen;
    // Runs in both events and records which path is current: still the old one before the change,
    // already the new one after it. Attempts to change or refresh the path from inside must throw.
    auto const look = [&](auto const&) {
        seen.push_back(find(u"f").at(0));
        EXPECT_THROW(set_path({}), RecursivePathChangeException);
        EXPECT_THROW(refresh(), RecursivePathChangeException);
    };
    connections.push_back(events->subscribe<PathWillBeChangedEvent>(look));
    connections.push_back(events->subscribe<PathHasBeenChangedEvent>(look));

    set_path({"b"});

    EXPECT_THAT(seen, ElementsAre("a/f.g", "b/f.g"));
    // The refused calls must leave nothing behind for a later refresh to publish.
    EXPECT_THAT(refresh(), IsEmpty());
}

TEST_F(SearchPathTest, RefreshSeesEachChangeOfAListingAtOnce) {
    write({"a/f.g", "b/f.g"});
    set_path({"a", "b"});
    // Many quick changes in a row, so that several may fall on the same time stamp. A refresh that
    // relied on the folder's time alone could miss one.
    for (int round = 0; round < 50; ++round) {
        write({"a/g.g"});
        // The file exists already, but the cached listing must not change before the refresh.
        ASSERT_THAT(find(u"g"), IsEmpty());
        ASSERT_THAT(refresh(), ElementsAre("refreshed a"));
        ASSERT_THAT(find(u"g"), ElementsAre("a/g.g"));
        folder.remove("a/g.g");
        ASSERT_THAT(refresh(), ElementsAre("refreshed a"));
    }
    folder.write("a/f.g", "an edit is no change of the listing");
    EXPECT_THAT(refresh(), IsEmpty());
}

TEST_F(SearchPathTest, RefreshSeesChangesOfFoldersWhoseStampsAreTrusted) {
    write({"a/f.g", "b/f.g", "c/+p/f.g", "d/f.g"});
    link("b/g.g", "target");
    // Makes the folders more than three seconds old when set_path() lists them, unlike the test
    // above, where changes and listings follow each other closely.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    set_path({"a", "b", "c", "d"});
    auto const time = fs::last_write_time(folder.path("a"));

    // Each folder changes in its own way: a gets a file but has its time set back, b gains one
    // because its dangling link now has a target, and only the package below c changes. d must not
    // be reported.
    write({"a/g.g", "target", "c/+p/g.g"});
    fs::last_write_time(folder.path("a"), time);

    EXPECT_THAT(refresh(), ElementsAre("refreshed a b c/+p"));
}

TEST_F(SearchPathTest, SpecialFoldersComeAndGoAsAChangeOfThePath) {
    write({"a/private/f.g"});
    set_path({"a"});
    PathEntryPtr const gone = path()->GetEntry(at("a/private"));

    folder.remove("a/private");
    write({"a/+p/@C/f.g", "a/g.g"});

    EXPECT_THAT(refresh(), ElementsAre("removed a/private", "added a/+p a/+p/@C", "refreshed a"));
    // An entry that left the path stays usable for whoever holds it, with an empty listing.
    EXPECT_THAT(gone->GetFileNames(), IsEmpty());
    EXPECT_EQ(path()->GetEntries()[0]->GetPrivateFolder(), nullptr);

    write({"a/private/h.g"});
    EXPECT_THAT(refresh(), ElementsAre("added a/private"));
    // The returning folder gets the same entry object again, so pointers held meanwhile are valid
    // for it.
    EXPECT_EQ(path()->GetEntry(at("a/private")), gone);
    EXPECT_THAT(find(u"h"), ElementsAre("a/private/h.g"));
}

TEST_F(SearchPathTest, DeletedFolderKeepsItsPlaceUntilItIsBack) {
    write({"a/f.g", "a/@C/m.g", "b/f.g"});
    set_path({"a", "b"});

    folder.remove("a");
    // The folder that was set itself stays as an empty entry, while its class folder goes. The
    // warning comes once, not at every refresh.
    EXPECT_THAT(refresh(), ElementsAre("removed a/@C", "refreshed a"));
    EXPECT_THAT(refresh(), IsEmpty());
    EXPECT_THAT(find(u"f"), ElementsAre("b/f.g"));
    EXPECT_THAT(warnings, ElementsAre("GANTRO:gpath:CannotReadFolder"));

    write({"a/f.g", "a/@C/m.g"});
    EXPECT_THAT(refresh(), ElementsAre("added a/@C", "refreshed a"));
    // Hits from a come first again, which shows that its place was kept.
    EXPECT_THAT(find(u"f"), ElementsAre("a/f.g", "b/f.g"));
}

TEST_F(SearchPathTest, InaccessibleFolderStaysOnlyIfThePreviousPathHadIt) {
    write({"a/f.g", "b/f.g"});
    set_path({"a"});
    folder.remove("a");
    velmar::core::except::Notification collected;

    // a is unreadable but was on the path given last, so it stays; none was not and is left out.
    // Both are reported, hence two notifications.
    manager->SetPathWithInaccessible(all_at({"none", "a", "b"}), collected, path());

    EXPECT_NE(path()->GetEntry(at("a")), nullptr);
    EXPECT_EQ(path()->GetEntries().size(), 2u);
    EXPECT_EQ(collected.size(), 2u);
    EXPECT_THAT(find(u"f"), ElementsAre("b/f.g"));
    // This change was made through the manager directly, so its lines are still waiting. The plain
    // set_path() that follows no longer keeps the unreadable folder.
    published.clear();
    EXPECT_THAT(set_path({"a", "b"}), ElementsAre("removed a"));
}

TEST_F(SearchPathTest, NoListingChangeGoesUnannounced) {
    write({"a/private/f.g", "b/f.g"});
    set_path({"b"});
    set_path({"a"});
    PathEntryPtr const gone = path()->GetEntry(at("a/private"));

    folder.remove("a/private");
    write({"a/g.g", "b/g.g"});
    // A new path also announces what changed on disk since the last listing. b was listed earlier
    // and then left the path, so it must be read again but counts as added, not as refreshed.
    EXPECT_THAT(set_path({"a", "b"}), ElementsAre("removed a/private", "added b", "refreshed a"));
    EXPECT_THAT(find(u"g"), ElementsAre("a/g.g", "b/g.g"));
    EXPECT_THAT(gone->GetFileNames(), IsEmpty());

    write({"a/h.g", "a/@C/h.g"});
    velmar::core::except::Notification collected;
    // Building another path reads a anew and may use up the difference. The next refresh of the
    // current path must still announce it.
    GetCurrentPathFactory()->CreatePath(all_at({"a"}), collected);
    EXPECT_THAT(refresh(), ElementsAre("added a/@C", "refreshed a"));
}

TEST_F(SearchPathTest, EntriesOffThePathAreRefreshedButOnlyPrivateFoldersArePublished) {
    write({"component/old.g", "component/private/f.g", "alone/f.g"});
    velmar::core::except::Notification collected;
    // Neither this path nor the single entry is current; the test holds both so that they stay in
    // use.
    PathPtr const other = GetCurrentPathFactory()->CreatePath(all_at({"component"}), collected);
    PathEntryPtr const alone = GetPathEntryFactory()->CreateEntry(at("alone"));

    folder.remove("component/old.g");
    write({"component/new.g", "component/@C/f.g", "alone/private/helper.g"});

    // The changes in component are taken in, as the lookups below show, but not published. Off the
    // path only private folders are.
    EXPECT_THAT(refresh(), ElementsAre("added alone/private"));
    EXPECT_THAT(other->Find(kKinds, {u"old", kExtensions}, CaseSensitive), IsEmpty());
    EXPECT_THAT(names_of(other->Find(kKinds, {u"new", kExtensions}, CaseSensitive)),
                ElementsAre("component/new.g"));
    ASSERT_NE(alone->GetPrivateFolder(), nullptr);
    EXPECT_NE(alone->GetPrivateFolder()->FindItem(u"helper", kExtensions, CaseSensitive), nullptr);

    write({"component/private/g.g"});
    EXPECT_THAT(refresh(), ElementsAre("refreshed component/private"));
    folder.remove("alone/private");
    // A private folder off the path that vanishes is announced as refreshed, not as removed.
    EXPECT_THAT(refresh(), ElementsAre("refreshed alone/private"));
    EXPECT_THAT(refresh(), IsEmpty());
    EXPECT_THAT(warnings, IsEmpty());
}

TEST_F(SearchPathTest, EntriesAtAndAboveANotifiedFolderAreReportedOnce) {
    write({"a/+p/+q/f.g", "b/f.g"});
    link("link", "a");
    set_path({"a", "b"});

    // The link is resolved first, so the entries at and above a/+p are marked. Nothing is
    // published yet; the next refresh reports them once even though the disk has not changed, and
    // leaves out a/+p/+q below and b beside them.
    NotifyUpstreamPathEntriesOfPossibleSpecialSubfolderChanges(at("link/+p"), *events);

    EXPECT_THAT(published, IsEmpty());
    EXPECT_THAT(refresh(), ElementsAre("refreshed a a/+p"));
    EXPECT_THAT(refresh(), IsEmpty());
}

TEST_F(SearchPathTest, ToolboxCacheIsReplacedWholeOrNotAtAll) {
    write({"root/toolbox/lang/@C/f.g", "root/other/g.g", "out/blocked/inner"});
    auto const save = [&](auto file, auto root) {
        WriteToolboxPathCache(at(file), at(root), GetPathEntryFactory());
    };
    // Reads word by word and so drops all white space, which keeps the comparison independent of
    // the layout.
    auto const saved = [&] {
        std::ifstream file(folder.path("out/cache.json"));
        std::string words;
        for (std::string word; file >> word;) words += word;
        return words;
    };

    save("out/cache.json", "root");
    EXPECT_THROW(save("out/cache.json", "none"), UnableToSaveToolboxCacheException);
    // The target is a folder with a file in it, so it cannot be replaced by a file.
    EXPECT_THROW(save("out/blocked", "root"), UnableToSaveToolboxCacheException);

    // The first cache must have survived both failures. Keys are relative to the root, and
    // root/other is absent because only folders under toolbox are written.
    EXPECT_EQ(saved(), R"({"toolbox/lang":[],"toolbox/lang/@C":["f.g"]})");
    // Only cache.json and blocked may be there, so a failed write leaves no partial file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path("out")), {}), 2);
}

}  // namespace
