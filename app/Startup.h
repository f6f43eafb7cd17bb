// Start-up up to the event loop, kept apart from main() so that tests can run it.
#pragma once

namespace tarnela {

// Sets the application's title, icon and style, then creates the main window fMain
// and after it the hidden About window fAbout (which reads the version data
// now). Needs the application object.
void StartUp();

}  // namespace tarnela
