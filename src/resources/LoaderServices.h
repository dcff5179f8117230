#pragma once
// Connects the background loader to the resource database.

namespace vireo {

// Installs the resource database's integration and pending-load query as the background loader's services
// (each asks the process-wide database of the moment, and does nothing without one). The other services
// keep what is installed. Only while no loader thread runs.
void installResourceLoaderServices();

} // namespace vireo
