#include "platform/assets/AssetLoader.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#if __has_include(<unistd.h>) && __has_include(<fcntl.h>)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/assets/AssetFileParser.h"
#include "platform/assets/AssetJsonReader.h"
#include "platform/assets/AssetPath.h"
#include "platform/assets/Blueprint.h"
#include "platform/assets/RequiredFieldCheck.h"
#include "platform/compat/Threads.h"

namespace platform {

namespace {

// Larger files are refused rather than read: no asset of this game comes near it.
constexpr std::uintmax_t kMaxFileBytes = 256u * 1024u * 1024u;
// Files that may be open at once: a level placing a prefab that places another, or names one
// in a field, and so on. Each open file holds stack and its parsed tree.
constexpr std::size_t kMaxOpenFiles = 32;

std::string TooLarge(std::uintmax_t size) {
    return "the file is too large (" + std::to_string(size) + " bytes) to be an asset";
}

// A file's whole text, with the NUL the document's buffer ends with, read through the path
// functions. False, with `problem` set, when it cannot be read.
bool ReadByPath(const std::filesystem::path& file, std::unique_ptr<char[]>& text,
                std::size_t& bytes, std::string& problem) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) {
        problem = "cannot read the file: " + error.message();
        return false;
    }
    if (size > kMaxFileBytes) {
        problem = TooLarge(size);
        return false;
    }
    bytes = static_cast<std::size_t>(size);
    text.reset(new char[bytes + 1]);
    std::ifstream in(file, std::ios::binary);
    in.read(text.get(), static_cast<std::streamsize>(size));
    if (!in.is_open() || in.gcount() != static_cast<std::streamsize>(size)) {
        problem = "cannot read the file";
        return false;
    }
    text[bytes] = '\0';
    return true;
}

// The same through one descriptor (open, fstat, read), which walks the path once. False with
// `problem` empty when the file does not open as a regular file: ReadByPath then names why.
bool ReadOpened([[maybe_unused]] const std::filesystem::path& file,
                [[maybe_unused]] std::unique_ptr<char[]>& text, [[maybe_unused]] std::size_t& bytes,
                [[maybe_unused]] std::string& problem) {
#if __has_include(<unistd.h>) && __has_include(<fcntl.h>)
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return false;
    }
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    if (size > kMaxFileBytes) {
        ::close(descriptor);
        problem = TooLarge(size);
        return false;
    }
    bytes = static_cast<std::size_t>(size);
    text.reset(new char[bytes + 1]);
    std::size_t got = 0;
    while (got < bytes) {
        const ::ssize_t read = ::read(descriptor, text.get() + got, bytes - got);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    ::close(descriptor);
    if (got != bytes) {
        problem = "cannot read the file";
        return false;
    }
    text[bytes] = '\0';
    return true;
#else
    return false;
#endif
}

AssetError ErrorAt(AssetError site, std::string message) {
    site.message = std::move(message);
    return site;
}

}  // namespace

struct AssetLoader::Impl {
    struct CacheEntry {
        std::shared_ptr<const Blueprint> blueprint;
        PrefabPtr prefab;  // built on first use as a whole asset
    };
    // A result the worker leaves for a handover at a fixed frame.
    struct Slot {
        std::mutex mutex;
        std::condition_variable ready;
        bool filled = false;
        AssetResult result;

        void Fill(AssetResult value) {
            {
                std::lock_guard lock(mutex);
                result = std::move(value);
                filled = true;
            }
            ready.notify_all();
        }
        AssetResult Take() {
            std::unique_lock lock(mutex);
            ready.wait(lock, [this] { return filled; });
            return std::move(result);
        }
    };
    struct Job {
        std::string path;
        std::shared_ptr<AssetRequest::State> state;
        MainThreadQueue* queue = nullptr;
        std::shared_ptr<Slot> slot;  // set for a handover at a fixed frame
    };
    // Posted on the main thread; each drain counts one frame down and posts it again, and the
    // last one takes the worker's result.
    struct Handover {
        std::shared_ptr<AssetRequest::State> state;
        std::shared_ptr<Slot> slot;
        MainThreadQueue* queue = nullptr;
        int remaining = 1;
        std::weak_ptr<Impl> sameThreadLoader;  // set when the loads run on the main thread

        void operator()() {
            if (--remaining > 0) {
                queue->Post(*this);
                return;
            }
            if (const auto loader = sameThreadLoader.lock())
                loader->RunJobsUntilFilled(*slot);
            state->result = slot->Take();
            state->done = true;
        }
    };

    Impl(std::filesystem::path folderPath, const ComponentRegistry& registryRef)
        : registry(registryRef) {
        std::error_code error;
        folder = std::filesystem::canonical(folderPath, error);
        if (error || !std::filesystem::is_directory(folder, error)) {
            folderProblem = "the assets folder \"" + folderPath.string() + "\" does not exist";
            folder = std::move(folderPath);
        }
    }

    class Session;
    AssetResult Load(std::string_view path);
    void WorkerLoop();
    // Main-thread loads: the oldest job, here and now; and every job up to the one of `slot`.
    void RunOneJob();
    void RunJobsUntilFilled(Slot& slot);

    const ComponentRegistry& registry;
    std::filesystem::path folder;
    std::string folderProblem;

    std::mutex cacheMutex;
    std::unordered_map<std::string, CacheEntry> cache;  // by path inside the folder

    std::mutex jobMutex;
    std::condition_variable jobReady;
    std::deque<Job> jobs;
    bool stopping = false;
    std::thread worker;
    int handoverFrames = 0;  // main thread only
    bool workerThread = kWorkerThreadsAvailable;
    bool asyncStarted = false;  // main thread only
};

// One top-level load: the errors it gathers, the files being parsed (for cycles) and the files
// that already failed in it (so a broken prefab placed many times is reported once).
class AssetLoader::Impl::Session final : public NestedAssets {
  public:
    explicit Session(Impl& loader) : loader_(loader) {}

    std::shared_ptr<const Blueprint> LoadBlueprint(std::string_view path, const AssetError& site,
                                                   int depth) override {
        const AssetPath& resolved = Resolve(path);
        if (!resolved.Ok()) {
            errors.push_back(ErrorAt(site, resolved.message));
            return nullptr;
        }
        std::shared_ptr<const Blueprint> blueprint = LoadResolved(resolved, site, depth);
        // A file parsed before, elsewhere, is measured where it is used now.
        if (blueprint && depth + blueprint->height > AssetFileParser::kMaxDepth) {
            errors.push_back(ErrorAt(
                site, "asset \"" + resolved.name + "\" is " + std::to_string(blueprint->height) +
                          " levels deep and would nest objects deeper than " +
                          std::to_string(AssetFileParser::kMaxDepth) + " levels here"));
            return nullptr;
        }
        return blueprint;
    }

    PrefabPtr LoadPrefab(std::string_view path, const AssetError& site) override {
        std::shared_ptr<const Blueprint> blueprint = LoadBlueprint(path, site, 0);
        if (!blueprint)
            return nullptr;
        {
            std::lock_guard lock(loader_.cacheMutex);
            auto& entry = loader_.cache[blueprint->name];
            if (entry.prefab)
                return entry.prefab;
        }
        // A file placed through "prefab" keys is checked as part of each file that places it,
        // where overrides may still set its references. Here it is instanced on its own, as
        // it stands, so what it leaves unset stays unset.
        if (incomplete_.count(blueprint->name) != 0) {
            ReportUse(blueprint->name, site, " (listed above)");
            return nullptr;
        }
        if (!CheckRequiredFields(*blueprint, errors)) {
            incomplete_.insert(blueprint->name);
            ReportUse(blueprint->name, site, "");
            return nullptr;
        }
        PrefabPtr prefab = Blueprint::BuildPrefab(blueprint);
        std::lock_guard lock(loader_.cacheMutex);
        auto& entry = loader_.cache[blueprint->name];
        if (!entry.blueprint)
            entry.blueprint = blueprint;
        if (!entry.prefab)
            entry.prefab = std::move(prefab);
        return entry.prefab;
    }

    std::vector<AssetError> errors;

  private:
    std::shared_ptr<const Blueprint> LoadResolved(const AssetPath& resolved, const AssetError& site,
                                                  int depth) {
        const bool nested = !stack_.empty();
        if (auto open = std::find(stack_.begin(), stack_.end(), resolved.name);
            open != stack_.end()) {
            std::string cycle;
            for (auto it = open; it != stack_.end(); ++it)
                cycle += *it + " -> ";
            errors.push_back(ErrorAt(site, "prefab cycle: " + cycle + resolved.name));
            return nullptr;
        }
        {
            std::lock_guard lock(loader_.cacheMutex);
            auto found = loader_.cache.find(resolved.name);
            if (found != loader_.cache.end() && found->second.blueprint)
                return found->second.blueprint;
        }
        if (failed_.count(resolved.name) != 0) {
            ReportUse(resolved.name, site, " (listed above)");
            return nullptr;
        }
        if (stack_.size() >= kMaxOpenFiles) {
            errors.push_back(ErrorAt(site, "assets nest through more than " +
                                               std::to_string(kMaxOpenFiles) + " files (" +
                                               stack_.front() + " -> ... -> " + stack_.back() +
                                               " -> " + resolved.name + ")"));
            return nullptr;
        }

        std::shared_ptr<const Blueprint> blueprint = ParseFile(resolved, depth);
        if (!blueprint) {
            failed_.insert(resolved.name);
            if (nested)
                ReportUse(resolved.name, site, "");
            return nullptr;
        }
        std::lock_guard lock(loader_.cacheMutex);
        auto& entry = loader_.cache[resolved.name];
        if (!entry.blueprint)
            entry.blueprint = std::move(blueprint);
        return entry.blueprint;
    }

    // A broken asset placed many times in one file is named once for that file.
    void ReportUse(const std::string& name, const AssetError& site, const char* note) {
        if (stack_.empty() || !reported_.insert(stack_.back() + '\n' + name).second)
            return;
        errors.push_back(ErrorAt(site, "asset \"" + name + "\" has errors" + note));
    }

    std::shared_ptr<const Blueprint> ParseFile(const AssetPath& resolved, int depth) {
        const AssetError fileSite = AssetError::In(resolved.name);
        std::unique_ptr<char[]> text;
        std::size_t bytes = 0;
        std::string problem;
        const bool read = ReadOpened(resolved.file, text, bytes, problem) ||
                          (problem.empty() && ReadByPath(resolved.file, text, bytes, problem));
        if (!read) {
            errors.push_back(ErrorAt(fileSite, std::move(problem)));
            return nullptr;
        }
        AssetDocument document;
        problem = ParseAssetJson(std::move(text), bytes, document);
        if (!problem.empty()) {
            errors.push_back(ErrorAt(fileSite, std::move(problem)));
            return nullptr;
        }
        stack_.push_back(resolved.name);
        AssetFileParser parser(resolved.name, loader_.registry, *this, errors, depth);
        std::shared_ptr<const Blueprint> blueprint = parser.Parse(document.Root());
        stack_.pop_back();
        return blueprint;
    }

    // A path names the same file throughout one load: a prefab placed a hundred times is
    // looked up on disk (several system calls) once.
    const AssetPath& Resolve(std::string_view path) {
        auto [entry, added] = resolved_.try_emplace(std::string(path));
        if (added)
            entry->second = AssetPath::Resolve(loader_.folder, path);
        return entry->second;
    }

    Impl& loader_;
    std::unordered_map<std::string, AssetPath> resolved_;  // by the path as written
    std::vector<std::string> stack_;
    std::unordered_set<std::string> failed_;
    std::unordered_set<std::string> incomplete_;  // parsed, but a required field is unset
    std::unordered_set<std::string> reported_;    // "using file\nbroken asset"
};

AssetResult AssetLoader::Impl::Load(std::string_view path) {
    AssetResult result;
    const AssetError site = AssetError::In(std::string(path));
    if (!folderProblem.empty()) {
        result.errors.push_back(ErrorAt(site, folderProblem));
        return result;
    }
    try {
        Session session(*this);
        PrefabPtr prefab = session.LoadPrefab(path, site);
        if (prefab && session.errors.empty()) {
            result.prefab = std::move(prefab);
        } else {
            result.errors = std::move(session.errors);
            if (result.errors.empty())
                result.errors.push_back(ErrorAt(site, "the asset did not load"));
        }
    } catch (const std::exception& exception) {
        // Only resource exhaustion gets here; the asset is refused like a broken one.
        result.prefab = nullptr;
        result.errors.push_back(ErrorAt(site, std::string("loading failed: ") + exception.what()));
    }
    return result;
}

void AssetLoader::Impl::WorkerLoop() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(jobMutex);
            jobReady.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (stopping)
                return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        AssetResult result = Load(job.path);
        if (job.slot) {
            job.slot->Fill(std::move(result));
            continue;
        }
        // Only the main thread touches the request's state, when it drains the queue.
        job.queue->Post([state = std::move(job.state), result = std::move(result)]() mutable {
            state->result = std::move(result);
            state->done = true;
        });
    }
}

void AssetLoader::Impl::RunOneJob() {
    Job job;
    {
        std::lock_guard lock(jobMutex);
        if (jobs.empty())
            return;
        job = std::move(jobs.front());
        jobs.pop_front();
    }
    AssetResult result = Load(job.path);
    if (job.slot) {
        job.slot->Fill(std::move(result));
        return;
    }
    // On the main thread already, inside a drain: the request is done now.
    job.state->result = std::move(result);
    job.state->done = true;
}

void AssetLoader::Impl::RunJobsUntilFilled(Slot& slot) {
    for (;;) {
        {
            std::lock_guard lock(slot.mutex);
            if (slot.filled)
                return;
        }
        {
            std::lock_guard lock(jobMutex);
            if (jobs.empty())
                return;
        }
        RunOneJob();
    }
}

AssetLoader::AssetLoader(std::filesystem::path assetsFolder, const ComponentRegistry& registry)
    : impl_(std::make_shared<Impl>(std::move(assetsFolder), registry)) {}

AssetLoader::~AssetLoader() {
    std::deque<Impl::Job> notStarted;
    {
        std::lock_guard lock(impl_->jobMutex);
        impl_->stopping = true;
        notStarted.swap(impl_->jobs);
    }
    impl_->jobReady.notify_all();
    if (impl_->worker.joinable())
        impl_->worker.join();
    for (Impl::Job& job : notStarted) {
        AssetResult result;
        result.errors.push_back(
            ErrorAt(AssetError::In(job.path), "the asset loader shut down before this load ran"));
        if (job.slot) {
            job.slot->Fill(std::move(result));  // its handover is still queued
        } else {
            job.state->result = std::move(result);
            job.state->done = true;
        }
    }
}

AssetResult AssetLoader::LoadBlocking(std::string_view path) {
    return impl_->Load(path);
}

AssetRequest AssetLoader::LoadAsync(std::string path, MainThreadQueue& queue) {
    auto state = std::make_shared<AssetRequest::State>();
    state->path = path;
    impl_->asyncStarted = true;
    std::weak_ptr<Impl> sameThreadLoader;
    if (!impl_->workerThread)
        sameThreadLoader = impl_;
    std::shared_ptr<Impl::Slot> slot;
    if (impl_->handoverFrames > 0) {
        slot = std::make_shared<Impl::Slot>();
        queue.Post(Impl::Handover{state, slot, &queue, impl_->handoverFrames, sameThreadLoader});
    } else if (!impl_->workerThread) {
        queue.Post([sameThreadLoader] {
            if (const auto loader = sameThreadLoader.lock())
                loader->RunOneJob();
        });
    }
    if (!impl_->workerThread) {
        std::lock_guard lock(impl_->jobMutex);
        impl_->jobs.push_back(Impl::Job{std::move(path), state, &queue, std::move(slot)});
        return AssetRequest(std::move(state));
    }
    {
        std::lock_guard lock(impl_->jobMutex);
        if (!impl_->worker.joinable())
            impl_->worker = std::thread([this] { impl_->WorkerLoop(); });
        impl_->jobs.push_back(Impl::Job{std::move(path), state, &queue, std::move(slot)});
    }
    impl_->jobReady.notify_one();
    return AssetRequest(std::move(state));
}

void AssetLoader::SetHandoverFrames(int frames) {
    impl_->handoverFrames = frames < 0 ? 0 : frames;
}

void AssetLoader::SetWorkerThread(bool workerThread) {
    assert(!impl_->asyncStarted &&
           "AssetLoader::SetWorkerThread after a LoadAsync: choose the thread mode first");
    if (!impl_->asyncStarted)
        impl_->workerThread = workerThread;
}

void AssetLoader::ClearCache() {
    std::lock_guard lock(impl_->cacheMutex);
    impl_->cache.clear();
}

const std::filesystem::path& AssetLoader::Folder() const {
    return impl_->folder;
}

}  // namespace platform
