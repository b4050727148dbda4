#include "enemy/separation.h"

namespace nimbrel {

void SeparateBodies() {}

}  // namespace nimbrel
