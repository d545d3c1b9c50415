// The command that tells running code which file it is in.
#include <string_view>

#include "builtin/text_arguments.hpp"
#include "dispatcher/codecs.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/Glm_GANTRO_fn_impl.hpp"
#include "g_dispatcher2/commands.hpp"
#include "g_dispatcher2/function_api.hpp"

namespace {

/// The file of the function that called the command; null when that has none. Without a current
/// dispatcher no function runs.
char16_t const* CallingFile(Gdispatcher const* dispatcher) {
    Gfh_GANTRO_fn const* caller =
        dispatcher ? dispatcher->GetCurrentlyExecutingFunctionNotBuiltin() : nullptr;
    if (!caller || !caller->get_LoadModule()->is_file()) return nullptr;
    char16_t const* path = caller->get_LoadModule()->get_hFullPath();
    return gdIsFilelessPath(path) ? nullptr : path;
}

/// "A.B" for a folder that lies in or is "@B", which lies in "@A"; else the empty text.
std::u16string NestedClassName(std::u16string_view folder) {
    constexpr std::u16string_view mark = u"/@";
    std::size_t const inner = folder.rfind(mark);
    if (inner == folder.npos) return {};
    std::size_t const outer = folder.substr(0, inner).rfind(mark);
    if (outer == folder.npos) return {};
    auto const name_at = [&](std::size_t position) {
        std::u16string_view const rest = folder.substr(position + mark.size());
        return std::u16string(rest.substr(0, rest.find(u'/')));
    };
    return name_at(outer) + u'.' + name_at(inner);
}

std::u16string RunningClassName(Gdispatcher& dispatcher) {
    char const* name = dispatcher.object_system->GetClassName(gdGetCurrentGGexfileTag(&dispatcher));
    return !name || std::string_view(name) == ":all:" ? u"" : gdUtf8ToUtf16(name);
}

std::u16string Describe(Gdispatcher& dispatcher, std::u16string_view path,
                        std::u16string_view option) {
    std::u16string_view const folder = path.substr(0, path.rfind(u'/') + 1);
    if (option == u"class") {
        std::u16string const nested = NestedClassName(folder);
        return nested.empty() ? RunningClassName(dispatcher) : nested;
    }
    std::u16string_view const file_name = path.substr(folder.size());
    std::u16string const stem(file_name.substr(0, file_name.rfind(u'.')));
    return option == u"fullpath" ? std::u16string(folder) + stem : stem;
}

}  // namespace

void gdFullGfilename(int nout, gxArray_tag** outs, int nin, gxArray_tag** ins) {
    gdCheckArity(nout, 1, nin, 0, 1);
    Gdispatcher* dispatcher = Gdispatcher::getDispatcher();
    bool const has_option = nin == 1 && Brennvik::String::isNonMissingScalarText(ins[0]);
    std::u16string_view const option = has_option ? gdGetStringArgument(ins[0], false) : u"";
    char16_t const* path = CallingFile(dispatcher);
    outs[0] = gxCreateString(path ? Describe(*dispatcher, path, option) : u"");
}
