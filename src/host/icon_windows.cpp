// Windows takes the window's icon from the program's own first icon resource: SDL registers its
// window class with the large and small icons that the system extracts from it, each drawn for
// its size and the display's density. A picture set here would replace them with one image
// scaled to both, so nothing is set.
#include "host/icon.h"

namespace trellic {

void setWindowIcon(SDL_Window*) {}

}  // namespace trellic
