#include "dispatcher/usage_logging.hpp"

#include <algorithm>
#include <string>

#include "g_dispatcher2/Gdispatcher.hpp"
#include "platform/diagnostics/logger.hpp"
#include "platform/usage/usage_data.hpp"

namespace {

using velmar::storage::vfs::CanonicalAbsoluteIRI;

/// The mode in which the synthetic scopes count as user code.
constexpr int kScopesAreUserCode = 2;
constexpr velmar::core::log::Level kTraceLevel = 1;

velmar::core::log::Logger const usage_logger("ruvo_dispatcher");
/// Known to the host's logging by its name; it receives no lines.
velmar::core::log::Logger const ruvo_logger("ruvo");

/// Answers false when the host's usage service deleted the function, which is not read again then.
[[gnu::cold, gnu::noinline]] bool Record(Gfh_GANTRO_fn* const& callee) {
    ruvo::logFunctionUsage(callee->getRUVOFullName(nullptr));
    if (!callee) return false;
    callee->setRUVOProcessed(true);
    return true;
}

[[gnu::cold, gnu::noinline]] void Trace(bool logged, Gfh_GANTRO_fn const* caller,
                                        Gfh_GANTRO_fn const& callee, int mode) {
    std::string const outcome = logged ? "logged" : "skipped";
    std::string const caller_name = caller ? caller->getRUVOFullName(nullptr) : "nullptr";
    usage_logger.write(kTraceLevel, outcome + " logFunctionUsageMaybe(" + caller_name + ", " +
                                        callee.getRUVOFullName(nullptr) + ", " +
                                        std::to_string(static_cast<unsigned>(mode)) + ")");
}

}  // namespace

bool logFunctionUsageMaybe(Gfh_GANTRO_fn* const& caller, Gfh_GANTRO_fn* const& callee, int mode,
                           bool from_scope) {
    bool const from_user_code =
        caller && !caller->isBrennvikCode() && (!from_scope || mode == kScopesAreUserCode);
    if (from_user_code) callee->setCalledFromUserCode(true);

    bool const logged = from_user_code && callee->isBrennvikCode();
    if (logged && !Record(callee)) return false;
    if (usage_logger.enabled(kTraceLevel)) Trace(logged, caller, *callee, mode);
    return true;
}

void Gdispatcher::addRUVOableRoot(CanonicalAbsoluteIRI const& root) {
    usage_logging_roots.push_back(root);
}

bool Gdispatcher::isOrUnderRUVOableRoot(CanonicalAbsoluteIRI const& folder) const {
    return std::ranges::any_of(usage_logging_roots,
                               [&](auto const& root) { return root.isAncestorOf(folder); });
}
