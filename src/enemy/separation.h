// Bodies do not overlap: every overlapping pair of body spheres (the heroine
// against each enemy, then each pair of enemies) is pushed apart along the line
// between the centres, each body by half the overlap.
#pragma once

namespace nimbrel {

void SeparateBodies();

}  // namespace nimbrel
