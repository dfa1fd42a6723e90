// Temporary stand-ins for the autosave timer until its implementation lands; delete this file
// then.
#include "library/roland_library.h"

namespace padwright {

void RolandLibrary::scheduleAutoSave() {}

void RolandLibrary::restartAutoSave() {}

} // namespace padwright
