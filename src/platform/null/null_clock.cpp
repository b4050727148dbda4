// Placeholder so the platform library has a source until the backends land.
namespace nimbrel {}
