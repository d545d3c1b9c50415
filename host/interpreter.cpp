#include "host/interpreter.hpp"

#include <boost/core/noncopyable.hpp>

#include "g_dispatcher2/resolver.hpp"
#include "host/call_stack.hpp"
#include "host/class_system.hpp"
#include "host/evaluator.hpp"
#include "host/printer.hpp"
#include "platform/arrays/array_lists.hpp"
#include "platform/errors/raise.hpp"
#include "platform/filesystem/pathname.hpp"
#include "platform/text/convert.hpp"

namespace host {
namespace {

using namespace Brennvik::GantroComponents;
using namespace Brennvik::PathManagement;

// Both lie below the install root.
constexpr std::u16string_view kDefaultPath = u"toolbox/lang";
constexpr std::u16string_view kFileKindBundle = u"bin/tarvix64/builtins/code_files.so";

std::u16string installed(std::u16string_view relative) {
    return tq::filesystem::detail::concatenate_pathname(tq::filesystem::get_install_path(),
                                                        relative);
}

/// Frees, at its end, every temporary array that was made and not freed during its life.
struct ArrayListScope : private boost::noncopyable {
    ArrayListScope() { matrix::pushArrayListContext(); }
    ~ArrayListScope() { matrix::popArrayListContext({}, std::uncaught_exceptions() > 0); }
};

void set_folders(IMainSearchPathManager& manager, std::vector<std::u16string> const& texts) {
    velmar::core::except::Notification warnings;
    auto const& working_folder = Brennvik::current_working_folder::GetCurrentWorkingFolder();
    manager.SetPath(ConvertUstringRangeToAbsoluteIRIs(texts, working_folder, warnings), warnings);
    for (auto const& warning : warnings) gxWarningMsgId(warning.get());
}

void load_file_kind(Gdispatcher& dispatcher) {
    char16_t const* const path = dispatcher.unicode_names->insert(installed(kFileKindBundle));
    for (Glm_GANTRO_fn* module : dispatcher.load_modules) {
        if (module->get_hFullPath() == path) return module->load();
    }
}

}  // namespace

Services::Services()
    : events(gnutil::eventmgr::createLocalEventMgr()),
      registry(CreateAndSetComponentRegistry(events, GetCurrentPathFactory())),
      components(CreateSearchableComponentFactory(registry)),
      path_manager(CreateMainSearchPathManager(events, registry, components)) {
    SetMainSearchPathManager(path_manager);
}

Interpreter::Interpreter(Options options)
    : class_system_(options.class_system ? options.class_system : std::make_shared<ClassSystem>()) {
    std::vector<char16_t const*> excluded;
    for (std::u16string const& bundle : options.excluded_bundles) {
        excluded.push_back(bundle.c_str());
    }
    excluded.push_back(nullptr);

    dispatcher_ = std::make_unique<Gdispatcher>(*class_system_, services_.events, excluded.data(),
                                                nullptr, &names_, nullptr, options.logger);
    // A new dispatcher batches its notifications until it is given an object that says not to.
    dispatcher_->takeOwnershipOfPathNotification(new gdPathNotification);
    Gdispatcher::setDispatcher(dispatcher_.get());
    dispatcher_->ConfigureGCOSAndBuiltin(excluded.data(), nullptr);

    resolver_ = Brennvik::Dispatcher::CreateResolver(
        dispatcher_->GetCurrentSearchSpace(), *services_.registry, *services_.components,
        *class_system_, *dispatcher_, services_.events);
    dispatcher_->resolver = resolver_.get();
    if (options.stacks) {
        auto const stack = std::make_shared<CallStack>();
        dispatcher_->frame_stack = stack;
        dispatcher_->execution_stack = stack;
    }

    if (options.path) {
        set_path(*options.path);
    } else {
        set_folders(*services_.path_manager, {installed(kDefaultPath)});
    }
    if (options.load_file_kind) load_file_kind(*dispatcher_);
}

Interpreter::~Interpreter() { dispatcher_->resolver = nullptr; }

void Interpreter::set_path(std::string_view folders) {
    set_folders(*services_.path_manager, SplitGantroPath(tq::i18n::utf8_to_ustring(folders)));
}

void Interpreter::run(std::string_view line, std::string_view file, std::size_t line_number) {
    ArrayListScope const temporaries;
    gxArray_tag* output = nullptr;
    evaluate_at_top_level(*dispatcher_, line, {file, line_number}, 0, &output);
    if (auto const value = matrix::from_gantro(output)) print(value.get());
}

}  // namespace host
