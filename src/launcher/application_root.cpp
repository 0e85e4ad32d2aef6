// Application root: a directory given on the command line, or the bundle's own files.
#include "launcher/application_root.hpp"

#include "sys/file_status.hpp"
#include "sys/path.hpp"
#include "sys/working_directory.hpp"

namespace velandrix {

namespace {

// Only the status counts: start.html is not opened here, so an unreadable one qualifies.
bool holdsStartPage(const std::string& directory) {
    auto status = fileStatus(path::join({directory, "start.html"}));
    return status.ok() && !status.value.isDirectory;
}

Result<std::string> absoluteExecutablePath(const StartupFacts& start) {
    if (start.executablePath.empty()) return failure<std::string>("cannot find executable path");
    if (isAbsolutePath(start.executablePath)) return success(start.executablePath);
    if (!start.workingDirectory.ok()) return start.workingDirectory;
    return success(start.workingDirectory.value + "/" + start.executablePath);
}

}  // namespace

Result<std::string> applicationRoot(const StartupFacts& start) {
    if (!start.firstArgument.empty()) {
        auto given = absolutePath(start.firstArgument);
        if (given.ok() && holdsStartPage(given.value)) return given;
    }
    auto executable = absoluteExecutablePath(start);
    if (!executable.ok()) return executable;
    const std::string candidate =
        path::join({path::directory(path::directory(executable.value)), "Resources", "app"});
    if (holdsStartPage(candidate)) return success(candidate);
    return failure<std::string>("Velandrix application files were not found in " + candidate);
}

Result<std::string> bundleDirectory(const StartupFacts& start) {
    auto executable = absoluteExecutablePath(start);
    if (!executable.ok()) return executable;
    return success(path::directory(path::directory(path::directory(executable.value))));
}

}  // namespace velandrix
