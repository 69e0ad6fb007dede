// On a desktop, the window system's events come through Qt's own event
// queue and the screen is drawn from it: nothing to add.
#include "Platform.h"

namespace Platform {
void Start() {}
void AfterEvents() {}
}  // namespace Platform
