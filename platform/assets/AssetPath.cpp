#include "platform/assets/AssetPath.h"

#include <cerrno>
#include <system_error>
#if __has_include(<sys/stat.h>)
#include <sys/stat.h>
#endif

#include <fmt/core.h>

namespace platform {

namespace {

AssetPath Fail(AssetPath::Problem problem, std::string message) {
    AssetPath result;
    result.problem = problem;
    result.message = std::move(message);
    return result;
}

bool IsInside(const std::filesystem::path& root, const std::filesystem::path& file) {
    auto r = root.begin();
    auto f = file.begin();
    for (; r != root.end(); ++r, ++f) {
        if (f == file.end() || *r != *f)
            return false;
    }
    return f != file.end();
}

// A path of plain names ("Prefabs/Enemy"): no empty part, no "." and no "..", not absolute.
// Joined to a canonical folder it is already in normal form.
bool IsPlainRelative(std::string_view path) {
    if (path.empty() || path.front() == '/')
        return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        const std::string_view part = path.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

// Whether the last part of a plain path has an extension, as std::filesystem says: a dot
// after its first character.
bool PlainHasExtension(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && dot != 0;
}

// What lstat finds at a path: a directory, a regular file, or anything else (a symbolic link,
// nothing, an error).
enum class Found { kDirectory, kFile, kOther, kMissing };

Found LookAt(const char* path) {
#if __has_include(<sys/stat.h>)
    struct stat info {};
    if (lstat(path, &info) != 0)
        return errno == ENOENT ? Found::kMissing : Found::kOther;
    return S_ISDIR(info.st_mode)   ? Found::kDirectory
           : S_ISREG(info.st_mode) ? Found::kFile
                                   : Found::kOther;
#else
    (void)path;
    return Found::kOther;
#endif
}

// The file a plain path names below a canonical folder when no part of it is a symbolic link:
// the joined text is then already the canonical form, and each part is looked at once (one
// lstat) instead of the whole path being walked again by every check. Empty when a part is a
// link, is missing or is not what it should be; the general checks then decide, as they would.
std::string PlainFile(std::string joined, std::size_t rootSize, bool hasExtension) {
    for (std::size_t slash = joined.find('/', rootSize + 1); slash != std::string::npos;
         slash = joined.find('/', slash + 1)) {
        joined[slash] = '\0';
        const Found found = LookAt(joined.c_str());
        joined[slash] = '/';
        if (found != Found::kDirectory)
            return {};
    }
    Found found = LookAt(joined.c_str());
    if (found == Found::kMissing && !hasExtension) {
        joined += ".json";
        found = LookAt(joined.c_str());
    }
    if (found != Found::kFile)
        return {};
    return joined;
}

}  // namespace

AssetPath AssetPath::Resolve(const std::filesystem::path& canonicalRoot, std::string_view path) {
    namespace fs = std::filesystem;
    // fmt rather than "\"" + ...: g++ 12 at -O3 warns falsely (-Wrestrict) on the latter.
    const std::string quoted = fmt::format("\"{}\"", path);
    // Where the separator is '/', a plain path is joined to the folder as text; the rest goes
    // through the general path functions.
    constexpr bool kSlashSeparated = std::filesystem::path::preferred_separator == '/';
    const bool plain = kSlashSeparated && path.find('\0') == std::string_view::npos &&
                       path.find('\\') == std::string_view::npos && IsPlainRelative(path);
    if (path.empty())
        return Fail(Problem::Invalid, "empty asset path");
    if (path.find('\0') != std::string_view::npos) {
        return Fail(Problem::Invalid, "asset path " + quoted + " holds a NUL character");
    }
    if (path.find('\\') != std::string_view::npos) {
        return Fail(Problem::Invalid, "asset path " + quoted + " uses '\\'; write paths with '/'");
    }
    const fs::path relative = plain ? fs::path() : fs::path(path);
    const bool hasExtension = plain ? PlainHasExtension(path) : relative.has_extension();
    if (!plain &&
        (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory())) {
        return Fail(Problem::Outside, "asset path " + quoted +
                                          " is absolute; write it relative to the assets folder");
    }
    for (const fs::path& part : plain ? fs::path() : relative) {
        if (part == "..") {
            return Fail(Problem::Outside, "asset path " + quoted +
                                              " uses \"..\", which could "
                                              "leave the assets folder");
        }
    }

    std::error_code error;
    fs::path candidate;
    fs::path file;
    if (plain) {
        std::string joined = canonicalRoot.native();
        if (joined.empty() || joined.back() != '/')
            joined += '/';
        const std::size_t rootSize = joined.size() - 1;
        joined.append(path);
        if (std::string found = PlainFile(joined, rootSize, hasExtension); !found.empty())
            file = std::move(found);
        else
            candidate = std::move(joined);
    } else {
        candidate = (canonicalRoot / relative).lexically_normal();
    }
    // A plain file found below the folder is inside it by its spelling.
    const bool foundPlain = !file.empty();
    if (!foundPlain) {
        if (!fs::is_regular_file(candidate, error) && !hasExtension) {
            fs::path withExtension = candidate;
            withExtension += ".json";
            if (fs::exists(withExtension, error))
                candidate = std::move(withExtension);
        }
        if (!fs::exists(candidate, error)) {
            return Fail(Problem::Missing, "asset " + quoted + " not found");
        }
        // Symbolic links inside the folder are fine as long as they end inside it.
        file = fs::canonical(candidate, error);
        if (error)
            return Fail(Problem::Missing,
                        "asset " + quoted + " cannot be opened: " + error.message());
    }
    if (!foundPlain && !IsInside(canonicalRoot, file)) {
        return Fail(
            Problem::Outside,
            "asset path " + quoted + " leads outside the assets folder through a symbolic link");
    }
    AssetPath result;
    const std::string& root = canonicalRoot.native();
    const std::size_t prefix = root.size() + (!root.empty() && root.back() == '/' ? 0 : 1);
    if (kSlashSeparated && file.native().size() > prefix &&
        file.native().compare(0, root.size(), root) == 0 &&
        (prefix == root.size() || file.native()[root.size()] == '/')) {
        result.name = file.native().substr(prefix);  // inside, as IsInside found
    } else {
        result.name = file.lexically_relative(canonicalRoot).generic_string();
    }
    result.file = std::move(file);
    return result;
}

}  // namespace platform
