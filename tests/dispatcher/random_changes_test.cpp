// One long-lived dispatcher against a model of the precedence rules, under random changes.
#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <stdexcept>

#include "tests/support/world.hpp"

namespace {

constexpr unsigned kSeeds = 8;
constexpr int kSteps = 200;
constexpr int kQuestionsPerStep = 12;

/// "LANG" stands for the folder of the builtins, of which "disp" is one.
constexpr char kBuiltinFolder[] = "LANG";
constexpr std::array kFolders{"a", "b", "c"};
constexpr std::array kSpecialFolders{"/private", "/@double", "/@Shape",    "/@Shape/private",
                                     "/+p",      "/+p/@C",   "/+p/private"};
constexpr std::array kStems{"f", "f", "F", "g", "disp", "Shape", "C"};
constexpr std::array kNames{"f", "f", "F", "g", "disp", "Shape", "C", "p.f", "p.g", "p.C"};
/// ".w" outranks ".g".
constexpr std::array kExtensions{".g", ".g", ".w"};
constexpr std::array kArgumentClasses{"", "", "double", "Shape", "p.C"};

struct Question {
    std::string name;
    std::string argument_class;  // empty for no argument
    std::string caller;          // a file; empty for the prompt
};

std::string FolderOf(std::string const& file) { return file.substr(0, file.rfind('/')); }

/// The disk and the path, and what a call gives on them when nothing is cached.
struct Model {
    /// The text that the function gives, "builtin" or "error".
    std::string Answer(Question const& question) const {
        std::string const& name = question.name;
        if (name.starts_with("p.")) {
            std::string const* text = name == "p.C" ? FirstOnPath("/+p/@C/C") : nullptr;
            if (!text) text = FirstOnPath("/+p/" + name.substr(2));
            return text ? *text : "error";
        }
        for (auto const* text : {Private(question), Method(question), Constructor(name)}) {
            if (text) return *text;
        }
        for (std::string const& folder : path) {
            if (folder == kBuiltinFolder && name == "disp") break;
            if (auto const* text = TextOf(folder + "/" + name)) return *text;
        }
        return name == "disp" ? "builtin" : "error";
    }

    std::string const* TextOf(std::string const& stem) const {
        for (char const* extension : {".w", ".g"}) {
            if (auto file = files.find(stem + extension); file != files.end()) return &file->second;
        }
        return nullptr;
    }

    std::string const* FirstOnPath(std::string const& relative_stem) const {
        for (std::string const& folder : path) {
            if (auto const* text = TextOf(folder + relative_stem)) return text;
        }
        return nullptr;
    }

    std::string const* Private(Question const& question) const {
        if (question.caller.empty()) return nullptr;
        std::string const folder = FolderOf(question.caller);
        return TextOf(folder + (folder.ends_with("/private") ? "/" : "/private/") + question.name);
    }

    std::string const* Method(Question const& question) const {
        std::string const& type = question.argument_class;
        bool const is_constructor = type == "p." + question.name;
        if (type.empty() || is_constructor) return nullptr;
        return FirstOnPath((type == "p.C" ? "/+p/@C/" : "/@" + type + "/") + question.name);
    }

    std::string const* Constructor(std::string const& name) const {
        return FirstOnPath("/@" + name + "/" + name);
    }

    std::map<std::string, std::string> files;
    std::vector<std::string> path;
};

struct Hooks : gdPathNotification {
    void refresh_notification(int, int*, int*) override { react(); }
    void function_rebind_notification(Gfh_GANTRO_fn*) override { react(); }

    std::function<void()> react;
};

enum class Conduct { Quiet, Throwing, LookingUp };

class Scenario : test::World {
public:
    Scenario(unsigned seed, bool stacks, bool batched, Conduct conduct)
        : World(Deferred), random_(seed), conduct_(conduct) {
        options.stacks = stacks;
        options.class_system = classes_;
        start();
        interpreter().services().events->setExceptionHandler([](std::exception_ptr) {});
        dispatcher().set_Constructor(intern(u".w"), 1'000'000, nullptr,
                                     dispatcher().get_Constructor(intern(u".g")));
        for (char const* folder : kFolders) work.make_folder(folder);
        model_.path = {kBuiltinFolder};

        auto* hooks = new Hooks;
        hooks->use_refresh_notification = batched;
        hooks->react = [this] { React(); };
        dispatcher().takeOwnershipOfPathNotification(hooks);
    }

    ~Scenario() { stop(); }

    /// Only some questions follow each change, so that changes meet caches in every state.
    void Play() {
        for (int step = 0; step < kSteps; ++step) {
            Change();
            for (int i = 0; i < kQuestionsPerStep; ++i) {
                Question const question = RandomQuestion();
                ASSERT_EQ(Ask(question), model_.Answer(question))
                    << question.name << "(" << question.argument_class << ") from '"
                    << question.caller << "' after" << history_;
            }
            ASSERT_EQ(dispatcher().isBuiltinOnPath(index("disp")), IsOnPath(kBuiltinFolder))
                << history_;
        }
    }

private:
    bool OneIn(unsigned cases) { return random_() % cases == 0; }

    template <class Range>
    auto const& Pick(Range const& range) {
        return *std::next(range.begin(), static_cast<long>(random_() % range.size()));
    }

    bool IsOnPath(std::string const& folder) const {
        return std::count(model_.path.begin(), model_.path.end(), folder) > 0;
    }

    void Note(std::string const& event) { history_ += "\n  " + event; }

    void Change() {
        if (OneIn(4)) return OnPathEvents([&] { SetPath(); });
        if (OneIn(10)) {
            Note("clear");
            run("clear");
            return;
        }
        do {
            ChangeDisk();
        } while (OneIn(2));
        if (OneIn(5)) OnPathEvents([&] { SetPath(); });
        Note("refresh");
        OnPathEvents([&] { refresh(); });
    }

    void SetPath() {
        if (OneIn(2)) {
            model_.path = {kBuiltinFolder};
            model_.path.insert(model_.path.end(), kFolders.begin(), kFolders.end());
            std::erase_if(model_.path, [&](auto const&) { return OneIn(4); });
        }
        std::shuffle(model_.path.begin(), model_.path.end(), random_);

        std::string text;
        for (std::string const& folder : model_.path) {
            text += (folder == kBuiltinFolder ? root.path("toolbox/lang") : folder) + ":";
        }
        Note("path " + text);
        set_path(text);
    }

    void ChangeDisk() {
        std::string const folder = Pick(kFolders);
        if (OneIn(40)) {
            Remove(folder);
            return work.make_folder(folder);
        }
        if (OneIn(10)) return Remove(folder + Pick(kSpecialFolders));
        if (!model_.files.empty() && OneIn(2)) {
            std::string const file = Pick(model_.files).first;
            return OneIn(3) ? Write(file) : Remove(file);
        }
        std::string file = folder + (OneIn(3) ? "" : Pick(kSpecialFolders));
        file.append("/").append(Pick(kStems)).append(Pick(kExtensions));
        Write(file);
    }

    void Write(std::string const& file) {
        std::string const text = file + " #" + std::to_string(++version_);
        Note("write " + text);
        write(file, "'" + text + "'");
        model_.files[file] = text;
    }

    void Remove(std::string const& target) {
        Note("remove " + target);
        remove(target);
        std::erase_if(model_.files, [&](auto const& file) {
            return file.first == target || file.first.starts_with(target + "/");
        });
    }

    void OnPathEvents(std::function<void()> const& change) {
        hooks_react_ = true;
        change();
        hooks_react_ = false;
    }

    void React() {
        if (!std::exchange(hooks_react_, false)) return;
        if (conduct_ == Conduct::LookingUp) Resolve({Pick(kNames), Pick(kArgumentClasses), ""});
        hooks_react_ = true;
        if (conduct_ == Conduct::Throwing && OneIn(3)) throw std::runtime_error("hook");
    }

    Question RandomQuestion() {
        Question question{Pick(kNames), Pick(kArgumentClasses), ""};
        if (!model_.files.empty() && OneIn(2)) {
            std::string const& caller = Pick(model_.files).first;
            if (IsOnPath(caller.substr(0, caller.find('/')))) question.caller = caller;
        }
        return question;
    }

    Gfunction_handle* Resolve(Question const& question) {
        int const nin = question.argument_class.empty() ? 0 : 1;
        int typeidx = nin == 0 ? 0 : classes_->reserve_index(question.argument_class);
        return dispatcher().lookup(question.caller.empty() ? nullptr : function(question.caller),
                                   index(question.name), nin, &typeidx, Gdispatcher::Defer);
    }

    std::string Ask(Question const& question) {
        Gfunction_handle* const handle = Resolve(question);
        std::string const kind = file_of(handle);
        if (kind == "error" || kind == "builtin") return kind;
        std::string text;
        std::string const error =
            error_of([&] { text = test::printed(call(handle, 1)[0].get()); }).id;
        return error.empty() ? text : kind + " raised " + error;
    }

    std::shared_ptr<host::ClassSystem> classes_ = std::make_shared<host::ClassSystem>();
    std::mt19937 random_;
    Conduct conduct_;
    bool hooks_react_ = false;
    Model model_;
    int version_ = 0;
    std::string history_;
};

void PlayAllSeeds(Conduct conduct) {
    for (unsigned seed = 0; seed < kSeeds && !testing::Test::HasFailure(); ++seed) {
        bool const stacks = seed % 2 == 0;
        bool const batched = seed / 2 % 2 == 0;
        SCOPED_TRACE(testing::Message()
                     << "seed " << seed << ", stacks " << stacks << ", batched " << batched);
        Scenario(seed, stacks, batched, conduct).Play();
    }
}

TEST(RandomChangesTest, DispatcherRunsWhatTheModelNames) { PlayAllSeeds(Conduct::Quiet); }
TEST(RandomChangesTest, HooksThatThrowChangeNoAnswer) { PlayAllSeeds(Conduct::Throwing); }
TEST(RandomChangesTest, HooksThatLookNamesUpChangeNoAnswer) { PlayAllSeeds(Conduct::LookingUp); }

}  // namespace
