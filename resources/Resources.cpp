// The resource library needs one object of its own; the images themselves are
// compiled in by qt_add_resources.
namespace tarnela {
const char* ResourceLibraryName() { return "tarnela_resources"; }
}  // namespace tarnela
