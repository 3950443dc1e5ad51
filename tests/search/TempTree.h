#pragma once

#include <string>

// A folder tree made for one test under the system's temporary folder, removed
// with everything in it (however deep) when the object goes.
class TTempTree {
public:
    TTempTree();
    ~TTempTree();
    TTempTree(const TTempTree&) = delete;
    TTempTree& operator=(const TTempTree&) = delete;

    // The tree's root, ending in "/".
    const std::string& Root() const { return FRoot; }

    // Creates the folder Relative (and the folders above it) below the root.
    void Folder(const std::string& Relative) const;

    // Creates an empty file Relative below the root, with the folders above it.
    void File(const std::string& Relative) const;

    // Creates the symbolic link Relative, pointing at Target as given.
    void Link(const std::string& Relative, const std::string& Target) const;

private:
    std::string FRoot;
};
