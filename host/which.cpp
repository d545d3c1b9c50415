#include "host/which.hpp"

#include <algorithm>

#include "g_dispatcher2/gdWhichInfo.hpp"
#include "host/class_system.hpp"
#include "platform/text/convert.hpp"

namespace host {
namespace {

/// Reads "p.g" as a call does, when the package p has a function g. The base takes it for a file.
class Query final : public gdWhichInfo {
public:
    Query(Gdispatcher& dispatcher, std::u16string const& name, bool all)
        : gdWhichInfo(&dispatcher, name.c_str(), 0, all, nullptr, false) {}

    bool set_pfhgf_context() override {
        gdWhichInfo::set_pfhgf_context();
        if (extension_ && !has_folder_part() && names_package_member()) {
            funcidx_ = funcidx_with_extension_;
            extension_ = nullptr;
        }
        return true;
    }

private:
    bool names_package_member() const {
        int funcidx = funcidx_with_extension_;
        if (context_) {
            funcidx = dispatcher_->remap_import_funcidx(funcidx, context_->get_imports(true));
            funcidx =
                dispatcher_->remap_import_funcidx(funcidx, context_->get_star_based_imports());
        }
        return dispatcher_->object_system->FindFunctionForFuncidx(funcidx) != nullptr;
    }
};

}  // namespace

char16_t const* which(Gdispatcher& dispatcher, std::u16string const& name) {
    return Query(dispatcher, name, /*all=*/false).find();
}

std::vector<char16_t const*> which_all(Gdispatcher& dispatcher, std::u16string const& name) {
    Query query(dispatcher, name, /*all=*/true);
    query.find();
    std::vector<char16_t const*> paths = query.candidate_paths();

    // The query's own best may be a private function that the caller cannot see.
    auto const best = std::ranges::find(paths, which(dispatcher, name));
    if (best != paths.end()) std::rotate(paths.begin(), best, best + 1);

    // Of a package function the query learns only the file that wins.
    if (auto* const classes = dynamic_cast<ClassSystem*>(dispatcher.object_system)) {
        for (char16_t const* file : classes->package_files(tq::i18n::ustring_to_utf8(name))) {
            if (std::ranges::count(paths, file) == 0) paths.push_back(file);
        }
    }
    return paths;
}

}  // namespace host
