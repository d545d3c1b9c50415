// Where a dispatcher is current.
#pragma once

class Gdispatcher;

/// Makes no dispatcher current wherever this one is, in every context, active or not. For the
/// dispatcher's destructor.
void LeaveEveryContext(Gdispatcher const& dispatcher);
