// A function without code lines can carry one breakpoint, at its entry.
#include <boost/make_shared.hpp>
#include <ostream>
#include <utility>

#include "dispatcher/codecs.hpp"
#include "dispatcher/lookup_errors.hpp"
#include "g_dispatcher2/Gdispatcher.hpp"
#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"
#include "g_dispatcher2/messages.hpp"

namespace {

class NonGFileBreakpointReporter final : public IBreakpointReporter {
public:
    NonGFileBreakpointReporter(std::u16string subject, std::string condition)
        : subject_(std::move(subject)), condition_(std::move(condition)) {}

    void fill_row(gxArray_tag* breakpoints, std::size_t index) const override {
        int field = 0;
        // The setter owns the value from the start, also when it refuses a missing element or
        // field, so nothing here may free it.
        auto const append = [&](gxArray_tag* value) {
            gxSetFieldByNumber(breakpoints, index, field++, value);
        };
        append(gxCreateString(subject_));
        append(gxCreateString(u""));
        append(gxCreateDoubleMatrix(0, 0));
        append(gxCreateDoubleMatrix(0, 0));
        append(CreateCellOfEmptyText());
        append(gxCreateString(condition_));
        append(gxCreateCellMatrix(0, 0));
    }

    void print(std::basic_ostream<char16_t>& out) const override {
        std::u16string text = u"Breakpoint is set for " + subject_ + u".\n";
        if (!condition_.empty()) {
            text += u"  Breakpoint for " + subject_ + u" has conditional expression \"" +
                    gdUtf8ToUtf16(condition_) + u"\".\n";
        }
        out.write(text.data(), static_cast<std::streamsize>(text.size())).flush();
    }

private:
    static gxArray_tag* CreateCellOfEmptyText() {
        Gprotected_gxArray cell(gxCreateCellMatrix(1, 1));
        gxSetCell(cell.get(), 0, gxCreateString(u""));
        return cell.release();
    }

    std::u16string subject_;
    std::string condition_;
};

}  // namespace

void Gfh_GANTRO_fn_impl::set_breakpoint(std::string const& location, std::string const& condition) {
    setBreakPoint(location.empty() ? 0 : 1, 0, condition.c_str(), false);
}

void Gfh_GANTRO_fn_impl::clear_breakpoint(std::string const& /*location*/) {
    clearBreakPoint(0, 0, nullptr, false);
}

void Gfh_GANTRO_fn_impl::report_breakpoints(std::u16string const& subject,
                                            BreakpointReporters& out) {
    if (!hasBreakPoint()) return;
    out.push_back(boost::make_shared<NonGFileBreakpointReporter>(
        subject, Gfh_GANTRO_fn_impl::getBreakpointCondition()));
}

void Gfh_GANTRO_fn_impl::setBreakPoint(int line, int /*column*/, char const* condition,
                                       bool frozen) {
    char const* const name = get_partial_name();
    if (line > 0) gxErrMsgId(GANTRO::dbstop::lineNumberNotApplicable(name));
    gxWarningMsgId(GANTRO::Debugger::dbstopForNonGfunction(name, name));

    if (!breakpoint_) breakpoint_ = std::make_shared<BreakpointRecord>();
    *breakpoint_ = {.condition = condition ? condition : "", .is_set = true, .is_frozen = frozen};
}

void Gfh_GANTRO_fn_impl::clearBreakPoint(int /*line*/, int /*column*/, char const* /*condition*/,
                                         bool frozen) {
    if (!breakpoint_) return;
    breakpoint_->is_set = false;
    breakpoint_->is_frozen = frozen;
}

bool Gfh_GANTRO_fn_impl::clearAllBreakPoints() {
    if (breakpoint_) breakpoint_->is_set = false;
    return true;
}

std::string Gfh_GANTRO_fn_impl::getBreakpointCondition() const {
    return breakpoint_ ? breakpoint_->condition : std::string();
}

void Gfh_GANTRO_fn_impl::stop_at_breakpoint() {
    // No frame is open yet, so the debugger is free to clear this function, even to delete it.
    Gdispatcher const& dispatcher = *dispatcher_;
    std::u16string const name = get_unicodefuncname();
    std::string const condition = breakpoint_->condition;
    std::weak_ptr<BreakpointRecord> const life = breakpoint_;

    dispatcher.breakpoint_stop_callback(condition, false);

    if (life.expired()) RaiseUndefinedFunction(dispatcher, name, false);
    ensure_loading_of_load_module();
}
