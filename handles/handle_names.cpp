// A handle's complete name is its file, ">" and its function; its partial name is what users see.
#include <optional>
#include <string_view>

#include "builtin/text_arguments.hpp"
#include "dispatcher/codecs.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"
#include "g_dispatcher2/commands.hpp"
#include "platform/names/memory.hpp"
#include "search/partial_path.hpp"

namespace {

constexpr auto npos = std::u16string_view::npos;

/// How a synthetic name that holds "@" is shown; nothing when it needs no change.
std::optional<std::u16string> AdjustClassName(std::u16string const& name, char16_t const* hpath) {
    std::size_t const at = name.find(u'@');
    if (at == npos || name.starts_with(u'%')) return std::nullopt;

    std::u16string_view const path = hpath ? hpath : u"";
    if (!path.starts_with(u'%') || path.starts_with(u"%script%"))
        return (name.starts_with(u"create_tch%") ? u"create" : u"") + name.substr(at);

    // A path of the form "%prefix/%..." lends its prefix.
    std::size_t const prefix_end = path.find(u'%', 1);
    if (prefix_end == npos || path[prefix_end - 1] != u'/') return std::nullopt;
    std::u16string const prefix(path.substr(1, prefix_end - 1));
    return prefix + (name.starts_with(u"tc%") ? name.substr(at) : name);
}

}  // namespace

std::u16string Gfh_GANTRO_fn_impl::get_unicodefuncname() const {
    return dispatcher_->get_unicodefuncname(funcidx_);
}

char const* Gfh_GANTRO_fn_impl::get_hfuncname() const {
    return dispatcher_->get_hfuncname(funcidx_);
}

std::u16string Gfh_GANTRO_fn_impl::get_complete_unicode_external_name() const {
    char16_t const* const path = module_->get_hFullPath();
    std::u16string name = path ? path : get_unicodefuncname();
    if (name.starts_with(u'%')) name.clear();
    return name;
}

char const* Gfh_GANTRO_fn_impl::get_complete_external_name() const {
    char16_t const* const path = module_->get_hFullPath();
    char const* const name =
        path ? dispatcher_->intern_name(gdUtf16ToDefault(path)) : get_hfuncname();
    return name[0] == '%' ? nullptr : name;
}

std::u16string Gfh_GANTRO_fn_impl::get_complete_unicode_name() const {
    std::u16string name = get_unicodefuncname();
    filterSyntheticName(name);
    auto const adjusted = AdjustClassName(name, module_->get_hFullPath());

    std::u16string external = get_complete_unicode_external_name();
    if (external.empty()) return adjusted.value_or(u"%");
    if (gdIsAbsoluteLocation(external)) external += u'>' + adjusted.value_or(name);
    return external;
}

char const* Gfh_GANTRO_fn_impl::get_complete_name() const {
    if (!complete_name_)
        complete_name_ = dispatcher_->intern_name(gdUtf16ToDefault(get_complete_unicode_name()));
    return complete_name_;
}

char const* Gfh_GANTRO_fn_impl::get_partial_name() const {
    if (!partial_name_) {
        ktUniquePtr<char> const name(gdPartialFunctionName(get_complete_name()));
        partial_name_ = dispatcher_->intern_name(name ? name.get() : "");
    }
    return partial_name_;
}

std::u16string Gfh_GANTRO_fn_impl::get_partial_unicode_name() const {
    return gdPartialFunctionName(get_complete_unicode_name());
}

std::u16string Gfh_GANTRO_fn_impl::GetUserVisibleFullFunctionName() const {
    bool const is_dotted = partial_name_ && std::string_view(partial_name_).find('.') != npos;
    if (module_->AreModuleInternalsVisibleToUser() || is_dotted) return get_complete_unicode_name();
    return module_->get_FunctionHandle()->get_complete_unicode_name();
}

std::string Gfh_GANTRO_fn_impl::getRUVOFullName(Gfh_GANTRO_fn const* /*caller*/) const {
    std::string_view const name = get_complete_name();
    return std::string(name.substr(0, name.rfind('%')));
}

void gdFileMarker(int nout, gxArray_tag** outs, int nin, gxArray_tag** /*ins*/) {
    gdCheckArity(nout, 1, nin, 0, 0);
    outs[0] = gxCreateString(u">");
}
