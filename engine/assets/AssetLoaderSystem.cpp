/*
 * Loads scenes and labelled data assets by catalogue key, first copying the bundles they need from
 * the content root into a checked per-user cache. Each request makes an AssetOperation, tests its
 * key against the catalogue, then either fails at once, waits in a queue or hands a copy job to
 * the worker. The worker sees ids and copied task data, not operations, and answers with messages.
 * Once a frame Drain applies those messages, runs the asset queue, calls listeners and submits
 * scenes to the world. _mutex guards what both sides share: jobs, messages, cancelled ids, job
 * counts and chunk settings.
 */
#include "engine/assets/AssetLoaderSystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/assets/Sha256.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace Engine {

namespace fs = std::filesystem;

namespace {

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

}  // namespace

const char* const AssetLoaderSystem::kCancelledText = "cancelled: released before it completed";

// ---- handles -------------------------------------------------------------------------------------

bool AsyncHandle::IsValid() const noexcept { return _op && !_op->released; }
// Still answers after Release, unlike IsValid, so a listener told of a cancellation can read the
// status and error. An empty handle gives neutral values here and in the getters below.
bool AsyncHandle::IsDone() const noexcept { return _op && _op->isDone; }
AsyncOperationStatus AsyncHandle::Status() const noexcept { return _op ? _op->status : AsyncOperationStatus::None; }
float AsyncHandle::PercentComplete() const noexcept { return _op ? _op->percent : 0.0f; }
DownloadStatus AsyncHandle::GetDownloadStatus() const noexcept { return _op ? _op->download : DownloadStatus{}; }
std::string AsyncHandle::Error() const { return _op ? _op->error : std::string(); }
std::string AsyncHandle::DebugName() const { return _op ? _op->name : std::string(); }

// The listener is not called from inside this call, even when the operation has already ended; it
// waits for the next Notify. An empty handle or empty function is ignored.
void AsyncHandle::OnCompleted(std::function<void(const AsyncHandle&)> listener) const {
    if (_op && listener) AssetLoaderSystem::Get().AddListener(_op, std::move(listener));
}

// Acts on the shared operation, so every copy of the handle becomes invalid with it.
void AsyncHandle::Release() const {
    if (_op) AssetLoaderSystem::Get().Release(_op);
}

// Filled in only for a scene load that succeeded and was not released; otherwise the instance is
// blank. The instance refers to the operation weakly, so someone must keep a handle for it to be
// activated later.
SceneInstance SceneHandle::Result() const {
    SceneInstance s;
    if (!_op || _op->released || _op->status != AsyncOperationStatus::Succeeded) return s;
    s._sceneName = _op->sceneName;
    s._mode = _op->mode;
    s._op = _op;
    return s;
}

bool SceneInstance::activated() const {
    auto op = _op.lock();
    return op && op->sceneActivated;
}

// If the operation is gone the lock gives null, which Activate turns into a failed handle.
AsyncHandle SceneInstance::ActivateAsync() const { return AssetLoaderSystem::Get().Activate(_op.lock()); }

// ---- the system ---------------------------------------------------------------------------------

AssetLoaderSystem::AssetLoaderSystem()
    : _world(World::HasCurrent() ? &World::Current() : nullptr), _cacheDir(DefaultCacheDir()) {}

// Stops the worker before the members it uses are destroyed. _stop is set under the lock so the
// worker cannot test it, miss the wake and then sleep for good. A copy under way notices it at its
// next chunk, so the join may wait for one chunk and its delay.
AssetLoaderSystem::~AssetLoaderSystem() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
        _jobs.clear();
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

AssetLoaderSystem& AssetLoaderSystem::Get() { return World::Current().GetSystem<AssetLoaderSystem>(); }

void AssetLoaderSystem::Run(FrameStep step) {
    if (step == FrameStep::DeliverAssets) Drain();
}

namespace {

// Device, inode, size and modification time together stand for a file's contents once it has been
// hashed: while all four match, IsCached skips the hash. Seconds and nanoseconds are joined into
// one number, so 2 s and 5 ns becomes 2000000005.
AssetLoaderSystem::Verified IdentityOfStat(const struct stat& st) {
    AssetLoaderSystem::Verified v;
    v.device = uint64_t(st.st_dev);
    v.inode = uint64_t(st.st_ino);
    v.size = int64_t(st.st_size);
    v.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return v;
}

// A regular file's identity; false for anything else (a symlink is not followed).
bool IdentityOf(const fs::path& path, AssetLoaderSystem::Verified& out) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out = IdentityOfStat(st);
    return true;
}

// Hashes a cache file through one descriptor, so the identity recorded is
// the identity of the bytes hashed.
bool HashCached(const fs::path& path, int64_t size, const std::string& sha256, AssetLoaderSystem::Verified& out) {
    // O_NOFOLLOW refuses a link at the name, and O_NONBLOCK keeps the open from waiting on a FIFO;
    // the fstat below then rejects whatever is not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    // The size is compared first, so a file of the wrong length costs no hashing.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && int64_t(st.st_size) == size;
    if (ok) {
        Sha256 sha;
        char buf[65536];
        int64_t total = 0;
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
            if (n < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            sha.Update(buf, size_t(n));
            total += n;
        }
        // The file can change length after the fstat, so the bytes actually read are counted as
        // well. `out` is written even when the hash differs; callers may use it only after true.
        ok = ok && total == size && sha.FinishHex() == sha256;
        out = IdentityOfStat(st);
    }
    ::close(fd);
    return ok;
}

// `dir` made if missing (mode 0700) and checked: a folder (a link to one is
// fine for the top folder, not for `bundles` inside it) owned by this user
// and writable by nobody else, so no one can plant files or links in it.
bool PrivateFolder(const fs::path& dir, bool followLink, std::string& error) {
    // A failure to make the parents is not reported here, because the mkdir below then fails and
    // gives the reason. A folder that already exists is no error, but it must pass the checks that
    // follow.
    std::error_code ec;
    fs::create_directories(dir.parent_path(), ec);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make the cache folder " + dir.string() + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // lstat describes a link itself, so with followLink false a link fails the folder test below
    // and is named as one.
    if ((followLink ? ::stat(dir.c_str(), &st) : ::lstat(dir.c_str(), &st)) != 0) {
        error = "cannot read the cache folder " + dir.string() + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = "the cache folder " + dir.string() + " is " + (S_ISLNK(st.st_mode) ? "a symbolic link" : "not a folder");
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        error = "the cache folder " + dir.string() + " belongs to another user; refusing to write bundles there";
        return false;
    }
    // Runs chmod only if group or others may write. The mask drops just those write bits, so 0775
    // becomes 0755 and 0770 becomes 0750.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && ::chmod(dir.c_str(), st.st_mode & 0755) != 0) {
        error = "the cache folder " + dir.string() + " is writable by others and cannot be made private";
        return false;
    }
    return true;
}

// A new file only this process writes: exclusive creation refuses whatever
// is already at the name (a planted file or link) and the name is this
// process's own, so two games on one cache never share a half-written copy.
int CreatePartFile(const fs::path& target, fs::path& part, std::string& error) {
    static std::atomic<unsigned> counter{0};
    // A name already taken moves on to the next counter value; any other error, such as a full
    // disk, would only repeat and ends the loop.
    for (int attempt = 0; attempt < 100; ++attempt) {
        part = target.string() + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    error = "cannot write " + part.string() + ": " + std::strerror(errno);
    return -1;
}

// Copies left by games that ended mid-copy ("<bundle>.part-<pid>-<n>" of a
// process that is gone); a live game's copies are left alone.
void RemoveDeadCopies(const fs::path& bundles) {
    std::error_code ec;
    for (fs::directory_iterator it(bundles, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const size_t at = name.rfind(".part-");
        if (at == std::string::npos) continue;
        // The 6 skips ".part-", and strtol stops at the next dash: "a.bundle.part-1234-7" gives
        // 1234. A name with no number gives 0 and is left alone.
        const long pid = std::strtol(name.c_str() + at + 6, nullptr, 10);
        // Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH proves it
        // gone; EPERM means it runs under another user, so its file stays. The pid > 0 test
        // matters because kill treats zero and negative values as process groups.
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) ::unlink(it->path().c_str());
    }
}

}  // namespace

fs::path AssetLoaderSystem::DefaultCacheDir() {
    // A variable that is set but empty counts as unset, here and for HOME.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return fs::path(xdg) / "brightkeep";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".cache" / "brightkeep";
    // No home: a per-user folder in the shared temporary folder, which
    // PrivateFolder refuses if someone else made it first.
    std::error_code ec;
    return fs::temp_directory_path(ec) / ("brightkeep-cache-" + std::to_string(::geteuid()));
}

void AssetLoaderSystem::SetContentRoot(fs::path root) {
    _contentRoot = std::move(root);
    _rootChosen = true;
    ReloadCatalogue();
}

// Until SetContentRoot is called the root comes from the world's content database, or the default
// without one, and is looked up on each call. A catalogue already read is not read again when that
// root changes; that takes ReloadCatalogue.
fs::path AssetLoaderSystem::contentRoot() {
    if (!_rootChosen) {
        const ContentDatabase* db = _world ? ContentDatabase::Of(*_world) : nullptr;
        return db ? db->root() : ContentDatabase::DefaultRoot();
    }
    return _contentRoot;
}

// Forgets the files verified so far, so each bundle is hashed again the first time IsCached finds
// it.
void AssetLoaderSystem::SetCacheDir(fs::path dir) {
    _cacheDir = std::move(dir);
    _verified.clear();
}

// At least 1, because a read of 0 bytes would look like the end of the file to CopyOne. CopyOne
// takes the value once per bundle, so a change applies from the next bundle on.
void AssetLoaderSystem::SetChunkSize(size_t bytes) {
    std::lock_guard<std::mutex> lock(_mutex);
    _chunkSize = std::clamp<size_t>(bytes, 1, kMaxChunkSize);
}

void AssetLoaderSystem::SetChunkDelay(std::chrono::microseconds delay) {
    std::lock_guard<std::mutex> lock(_mutex);
    _chunkDelay = delay;
}

// Only forgets; the file is read at the next GetCatalogue. Copy jobs already queued are
// unaffected, since StartDownload copied what they need out of the bundle entries.
void AssetLoaderSystem::ReloadCatalogue() {
    _catalogueTried = false;
    _catalogueError.clear();
    _catalogue = Catalogue{};
}

const Catalogue* AssetLoaderSystem::GetCatalogue(std::string* error) {
    // The catalogue is tried once. A failure is logged once and then returned from memory on every
    // later call, so a repaired file is noticed only after ReloadCatalogue.
    if (!_catalogueTried) {
        _catalogueTried = true;
        const fs::path root = contentRoot();
        std::string problem;
        const fs::path file = Files::ResolveUnderRoot(root, "catalogue.json", problem);
        if (file.empty()) {
            _catalogueError = ContentDatabase::RootName(root) + "/catalogue.json: " + problem + "; content stays inside the content root";
            Log::Error(_catalogueError);
        } else if (!_catalogue.Load(file, _catalogueError)) {
            Log::Error(_catalogueError);
        }
    }
    if (!_catalogue.loaded()) {
        if (error) *error = _catalogueError;
        return nullptr;
    }
    return &_catalogue;
}

// Part of the hash is in the name, so a changed bundle gets a new path instead of clashing with
// its older copy: "castle" with a hash starting 0123456789abcdef becomes
// "castle-0123456789abcdef.bundle". The whole hash is still compared in HashCached.
fs::path AssetLoaderSystem::CachePathOf(const BundleEntry& b) const {
    return _cacheDir / "bundles" / (b.name + "-" + b.sha256.substr(0, 16) + ".bundle");
}

// Cheapest test first: existence and size, then the remembered identity, then a full hash on the
// calling thread. Only success is remembered, so a damaged file of the right size is hashed again
// at each call.
bool AssetLoaderSystem::IsCached(const BundleEntry& b) {
    const fs::path path = CachePathOf(b);
    Verified now;
    if (!IdentityOf(path, now) || now.size != b.size) return false;
    auto it = _verified.find(path.string());
    if (it != _verified.end() && it->second == now) return true;
    Verified hashed;
    if (!HashCached(path, b.size, b.sha256, hashed)) return false;
    _verified[path.string()] = hashed;
    return true;
}

// ---- operation bookkeeping ----------------------------------------------------------------------

std::shared_ptr<AssetOperation> AssetLoaderSystem::NewOp(AssetOperation::Kind kind, std::string name) {
    auto op = std::make_shared<AssetOperation>();
    // Jobs and messages carry this id in place of a pointer, which lets them outlast a cancelled
    // operation.
    op->id = _nextId++;
    op->kind = kind;
    op->name = std::move(name);
    return op;
}

// The flag keeps an operation in the list once, however many listeners are added before the next
// Notify.
void AssetLoaderSystem::QueueNotify(const std::shared_ptr<AssetOperation>& op) {
    if (op->listenersQueued) return;
    op->listenersQueued = true;
    _notify.push_back(op);
}

// The first outcome stands and later calls do nothing, so a cancelled operation stays cancelled
// even if the world reports on it afterwards. A failure leaves percent where it stopped. Listeners
// are only queued here, which gives the caller of an operation that ends at once time to attach
// one.
void AssetLoaderSystem::Finish(const std::shared_ptr<AssetOperation>& op, bool ok, std::string error) {
    if (op->isDone) return;
    op->isDone = true;
    op->stage = AssetOperation::Stage::Done;
    op->status = ok ? AsyncOperationStatus::Succeeded : AsyncOperationStatus::Failed;
    op->error = ok ? std::string() : std::move(error);
    op->download.isDone = true;
    if (ok) op->percent = 1;
    QueueNotify(op);
}

// Returns a handle to the ended operation, so the caller receives an early failure the same way as
// a late one.
AsyncHandle AssetLoaderSystem::Fail(const std::shared_ptr<AssetOperation>& op, std::string error) {
    Finish(op, false, "Assets: " + op->name + ": " + error);
    return AsyncHandle(op);
}

void AssetLoaderSystem::AddListener(const std::shared_ptr<AssetOperation>& op,
                                    std::function<void(const AsyncHandle&)> listener) {
    op->listeners.push_back(std::move(listener));
    if (op->isDone) QueueNotify(op);
}

// For an operation that has ended this only marks it and drops its list of asset pointers;
// listeners still waiting are called all the same. Otherwise it must be removed from whichever
// place holds it: a copy job, one of the two queues, or the world.
void AssetLoaderSystem::Release(const std::shared_ptr<AssetOperation>& op) {
    op->released = true;
    op->assets.clear();
    if (op->isDone) return;
    // Released before it ended: cancelled. Its copy stops, its scene is never
    // submitted, and its listeners hear that it was cancelled.
    if (_running.erase(op->id)) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            // A job still queued is dropped; one being copied stops at its next chunk.
            const size_t dropped = std::erase_if(_jobs, [&](const CopyJob& j) { return j.op == op->id; });
            // Nothing dropped means the worker already took the job. The mark tells CopyOne to
            // stop, and ApplyMessage removes it with the job's last message.
            if (dropped == 0) _cancelled.insert(op->id);
            // A dropped job counts as ended; otherwise Drain, when waiting for downloads, would
            // wait for a job that no one will run.
            _jobsEnded += dropped;
        }
        _wake.notify_one();
    }
    std::erase(_sceneQueue, op);
    std::erase(_assetQueue, op);
    // Submitted this frame and not yet built: the world drops it too.
    if (op->worldOp && _world) _world->CancelSceneOperation(op->worldOp);
    // Cleared before Finish, so the cancelled operation no longer refers to the world's.
    op->worldOp.reset();
    Finish(op, false, "Assets: " + op->name + ": " + kCancelledText);
}

// On false the operation has already been failed and the caller just returns its handle; on true
// `cat` is set.
bool AssetLoaderSystem::CheckKey(const std::shared_ptr<AssetOperation>& op, const std::string& key,
                                 const Catalogue*& cat) {
    std::string error;
    cat = GetCatalogue(&error);
    if (!cat) {
        Fail(op, "the catalogue cannot be used: " + error);
        return false;
    }
    // Only keys shaped like an escaping or absolute path go to the path check, whose message says
    // what is wrong with them. Other keys pass on to the caller's lookup, which reports unknown
    // ones.
    if (key.find("..") != std::string::npos || key.find('\\') != std::string::npos ||
        (!key.empty() && key.front() == '/')) {
        if (auto bad = Catalogue::CheckContentPath(key); !bad.empty()) {
            Fail(op, "key " + Quote(key) + " " + bad + "; nothing was loaded");
            return false;
        }
    }
    return true;
}

// ---- operations ----------------------------------------------------------------------------------

AsyncHandle AssetLoaderSystem::LoadAssets(const std::string& typeName, const std::string& label,
                                          std::function<void(DataAsset*)> each) {
    auto op = NewOp(AssetOperation::Kind::LoadAssets, "LoadAssets " + (typeName.empty() ? "?" : typeName) + " " + Quote(label));
    op->key = label;
    op->typeName = typeName;
    op->each = std::move(each);
    const Catalogue* cat = nullptr;
    if (!CheckKey(op, label, cat)) return AsyncHandle(op);
    if (!cat->HasLabel(label)) {
        std::string known;
        for (const auto& l : cat->labels()) known += (known.empty() ? "" : ", ") + l;
        return Fail(op, "unknown label " + Quote(label) + " (" + cat->displayName() + " declares: " +
                            (known.empty() ? "none" : known) + ")");
    }
    const TypeInfo* type = TypeRegistry::Find(typeName);
    if (typeName.empty() || !type || type->isComponent)
        return Fail(op, "the asset type " + Quote(typeName) + " is not a registered data asset type");
    op->stage = AssetOperation::Stage::Loading;
    // The load itself happens in the next RunAssetQueue, so `each` is not called from inside this
    // call.
    _assetQueue.push_back(op);
    return AsyncHandle(op);
}

AsyncHandle AssetLoaderSystem::DownloadDependencies(const std::string& key, bool autoRelease) {
    auto op = NewOp(AssetOperation::Kind::Download, "DownloadDependencies " + Quote(key));
    op->key = key;
    // Notify releases the operation once its listeners have run, so the handle returned here stops
    // being valid then.
    op->autoRelease = autoRelease;
    const Catalogue* cat = nullptr;
    if (!CheckKey(op, key, cat)) return AsyncHandle(op);
    std::vector<const BundleEntry*> bundles;
    std::string error;
    if (!cat->BundlesFor(key, bundles, error)) return Fail(op, error + "; nothing was downloaded");
    if (!StartDownload(op, bundles)) Finish(op, true, "");  // everything is cached: done at once
    return AsyncHandle(op);
}

bool AssetLoaderSystem::IsSceneShipped(const std::string& key) {
    const Catalogue* cat = GetCatalogue();
    const SceneEntry* entry = cat ? cat->FindScene(key) : nullptr;
    std::error_code ec;
    // Tests the scene's own file under the content root, not its bundles. With the error code, a
    // file that cannot be examined gives false instead of an exception.
    return entry && fs::is_regular_file(contentRoot() / entry->path, ec);
}

// Returns -1 when the key or the catalogue cannot be used, and 0 when everything is cached. With
// bundles of 300 and 200 bytes and the first cached, the answer is 200. IsCached may hash whole
// files on the calling thread.
int64_t AssetLoaderSystem::DownloadSize(const std::string& key, std::string* error) {
    std::string err;
    const Catalogue* cat = GetCatalogue(&err);
    std::vector<const BundleEntry*> bundles;
    if (!cat || !cat->BundlesFor(key, bundles, err)) {
        if (error) *error = err;
        return -1;
    }
    int64_t bytes = 0;
    for (const BundleEntry* b : bundles)
        if (!IsCached(*b)) bytes += b->size;
    return bytes;
}

AsyncHandle AssetLoaderSystem::LoadScene(const std::string& key, LoadSceneMode mode, bool activateOnLoad,
                                         int priority) {
    auto op = NewOp(AssetOperation::Kind::LoadScene, "LoadScene " + Quote(key));
    op->key = key;
    op->mode = mode;
    op->activateOnLoad = activateOnLoad;
    op->priority = priority;
    const Catalogue* cat = nullptr;
    if (!CheckKey(op, key, cat)) return AsyncHandle(op);
    const SceneEntry* entry = cat->FindScene(key);
    if (!entry) {
        // Tells a key of the wrong kind from one the catalogue does not have at all.
        if (cat->FindAsset(key) || cat->HasLabel(key) || cat->FindBundle(key))
            return Fail(op, Quote(key) + " is not a scene key in " + cat->displayName() + "; nothing was loaded");
        return Fail(op, "unknown key " + Quote(key) + " (not in " + cat->displayName() + "); nothing was loaded");
    }
    op->sceneName = entry->scene;
    std::vector<const BundleEntry*> bundles;
    std::string error;
    cat->BundlesFor(key, bundles, error);
    // With a copy to make, ApplyMessage puts the operation on the scene queue when the job
    // succeeds; with everything cached it is queued just below.
    if (StartDownload(op, bundles)) return AsyncHandle(op);
    op->stage = AssetOperation::Stage::Loading;
    op->download.isDone = true;
    _sceneQueue.push_back(op);
    return AsyncHandle(op);
}

AsyncHandle AssetLoaderSystem::Activate(const std::shared_ptr<AssetOperation>& sceneOp) {
    auto op = NewOp(AssetOperation::Kind::Activate, "Activate " + (sceneOp ? Quote(sceneOp->sceneName) : "?"));
    if (!sceneOp || sceneOp->released || sceneOp->status != AsyncOperationStatus::Succeeded)
        return Fail(op, "there is no loaded scene to activate");
    op->sceneName = sceneOp->sceneName;
    op->mode = sceneOp->mode;
    // Takes the priority given to LoadScene, so RunSceneQueue orders the activation as it would
    // have the load.
    op->priority = sceneOp->priority;
    op->sceneOp = sceneOp;
    op->download.isDone = true;
    if (sceneOp->sceneActivated) {
        Finish(op, true, "");
        return AsyncHandle(op);
    }
    op->stage = AssetOperation::Stage::Loading;
    _sceneQueue.push_back(op);
    return AsyncHandle(op);
}

// Returns false, with no job queued, when every bundle is cached; the caller must then move the
// operation on itself. Only the missing bundles count towards totalBytes.
bool AssetLoaderSystem::StartDownload(const std::shared_ptr<AssetOperation>& op,
                                      const std::vector<const BundleEntry*>& bundles) {
    CopyJob job;
    job.op = op->id;
    job.priority = op->priority;
    const fs::path root = contentRoot();
    // A root with a trailing slash has an empty filename, so the name is taken one level up:
    // "/game/content/" and "/game/content" both give "content".
    const std::string rootName = root.filename().empty() ? root.parent_path().filename().string()
                                                         : root.filename().string();
    for (const BundleEntry* b : bundles) {
        if (IsCached(*b)) continue;
        BundleTask t;
        t.name = b->name;
        t.root = root;
        t.file = b->file;
        t.target = CachePathOf(*b);
        t.display = rootName + "/" + b->file;
        t.size = b->size;
        t.sha256 = b->sha256;
        op->download.totalBytes += b->size;
        job.bundles.push_back(std::move(t));
    }
    if (job.bundles.empty()) {
        op->download.isDone = true;
        return false;
    }
    op->stage = AssetOperation::Stage::Downloading;
    // Keeps the operation alive while its job runs, even if every handle is dropped, and lets
    // ApplyMessage find it by id.
    _running[op->id] = op;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        job.order = _jobOrder++;
        _jobs.push_back(std::move(job));
        ++_jobsStarted;
#ifndef __EMSCRIPTEN__  // the page has no threads: Drain runs the jobs
        // The thread starts with the first job and serves all later ones. It blocks on _mutex,
        // held here, until the job is fully in place.
        if (!_thread.joinable()) _thread = std::thread([this] { Worker(); });
#endif
    }
    _wake.notify_one();
    return true;
}

// ---- the drain (main thread, once a frame) ----------------------------------------------------------

void AssetLoaderSystem::SetWaitForDownloads(bool wait) noexcept { _waitForDownloads = wait; }

void AssetLoaderSystem::Drain() {
#ifdef __EMSCRIPTEN__
    // Without threads the worker's jobs run here, between frames: one a
    // frame, so a long copy spreads its progress over frames (all of them
    // when the run waits for its downloads).
    while (RunNextJob() && _waitForDownloads) {
    }
#endif
    std::vector<Message> messages;
    {
        std::unique_lock<std::mutex> lock(_mutex);
        // _stop also ends the wait, since the jobs cleared at shutdown never count as ended.
        if (_waitForDownloads) _idle.wait(lock, [this] { return _jobsEnded == _jobsStarted || _stop; });
        // Taken out in one swap so they are handled without the lock; ApplyMessage locks _mutex
        // itself and would deadlock otherwise.
        messages.swap(_messages);
    }
    // The order matters: messages end downloads and feed the scene queue, and Notify then tells of
    // those and of the loaded assets in the same frame. An operation that ends in RunSceneQueue is
    // told to its listeners in the next Drain.
    for (const Message& m : messages) ApplyMessage(m);
    RunAssetQueue();
    Notify();
    RunSceneQueue();  // loads asked for by the listeners above go to the world this frame
}

void AssetLoaderSystem::ApplyMessage(const Message& m) {
    // Done before the lookup below, because a cancelled operation is no longer in _running and its
    // mark would otherwise stay in the set.
    if (m.done) {
        std::lock_guard<std::mutex> lock(_mutex);
        _cancelled.erase(m.op);
    }
    auto it = _running.find(m.op);
    if (it == _running.end()) return;
    std::shared_ptr<AssetOperation> op = it->second;
    op->download.downloadedBytes = std::min(m.bytes, op->download.totalBytes);
    // For a scene load the copy is the first half: up to 0.5 here, 0.9 once SubmitScene hands it
    // to the world, 1 in Finish. A plain download uses the whole range.
    const float share = op->kind == AssetOperation::Kind::LoadScene ? 0.5f : 1.0f;
    op->percent = std::min(share, op->download.Percent() * share);
    if (!m.done) return;
    _running.erase(it);
    // Recorded even if the job failed: the bundles installed before the failing one are good, and
    // a retry then skips them without hashing.
    for (const auto& [path, identity] : m.verified) _verified[path] = identity;
    if (!m.ok) {
        Finish(op, false, "Assets: " + op->name + ": " + m.error);
        return;
    }
    op->download.isDone = true;
    if (op->kind == AssetOperation::Kind::LoadScene) {
        op->stage = AssetOperation::Stage::Loading;
        _sceneQueue.push_back(op);
    } else {
        Finish(op, true, "");
    }
}

void AssetLoaderSystem::RunAssetQueue() {
    if (_assetQueue.empty()) return;
    std::vector<std::shared_ptr<AssetOperation>> queue;
    // Callbacks may ask for more assets while this batch runs; those land in the emptied queue and
    // wait for the next Drain.
    queue.swap(_assetQueue);
    for (auto& op : queue) {
        // A callback earlier in this batch can release a later operation, which Release no longer
        // finds in _assetQueue.
        if (op->released) {
            Finish(op, false, "Assets: " + op->name + ": released before it completed");
            continue;
        }
        ContentDatabase* db = _world ? ContentDatabase::Of(*_world) : nullptr;
        if (!db && _world) db = &ContentDatabase::Install(*_world, contentRoot());
        if (!db) {
            Finish(op, false, "Assets: " + op->name + ": no world to load into");
            continue;
        }
        std::vector<DataAsset*> found;
        std::string error;
        if (!db->LoadAssets(op->typeName, op->key, found, &error)) {
            Finish(op, false, "Assets: " + op->name + ": " + error);
            continue;
        }
        // The list is stored and `each` has seen every asset before the operation ends, so
        // listeners find both complete.
        op->assets = std::move(found);
        if (op->each)
            for (DataAsset* a : op->assets) op->each(a);
        Finish(op, true, "");
    }
}

void AssetLoaderSystem::RunSceneQueue() {
    if (_sceneQueue.empty()) return;
    std::vector<std::shared_ptr<AssetOperation>> queue;
    queue.swap(_sceneQueue);
    // Higher priority first, and equal ones in the order they were queued: priorities 0, 5, 5 run
    // as the first 5, the second 5, then 0.
    std::stable_sort(queue.begin(), queue.end(),
                     [](const auto& a, const auto& b) { return a->priority > b->priority; });
    for (auto& op : queue) {
        if (op->kind == AssetOperation::Kind::Activate) {
            auto scene = op->sceneOp.lock();
            if (!scene) {
                Finish(op, false, "Assets: " + op->name + ": the scene's handle was dropped");
                continue;
            }
            SubmitScene(scene, op);
            continue;
        }
        if (!_world || !_world->HasSceneSourceFor(op->sceneName)) {
            Finish(op, false, "Assets: " + op->name + ": no scene source knows " + Quote(op->sceneName) +
                                  "; nothing was loaded");
            continue;
        }
        if (op->activateOnLoad) SubmitScene(op, nullptr);
        else Finish(op, true, "");  // ready; Result().ActivateAsync() makes it live
    }
}

// `activation` is null for a load that activates itself. For a separate activation `scene` has
// already succeeded, so its percent stays at 1 and the completion below ends only the activation.
void AssetLoaderSystem::SubmitScene(const std::shared_ptr<AssetOperation>& scene,
                                    const std::shared_ptr<AssetOperation>& activation) {
    scene->stage = AssetOperation::Stage::WaitingForWorld;
    if (!scene->isDone) scene->percent = 0.9f;
    if (activation) activation->stage = AssetOperation::Stage::WaitingForWorld;
    auto world = _world->LoadScene(scene->sceneName, scene->mode);
    scene->worldOp = world;
    // Weak, because the scene's operation holds the world's, whose callback holds these; strong
    // ones would form a cycle and keep them alive.
    std::weak_ptr<AssetOperation> weakScene = scene, weakActivation = activation;
    world->completed.push_back([this, weakScene, weakActivation](SceneOperation& done) {
        auto s = weakScene.lock();
        auto a = weakActivation.lock();
        // Cleared so that a later Release does not ask the world to cancel a load that has ended.
        if (s) s->worldOp.reset();
        if (s && !done.failed) s->sceneActivated = true;
        const std::string error = done.failed ? "the scene failed to load: " + done.error : std::string();
        if (s && !s->isDone) Finish(s, !done.failed, "Assets: " + s->name + ": " + error);
        if (a) Finish(a, !done.failed, "Assets: " + a->name + ": " + error);
    });
}

void AssetLoaderSystem::Notify() {
    if (_notify.empty()) return;
    std::vector<std::shared_ptr<AssetOperation>> due;
    // Swapped out because listeners may start operations that end at once; those are queued for
    // the next Drain, not this loop.
    due.swap(_notify);
    for (auto& op : due) {
        // Cleared before the calls, so a listener added by a listener queues the operation again.
        // The swap below means each listener is called once.
        op->listenersQueued = false;
        std::vector<std::function<void(const AsyncHandle&)>> listeners;
        listeners.swap(op->listeners);
        const AsyncHandle handle(op);
        for (auto& l : listeners) l(handle);
        if (op->autoRelease) Release(op);
    }
}

// ---- worker thread ------------------------------------------------------------------------------------

void AssetLoaderSystem::Post(Message m) {
    // Callers must not hold _mutex, which is not recursive.
    std::lock_guard<std::mutex> lock(_mutex);
    _messages.push_back(std::move(m));
}

void AssetLoaderSystem::Worker() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
            if (_stop) return;
        }
        // The lock was let go after the wait, so a Release may have taken the job meanwhile;
        // RunNextJob then returns false and the loop waits again.
        RunNextJob();
    }
}

bool AssetLoaderSystem::RunNextJob() {
    CopyJob job;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_stop || _jobs.empty()) return false;
        // The greatest element is the highest priority and, among equals, the lowest order. Of
        // (priority 1, order 4), (2, 6) and (2, 5) it picks (2, 5).
        auto best = std::max_element(_jobs.begin(), _jobs.end(), [](const CopyJob& a, const CopyJob& b) {
            return a.priority != b.priority ? a.priority < b.priority : a.order > b.order;
        });
        job = std::move(*best);
        _jobs.erase(best);
    }
    Copy(job);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Counted only after Copy has posted its last message, so a Drain that waited for this
        // count finds that message.
        ++_jobsEnded;
    }
    _idle.notify_all();
    return true;
}

// Copies the job's bundles in turn, stops at the first that fails, and posts one final message
// either way. `done` runs on across the bundles, so progress covers the whole job.
void AssetLoaderSystem::Copy(const CopyJob& job) {
    int64_t done = 0;
    Message result;
    result.op = job.op;
    result.done = true;
    result.ok = true;
    for (const BundleTask& task : job.bundles) {
        std::string error;
        Verified installed;
        bool ok = false;
        try {
            ok = CopyOne(job, task, done, installed, error);
        } catch (const std::exception& e) {  // nothing may end the worker thread, and with it the game
            error = "bundle " + Quote(task.name) + ": the copy failed: " + e.what();
        }
        if (!ok) {
            result.ok = false;
            result.error = error;
            break;
        }
        result.verified.emplace_back(task.target.string(), installed);
    }
    result.bytes = done;
    Post(std::move(result));
}

// Writes to a part file, checks its length and hash, and only then renames it, so the target name
// is not given to a partial copy. Adds to doneBytes as it goes; `installed` is meaningful only on
// true.
bool AssetLoaderSystem::CopyOne(const CopyJob& job, const BundleTask& task, int64_t& doneBytes, Verified& installed,
                                std::string& error) {
    const std::string where = "bundle " + Quote(task.name) + ": ";
    // Another job (or another game on this cache) may have fetched it meanwhile.
    if (HashCached(task.target, task.size, task.sha256, installed)) {
        // The bundle was counted in totalBytes when the job was made, so its full size is added
        // here for progress to reach the end.
        doneBytes += task.size;
        Post(Message{job.op, false, false, doneBytes, {}, {}});
        return true;
    }
    std::string problem;
    const fs::path source = Files::ResolveUnderRoot(task.root, task.file, problem);
    if (source.empty()) {
        error = where + task.display + ": " + problem + "; bundles stay inside the content root";
        return false;
    }
    // Non-blocking and checked by type: a FIFO or device in the content never stalls the worker.
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (in < 0) {
        error = where + task.display + " cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    // Closes both files on every way out of the function; -1 means there is nothing to close.
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) ::close(fd);
        }
    } inCloser{in}, outCloser{-1};
    struct stat st {};
    // Checks the open descriptor rather than the path, so the file checked is the file that gets
    // read.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = where + task.display + " is not a regular file";
        return false;
    }
    if (int64_t(st.st_size) != task.size) {
        error = where + task.display + " is " + std::to_string(st.st_size) + " bytes; the catalogue says " +
                std::to_string(task.size);
        return false;
    }
    if (!PrivateFolder(_cacheDir, true, problem) || !PrivateFolder(task.target.parent_path(), false, problem)) {
        error = where + problem;
        return false;
    }
    RemoveDeadCopies(task.target.parent_path());
    fs::path part;
    outCloser.fd = CreatePartFile(task.target, part, problem);
    if (outCloser.fd < 0) {
        error = where + problem;
        return false;
    }
    const int out = outCloser.fd;
    auto drop = [&](std::string why) {
        ::close(out);
        // Keeps outCloser from closing the same number again, when it could already belong to a
        // file opened elsewhere in the process.
        outCloser.fd = -1;
        ::unlink(part.c_str());  // our own file: its name is ours alone
        error = where + std::move(why);
        return false;
    };
    size_t chunk;
    std::chrono::microseconds delay;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        chunk = std::clamp<size_t>(_chunkSize, 1, kMaxChunkSize);
        delay = _chunkDelay;
    }
    std::vector<char> buffer(chunk);
    Sha256 sha;
    int64_t copied = 0;
    while (copied < task.size) {
        {
            // Looked at before every chunk, so a cancelled copy ends within about one chunk and
            // its delay.
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stop || _cancelled.count(job.op)) return drop("stopped");
        }
        // Asks for no more than the catalogue's size: 10 bytes with a chunk of 4 are requested as
        // 4, 4 and 2.
        const ssize_t got = ::read(in, buffer.data(), size_t(std::min<int64_t>(int64_t(chunk), task.size - copied)));
        if (got < 0 && errno == EINTR) continue;
        // An early end of file and a read error both leave `copied` short, which is reported after
        // the loop.
        if (got <= 0) break;
        // write may accept fewer bytes than asked, so the rest is sent from where it stopped.
        for (ssize_t written = 0; written < got;) {
            const ssize_t n = ::write(out, buffer.data() + written, size_t(got - written));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return drop("cannot write " + part.string() + ": " + std::strerror(errno));
            written += n;
        }
        sha.Update(buffer.data(), size_t(got));
        copied += got;
        doneBytes += got;
        Post(Message{job.op, false, false, doneBytes, {}, {}});
        if (delay.count() > 0) std::this_thread::sleep_for(delay);
    }
    if (copied != task.size)
        return drop("copying " + task.display + " stopped after " + std::to_string(copied) + " of " +
                    std::to_string(task.size) + " bytes");
    const std::string hash = sha.FinishHex();
    if (hash != task.sha256) return drop(task.display + " has SHA-256 " + hash + "; the catalogue says " + task.sha256);
    // On disk before it takes the bundle's name: a crash leaves the old file or the whole new one.
    struct stat written {};
    if (::fsync(out) != 0 || ::fstat(out, &written) != 0)
        return drop("cannot write " + part.string() + ": " + std::strerror(errno));
    // Taken before the rename, which keeps inode, size and modification time, so IsCached will
    // recognise the installed file without hashing it again.
    installed = IdentityOfStat(written);
    if (::rename(part.c_str(), task.target.c_str()) != 0)
        return drop("cannot move the copy into place: " + std::string(std::strerror(errno)));  // said before the clean-up can change errno
    return true;
}

}  // namespace Engine
