// Anchors the application library so that it links before any subsystem has sources of its own.
namespace quillmere {
const char* applicationName() { return "Quillmere"; }
}
