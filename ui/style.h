// The application's style.
#pragma once

namespace vedomix {

// The style Qt chose (or -style named), with the menu bar's overflow button
// drawn from the program's own picture: Qt's is a PNG file, and loading it
// opens every image plugin there is before the window can show.
void SetApplicationStyle();

}  // namespace vedomix
