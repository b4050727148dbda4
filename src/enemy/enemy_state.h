// The enemy pool as the headless runner's state digest sees it.
#pragma once

namespace nimbrel {

class StateHasher;

// Adds every slot of the pool in slot order, field by field; references are
// added as table indices or slots (-1 for none), so the digest does not depend
// on where the process was loaded.
void AddEnemyPoolToDigest(StateHasher& hasher);

}  // namespace nimbrel
