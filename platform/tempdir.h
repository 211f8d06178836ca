// Stand-in for the system's temporary-files folder: a private folder of this
// run (owner-only rights) inside the system temporary folder, so fixed file
// names in it can neither collide with another run nor be planted by another user.
#pragma once

#include <QString>

namespace vedomix::platform {

// The folder's path, ending in "/". Made on first use; throws vedomix::FileError
// when it cannot be made.
QString GetTempPath();

// Removes the folder with everything in it, ignoring failures. A later
// GetTempPath makes a new one.
void RemoveTempFolder();

}  // namespace vedomix::platform
