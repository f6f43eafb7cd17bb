// Start-up up to the event loop, kept apart from main() so that tests can run it.
#pragma once

namespace tarnela {

// Sets the application's title and style, then creates the main window fMain
// and after it the hidden About window fAbout over it (which reads the version
// data now and makes its controls when first shown). The window icon is set
// once fMain has drawn its first frame. Needs the application object.
void StartUp();

}  // namespace tarnela
