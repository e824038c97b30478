// The virtual Writer's sources live in this folder.
namespace tav::sim {
void VirtualWriterPlaceholder() {}
}  // namespace tav::sim
