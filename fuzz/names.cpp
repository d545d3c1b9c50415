// Gives one name, as a user might type it, to every call that takes one.
//
// An input is a byte of option bits and then the name in UTF-8, in which "{cwd}" stands for the
// working folder, "{d800}" for any UTF-16 unit and "{255*ab}" for 255 units of "abab...".
#include <algorithm>
#include <array>
#include <charconv>
#include <memory>

#include "fuzz/sandbox.hpp"
#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"
#include "g_dispatcher2/call_frame.hpp"
#include "g_dispatcher2/file_queries.hpp"
#include "g_dispatcher2/function_api.hpp"
#include "g_dispatcher2/gdWhichInfo.hpp"
#include "platform/arrays/classes.hpp"
#include "platform/storage/iri.hpp"
#include "platform/text/convert.hpp"

namespace fuzz {
namespace {

using tq::i18n::ustring_to_utf8;
using tq::i18n::utf8_to_ustring;

/// Twice the longest limit.
constexpr std::size_t kMaxNameLength = 8704;
/// A dispatcher never frees a name.
constexpr int kNamesPerHost = 200;
/// A recorded file name costs a search for each of its folders.
constexpr std::ptrdiff_t kMaxRecordedFolders = 32;

// Only the low four bits of an input's first byte matter. A byte of 5, for example, is 1 + 4: it
// keeps all candidates and asks from inside a running function.
enum Option : std::uint8_t {
    kAllCandidates = 1,
    kIgnoreDynamicMethods = 2,
    kFromRunningFunction = 4,
    kForeignSeparators = 8,
};

struct Input {
    bool has(Option option) const { return (options & option) != 0; }

    std::uint8_t options;
    std::string bytes;  ///< the name as it was written, which may be ill-formed
    std::u16string name;
};

/// What the text between two braces stands for.
std::u16string expand(std::string_view code) {
    if (code == "cwd") return Sandbox::get().folder.upath("work");
    std::size_t const star = code.find('*');
    std::size_t number = 0;
    // Without a star the digits are hexadecimal, so "2f" gives a slash; with one they are decimal
    // and end at the star. Text that is no number leaves zero, which makes a NUL unit here and an
    // empty text below.
    std::from_chars(code.begin(), code.end(), number, star == code.npos ? 16 : 10);
    if (star == code.npos) return {static_cast<char16_t>(number)};

    std::u16string const piece = utf8_to_ustring(code.substr(star + 1));
    // An empty piece must give length zero, or the loop below would never end, and the cap keeps a
    // huge number from filling the memory. For "5*ab" the loop makes "ababab", which is then cut
    // to "ababa".
    std::size_t const length = piece.empty() ? 0 : std::min(number, kMaxNameLength);
    std::u16string text;
    while (text.size() < length) text += piece;
    return text.substr(0, length);
}

// Each round handles one pair of braces: "a{2f}b" adds "a", then a slash, and the last round adds
// the rest, "b". The length is tested only between rounds, so a name may pass the limit, and what
// is left of the text at that point is dropped.
std::u16string decode(std::string_view text) {
    std::u16string name;
    while (name.size() < kMaxNameLength) {
        std::size_t const open = text.find('{');
        std::size_t const close = text.find('}', open);
        // Text without an opening brace ends here too, since a search from npos finds nothing. An
        // unclosed brace stays in the name.
        if (close == text.npos) return name + utf8_to_ustring(text);
        name += utf8_to_ustring(text.substr(0, open));
        name += expand(text.substr(open + 1, close - open - 1));
        text.remove_prefix(close + 1);
    }
    return name;
}

// The dispatcher's built-in file name passes without a look at the disk.
void require_existing(Gdispatcher const& dispatcher, std::u16string const& path) {
    require(path == dispatcher.builtin_file_name ||
                (Sandbox::get().contains(path) && std::filesystem::exists(ustring_to_utf8(path))),
            "a path that is found exists in the sandbox: " + ustring_to_utf8(path));
}

/// Shows what the analysis of the name has left in the query.
struct OpenQuery : gdWhichInfo {
    using gdWhichInfo::gdWhichInfo;

    void require_sound_analysis() const {
        for (FolderText const* text : {&folder_, &class_folder_}) {
            auto const end = std::ranges::find(*text, u'\0');
            require(end != text->end(), "a folder text is terminated");
            require(end == text->begin() || end[-1] == u'/', "a folder text ends with a separator");
        }
        require(!extension_ ||
                    (*extension_ == u'.' && std::u16string_view(hname_).ends_with(extension_)),
                "the extension is the name's end");
    }
};

void ask_which(Gdispatcher& dispatcher, Input const& input) {
    OpenQuery query(&dispatcher, input.name.c_str(), 0, input.has(kAllCandidates), nullptr,
                    input.has(kIgnoreDynamicMethods));
    // The search comes first, because the checks below read what it leaves in the query.
    char16_t const* const best = query.find();
    auto const& paths = query.candidate_paths();
    query.require_sound_analysis();
    require(paths.size() == query.candidate_functions().size(), "each candidate has a path");
    require(input.has(kAllCandidates) || paths.size() <= 1, "only the best candidate is kept");
    // This compares addresses, not texts: the answer must be the very pointer at the head of the
    // list.
    require(best == (paths.empty() ? nullptr : paths.front()), "the best candidate is the first");
    for (char16_t const* path : paths) require_existing(dispatcher, path);
}

void find_function(Gdispatcher& dispatcher, Input const& input) {
    // With a full path the finder looks at the disk, wherever the text says.
    bool const is_full_path =
        input.name.starts_with(u'/') || velmar::storage::vfs::hasIRIPrefix(input.name);
    // The raising finder is told to refuse a full path that lies outside the sandbox or contains
    // "..".
    bool const accept_full_path = !is_full_path || Sandbox::get().contains(input.name);

    Gfh_GANTRO_fn* const quiet = gdFindFunctionFromUserSpecifiedName(input.name.c_str());
    Gfh_GANTRO_fn* raising = nullptr;
    if (succeeds([&] { raising = gdFindFunction(&dispatcher, input.name, accept_full_path); })) {
        require(raising, "the finder that raises never answers null");
    }
    // A null from the quiet finder demands nothing. Once it has found a handle, an error from the
    // raising one, which leaves null, breaks the rule too.
    require(!quiet || quiet == raising || input.has(kFromRunningFunction), "the finders agree");
}

void find_file(Gdispatcher& dispatcher, Input const& input) {
    // Both calls share this buffer, so it is read only after one of them has answered yes.
    std::array<char16_t, gdFileNameCapacity> path{};
    if (gdIsGantroFile(input.name.c_str(), path.data(), input.has(kIgnoreDynamicMethods)) != 0) {
        require_existing(dispatcher, path.data());
    }
    if (gdFindFirstFileName(input.name.c_str(), /*exact_name=*/false, path.data())) {
        require_existing(dispatcher, path.data());
    }
    if (std::u16string folder; gdIsDirOnPath(input.name, folder)) {
        require_existing(dispatcher, folder);
    }
}

void analyse(Gdispatcher& dispatcher, Input const& input) {
    char16_t const* const name = input.name.c_str();
    char16_t const* dot = nullptr;
    char16_t const* slash = nullptr;
    dispatcher.is_PartialPath(name, &dot, &slash);
    // The addresses are compared as positions in the name. In "a/f.g" the slash is at 1 and the
    // dot at 3, but in "a.b/f" the dot comes first, so the two must not be reported together.
    require((!dot || *dot == u'.') && (!slash || *slash == u'/') && (!dot || !slash || slash < dot),
            "a partial path's extension follows its last separator");

    int funcidx = 0;
    char16_t const* const extension = dispatcher.get_funcidx_and_extension(name, funcidx);
    // The test of dot must precede the comparison, as a string view cannot be made from null. Here
    // the texts are compared, and a dot without an extension is allowed.
    require(!extension || (funcidx != 0 && dot && std::u16string_view(extension) == dot),
            "an extension comes with a function");
}

// The texts fill the fields by position, so there must not be more texts than fields.
Gprotected_gxArray make_struct(std::span<char const* const> fields,
                               std::initializer_list<std::u16string_view> texts) {
    Gprotected_gxArray record(gxCreateStructMatrix(1, 1, fields));
    int field = 0;
    for (auto text : texts) gxSetFieldByNumber(record.get(), 0, field++, gxCreateString(text));
    return record;
}

void find_recorded_file(Gdispatcher& dispatcher, Input const& input) {
    auto const is_separator = [](char16_t unit) { return unit == u'/' || unit == u'\\'; };
    // Both kinds of separator count, whichever convention is chosen. "{8704*a/}" decodes to 4352
    // slashes and is skipped.
    if (std::ranges::count_if(input.name, is_separator) > kMaxRecordedFolders) return;

    char const* conventions[] = {"pathsep", "filesep", "classmark"};
    char const* const file[] = {"file"};
    auto const file_system = input.has(kForeignSeparators)
                                 ? make_struct(conventions, {u";", u"\\", u"#"})
                                 : make_struct(conventions, {u":", u"/", u"@"});
    bool unresolved = false;
    char16_t const* const path =
        gdGetNormalizedFilename(&unresolved, &dispatcher, file_system.get(),
                                make_struct(file, {input.name}).get(), conventions);
    // The flag must be set exactly when a name that is not empty gets no path. A name that begins
    // with NUL counts as empty.
    require(unresolved == (!path && input.name[0] != u'\0'), "a named file is found or unresolved");
    // Inserting an interned text gives back its own address, whereas another copy of that text
    // would get a different one.
    require(!path || path == dispatcher.unicode_names->insert(path), "the answer is interned");
    if (path && *path != u'%') require_existing(dispatcher, path);
}

void acquire(Gdispatcher& dispatcher, Input const& input) {
    Brennvik::Dispatcher::IsValidFunctionName(input.name);
    gdAcquireGantroFunctionInPath(&dispatcher, *dispatcher.GetCurrentPath(), input.name);
    qa_gdAcquireGantroFunction_helper(&dispatcher, ustring_to_utf8(input.name).c_str());
}

void clear(Gdispatcher& /*dispatcher*/, Input const& input) {
    gdClearFunctionsByName(input.name.c_str());
    // These are the bytes as written, with the braces not expanded.
    gdClearFunctionsByName(input.bytes.c_str());
}

// They run in this order, with clearing last, so that it cannot take away what the others look for
// in the same round.
constexpr std::array kCalls = {ask_which,          find_function, find_file, analyse,
                               find_recorded_file, acquire,       clear};

Host& recent_host() {
    Sandbox::get();  // made first, so that it outlives the host
    static std::optional<Host> host;
    static int uses = 0;
    // This holds for uses 0, 200, 400 and so on, so the first call makes a host too.
    if (uses++ % kNamesPerHost == 0) {
        host.reset();
        host.emplace();
        // This runs before any name is tried, and try_name checks after each input that the
        // function has not been cleared.
        host->run("resident");
        gxDefineClass("p.H", host->dispatcher().object_system->GetTypeIndex("p.H"), "handle");
    }
    return *host;
}

void try_name(Input const& input) {
    Host& host = recent_host();
    Gdispatcher& dispatcher = host.dispatcher();
    // Whatever was asked or cleared before, this loads a file with local, private and imported
    // names.
    require(succeeds([&] { host.run("f"); }), "the host still runs a function");
    {
        // The frame must end with this block, because require_rest demands that no function is
        // executing.
        std::optional<gdFunctionCallProtectedDispatcher> frame;
        if (input.has(kFromRunningFunction)) {
            frame.emplace(gdFindFunctionFromUserSpecifiedName(u"f"), false, &dispatcher, true);
        }
        // Each call is guarded on its own, so an error in one does not keep the others from
        // running.
        for (auto const call : kCalls) succeeds([&] { call(dispatcher, input); });
    }
    host.require_rest();
    require(!gdIsClear(gdFindFunctionFromUserSpecifiedName(u"resident")), "a locked file stays");
}

}  // namespace
}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    // Without a first byte there are no options; a single byte is an input with an empty name.
    if (size == 0) return 0;
    std::string_view const text = fuzz::as_text(data + 1, size - 1);
    fuzz::try_name({data[0], std::string(text), fuzz::decode(text)});
    return 0;
}
