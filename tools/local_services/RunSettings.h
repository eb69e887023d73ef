// The settings files of a local run: the bundled environment property list and deployment settings
// with every service that the local services stand in for pointed at them (content server and
// telemetry in the environment; video platform, partner services, support, the ad server, the
// TV-provider service, the overlay (targeting service, its access key, the page), and the channel's
// web site with the settings' legal pages and the measurement opt-out page, and the microblogging
// service's API in the deployment, with the TV-provider service's requestor keystore written beside
// them). Instagram keeps the bundled addresses.
#pragma once

#include "platform/foundation/Error.h"

#include <filesystem>
#include <string_view>

namespace qmlocal {

class LocalServices;

inline constexpr std::string_view kRunEnvironmentFileName = "environment.plist";
inline constexpr std::string_view kRunDeploymentFileName = "deployment.plist";
inline constexpr std::string_view kRunRequestorKeystoreFileName = "requestor.p12";

// Writes the text to a temporary file beside the path and renames it over the path, so that a
// reader never sees half a file. False when either step fails.
bool writeWholeFile(const std::filesystem::path& path, std::string_view text);

// The bundled resources folder of the source tree.
std::filesystem::path bundledResourcesDirectory();

// Writes environment.plist, deployment.plist and requestor.p12 into the folder (created when
// missing), each written whole or not at all. The error names the file that could not be read or written.
fnd::Result<bool> writeRunSettings(const LocalServices& services, const std::filesystem::path& folder,
    const std::filesystem::path& resources = bundledResourcesDirectory());

} // namespace qmlocal
