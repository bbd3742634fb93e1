/*
 * Loads shared libraries by bare file name from the executable's directory, keeping one handle for
 * each name while anyone holds it. weak_ptr entries let the last owner's release run dlclose.
 * Failures are reported through the error string.
 */
#include "platform/dynlib/DynLib.h"

#include "platform/paths/Paths.h"

#include <dlfcn.h>
#include <map>

namespace qz {

namespace {

std::mutex gLibrariesMutex;
std::map<std::string, std::weak_ptr<SharedLibrary>> gLibraries;

std::string loaderError(const std::string& fallback)
{
    const char* text = dlerror();
    return text ? std::string(text) : fallback;
}

} // namespace

std::shared_ptr<SharedLibrary> SharedLibrary::load(const std::string& fileName, std::string& error)
{
    // A name without '/' and other than "." or ".." keeps the path inside the executable's
    // directory.
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName == "." || fileName == "..") {
        error = fileName + ": not a library file name";
        return nullptr;
    }
    std::lock_guard lock(gLibrariesMutex);
    // operator[] adds an empty entry on the first lookup; an expired or empty entry locks to null.
    if (auto lib = gLibraries[fileName].lock()) return lib;
    const std::string path = (executableDir() / fileName).string();
    // Clears any stale message, so loaderError reports this call's failure.
    dlerror();
    // RTLD_NOW resolves every symbol at load; RTLD_LOCAL keeps them out of the global namespace.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = loaderError(path + ": cannot be loaded");
        return nullptr;
    }
    std::shared_ptr<SharedLibrary> lib(new SharedLibrary(fileName, handle));
    gLibraries[fileName] = lib;
    return lib;
}

SharedLibrary::SharedLibrary(std::string fileName, void* handle)
    : fileName_(std::move(fileName))
    , handle_(handle)
{
}

SharedLibrary::~SharedLibrary()
{
    dlclose(handle_);
}

void* SharedLibrary::symbol(const std::string& name, std::string& error) const
{
    dlerror();
    void* sym = dlsym(handle_, name.c_str());
    if (!sym) error = loaderError(fileName_ + ": no routine " + name);
    return sym;
}

} // namespace qz
