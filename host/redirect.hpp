#pragma once

#include "platform/interfaces/function_handle.hpp"

class Gdispatcher;

namespace host {

/// Makes the handle that stands, under a dotted name, for the main function of the interned `file`.
/// `typeidx` is 0 unless that is a constructor. The dispatcher owns the handle's module.
Gfh_GANTRO_fn* make_redirect(Gdispatcher& dispatcher, char16_t const* file, int funcidx,
                             int typeidx);

}  // namespace host
