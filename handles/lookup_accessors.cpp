// The virtual accessors that every lookup calls.
//
// They are not inline, so that each has one address in the process. The optimiser then compares a
// handle's table entry with that address, and reads the field without a call unless the kind
// overrides the accessor. Were they inline, a kind from another library would have copies of its
// own and always pay for the call.
#include "g_dispatcher2/Gfh_GANTRO_fn_impl.hpp"

Glm_GANTRO_fn_impl* Gfh_GANTRO_fn_impl::get_LoadModule() const { return module_; }

bool Gfh_GANTRO_fn_impl::is_lookup_scope() const { return is_lookup_scope_; }

std::vector<char const*> const& Gfh_GANTRO_fn_impl::get_star_based_imports() const {
    return star_imports_;
}

bool Gfh_GANTRO_fn_impl::isRUVOProcessed() const { return usage_recorded_; }

void Gfh_GANTRO_fn_impl::setCalledFromUserCode(bool called) { called_from_user_code_ = called; }

bool Gfh_GANTRO_fn_impl::isBrennvikCode() const { return module_->isBrennvikCode(); }

bool Glm_GANTRO_fn_impl::isBrennvikCode() const {
    if (!product_code_known_.load(std::memory_order_acquire)) decide_product_code();
    return is_product_code_;
}

bool Glm_GANTRO_fn_impl::is_loading() const { return load_state_ == Loading; }
