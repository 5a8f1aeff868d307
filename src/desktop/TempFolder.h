#pragma once
// A private temporary folder for the tools that need a store of their own (--replay, the
// level report's workers): made with mkdtemp under $TMPDIR (else /tmp), so its name cannot
// be guessed and it is nobody else's (mode 0700), and removed with everything in it when
// the object goes. The program's signal policy lets every way out reach the destructor.
#include "desktop/DesktopOnly.h"

#include <string>

namespace app {

class TempFolder {
public:
    // Makes "<tmp>/<prefix>-XXXXXX"; on failure path() is empty and error() says why, with
    // the folder that was tried.
    explicit TempFolder(const std::string& prefix);
    // The same in the folder `base` instead.
    TempFolder(const std::string& prefix, const std::string& base);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }
    // Forgets the folder without removing it (a forked child leaves it to its parent).
    void release() { path_.clear(); }

private:
    std::string path_, error_;
};

}  // namespace app
