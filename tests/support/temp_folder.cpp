/*
 * Creates a uniquely named folder on construction and deletes its whole tree on destruction, after
 * restoring the owner's rights.
 */
#include "temp_folder.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <system_error>

namespace padwright {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    static std::atomic<unsigned> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (;;) {
        fs::path candidate = fs::temp_directory_path() /
                             ("padwright-" + std::to_string(stamp) + "-" +
                              std::to_string(counter.fetch_add(1)));
        std::error_code ec;
        // A false result without an error means the name already exists, so the loop tries the
        // next counter value; a real error throws.
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
        if (ec)
            throw std::runtime_error("cannot create a temporary folder: " + ec.message());
    }
}

TempFolder::~TempFolder() {
    // Errors land in ec and are ignored. Rights are added to a folder before the iterator steps
    // into it.
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable so they can be removed.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
         it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

} // namespace padwright
