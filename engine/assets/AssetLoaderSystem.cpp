#include "engine/assets/AssetLoaderSystem.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "engine/assets/Sha256.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Log.h"

namespace Engine {

namespace fs = std::filesystem;

namespace {

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

}  // namespace

const char* const AssetLoaderSystem::kCancelledText = "cancelled: released before it completed";

// ---- handles -------------------------------------------------------------------------------------

bool AsyncHandle::IsValid() const noexcept { return _op && !_op->released; }
bool AsyncHandle::IsDone() const noexcept { return _op && _op->isDone; }
AsyncOperationStatus AsyncHandle::Status() const noexcept { return _op ? _op->status : AsyncOperationStatus::None; }
float AsyncHandle::PercentComplete() const noexcept { return _op ? _op->percent : 0.0f; }
DownloadStatus AsyncHandle::GetDownloadStatus() const noexcept { return _op ? _op->download : DownloadStatus{}; }
std::string AsyncHandle::Error() const { return _op ? _op->error : std::string(); }
std::string AsyncHandle::DebugName() const { return _op ? _op->name : std::string(); }

void AsyncHandle::OnCompleted(std::function<void(const AsyncHandle&)> listener) const {
    if (_op && listener) AssetLoaderSystem::Get().AddListener(_op, std::move(listener));
}

void AsyncHandle::Release() const {
    if (_op) AssetLoaderSystem::Get().Release(_op);
}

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

AsyncHandle SceneInstance::ActivateAsync() const { return AssetLoaderSystem::Get().Activate(_op.lock()); }

// ---- the system ---------------------------------------------------------------------------------

AssetLoaderSystem::AssetLoaderSystem()
    : _world(World::HasCurrent() ? &World::Current() : nullptr), _cacheDir(DefaultCacheDir()) {}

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

fs::path AssetLoaderSystem::DefaultCacheDir() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return fs::path(xdg) / "brightkeep";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".cache" / "brightkeep";
    std::error_code ec;
    return fs::temp_directory_path(ec) / "brightkeep-cache";
}

void AssetLoaderSystem::SetContentRoot(fs::path root) {
    _contentRoot = std::move(root);
    _rootChosen = true;
    ReloadCatalogue();
}

fs::path AssetLoaderSystem::contentRoot() {
    if (!_rootChosen) {
        const ContentDatabase* db = _world ? ContentDatabase::Of(*_world) : nullptr;
        return db ? db->root() : ContentDatabase::DefaultRoot();
    }
    return _contentRoot;
}

void AssetLoaderSystem::SetCacheDir(fs::path dir) {
    _cacheDir = std::move(dir);
    _verified.clear();
}

void AssetLoaderSystem::SetChunkSize(size_t bytes) {
    std::lock_guard<std::mutex> lock(_mutex);
    _chunkSize = std::max<size_t>(1, bytes);
}

void AssetLoaderSystem::SetChunkDelay(std::chrono::microseconds delay) {
    std::lock_guard<std::mutex> lock(_mutex);
    _chunkDelay = delay;
}

void AssetLoaderSystem::ReloadCatalogue() {
    _catalogueTried = false;
    _catalogueError.clear();
    _catalogue = Catalogue{};
}

const Catalogue* AssetLoaderSystem::GetCatalogue(std::string* error) {
    if (!_catalogueTried) {
        _catalogueTried = true;
        if (!_catalogue.Load(contentRoot() / "catalogue.json", _catalogueError)) Log::Error(_catalogueError);
    }
    if (!_catalogue.loaded()) {
        if (error) *error = _catalogueError;
        return nullptr;
    }
    return &_catalogue;
}

fs::path AssetLoaderSystem::CachePathOf(const BundleEntry& b) const {
    return _cacheDir / "bundles" / (b.name + "-" + b.sha256.substr(0, 16) + ".bundle");
}

bool AssetLoaderSystem::IsCached(const BundleEntry& b) {
    const fs::path path = CachePathOf(b);
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec || int64_t(size) != b.size) return false;
    const auto mtime = fs::last_write_time(path, ec);
    if (ec) return false;
    auto it = _verified.find(path.string());
    if (it != _verified.end() && it->second.size == b.size && it->second.mtime == mtime) return true;
    int64_t bytes = 0;
    if (Sha256::OfFile(path, &bytes) != b.sha256 || bytes != b.size) return false;
    _verified[path.string()] = Verified{b.size, mtime};
    return true;
}

// ---- operation bookkeeping ----------------------------------------------------------------------

std::shared_ptr<AssetOperation> AssetLoaderSystem::NewOp(AssetOperation::Kind kind, std::string name) {
    auto op = std::make_shared<AssetOperation>();
    op->id = _nextId++;
    op->kind = kind;
    op->name = std::move(name);
    return op;
}

void AssetLoaderSystem::QueueNotify(const std::shared_ptr<AssetOperation>& op) {
    if (op->listenersQueued) return;
    op->listenersQueued = true;
    _notify.push_back(op);
}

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

AsyncHandle AssetLoaderSystem::Fail(const std::shared_ptr<AssetOperation>& op, std::string error) {
    Finish(op, false, "Assets: " + op->name + ": " + error);
    return AsyncHandle(op);
}

void AssetLoaderSystem::AddListener(const std::shared_ptr<AssetOperation>& op,
                                    std::function<void(const AsyncHandle&)> listener) {
    op->listeners.push_back(std::move(listener));
    if (op->isDone) QueueNotify(op);
}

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
            if (dropped == 0) _cancelled.insert(op->id);
            _jobsEnded += dropped;
        }
        _wake.notify_one();
    }
    std::erase(_sceneQueue, op);
    std::erase(_assetQueue, op);
    // Submitted this frame and not yet built: the world drops it too.
    if (op->worldOp && _world) _world->CancelSceneOperation(op->worldOp);
    op->worldOp.reset();
    Finish(op, false, "Assets: " + op->name + ": " + kCancelledText);
}

bool AssetLoaderSystem::CheckKey(const std::shared_ptr<AssetOperation>& op, const std::string& key,
                                 const Catalogue*& cat) {
    std::string error;
    cat = GetCatalogue(&error);
    if (!cat) {
        Fail(op, "the catalogue cannot be used: " + error);
        return false;
    }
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
    _assetQueue.push_back(op);
    return AsyncHandle(op);
}

AsyncHandle AssetLoaderSystem::DownloadDependencies(const std::string& key, bool autoRelease) {
    auto op = NewOp(AssetOperation::Kind::Download, "DownloadDependencies " + Quote(key));
    op->key = key;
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
    return entry && fs::is_regular_file(contentRoot() / entry->path, ec);
}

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
        if (cat->FindAsset(key) || cat->HasLabel(key) || cat->FindBundle(key))
            return Fail(op, Quote(key) + " is not a scene key in " + cat->displayName() + "; nothing was loaded");
        return Fail(op, "unknown key " + Quote(key) + " (not in " + cat->displayName() + "); nothing was loaded");
    }
    op->sceneName = entry->scene;
    std::vector<const BundleEntry*> bundles;
    std::string error;
    cat->BundlesFor(key, bundles, error);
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

bool AssetLoaderSystem::StartDownload(const std::shared_ptr<AssetOperation>& op,
                                      const std::vector<const BundleEntry*>& bundles) {
    CopyJob job;
    job.op = op->id;
    job.priority = op->priority;
    const fs::path root = contentRoot();
    const std::string rootName = root.filename().empty() ? root.parent_path().filename().string()
                                                         : root.filename().string();
    for (const BundleEntry* b : bundles) {
        if (IsCached(*b)) continue;
        BundleTask t;
        t.name = b->name;
        t.source = root / b->file;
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
    _running[op->id] = op;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        job.order = _jobOrder++;
        _jobs.push_back(std::move(job));
        ++_jobsStarted;
        if (!_thread.joinable()) _thread = std::thread([this] { Worker(); });
    }
    _wake.notify_one();
    return true;
}

// ---- the drain (main thread, once a frame) ----------------------------------------------------------

void AssetLoaderSystem::SetWaitForDownloads(bool wait) noexcept { _waitForDownloads = wait; }

void AssetLoaderSystem::Drain() {
    std::vector<Message> messages;
    {
        std::unique_lock<std::mutex> lock(_mutex);
        if (_waitForDownloads) _idle.wait(lock, [this] { return _jobsEnded == _jobsStarted || _stop; });
        messages.swap(_messages);
    }
    for (const Message& m : messages) ApplyMessage(m);
    RunAssetQueue();
    Notify();
    RunSceneQueue();  // loads asked for by the listeners above go to the world this frame
}

void AssetLoaderSystem::ApplyMessage(const Message& m) {
    if (m.done) {
        std::lock_guard<std::mutex> lock(_mutex);
        _cancelled.erase(m.op);
    }
    auto it = _running.find(m.op);
    if (it == _running.end()) return;
    std::shared_ptr<AssetOperation> op = it->second;
    op->download.downloadedBytes = std::min(m.bytes, op->download.totalBytes);
    const float share = op->kind == AssetOperation::Kind::LoadScene ? 0.5f : 1.0f;
    op->percent = std::min(share, op->download.Percent() * share);
    if (!m.done) return;
    _running.erase(it);
    std::error_code ec;
    for (const std::string& path : m.verified) {
        const auto size = fs::file_size(path, ec);
        const auto mtime = fs::last_write_time(path, ec);
        if (!ec) _verified[path] = Verified{int64_t(size), mtime};
    }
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
    queue.swap(_assetQueue);
    for (auto& op : queue) {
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

void AssetLoaderSystem::SubmitScene(const std::shared_ptr<AssetOperation>& scene,
                                    const std::shared_ptr<AssetOperation>& activation) {
    scene->stage = AssetOperation::Stage::WaitingForWorld;
    if (!scene->isDone) scene->percent = 0.9f;
    if (activation) activation->stage = AssetOperation::Stage::WaitingForWorld;
    auto world = _world->LoadScene(scene->sceneName, scene->mode);
    scene->worldOp = world;
    std::weak_ptr<AssetOperation> weakScene = scene, weakActivation = activation;
    world->completed.push_back([this, weakScene, weakActivation](SceneOperation& done) {
        auto s = weakScene.lock();
        auto a = weakActivation.lock();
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
    due.swap(_notify);
    for (auto& op : due) {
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
    std::lock_guard<std::mutex> lock(_mutex);
    _messages.push_back(std::move(m));
}

void AssetLoaderSystem::Worker() {
    for (;;) {
        CopyJob job;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
            if (_stop) return;
            auto best = std::max_element(_jobs.begin(), _jobs.end(), [](const CopyJob& a, const CopyJob& b) {
                return a.priority != b.priority ? a.priority < b.priority : a.order > b.order;
            });
            job = std::move(*best);
            _jobs.erase(best);
        }
        Copy(job);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            ++_jobsEnded;
        }
        _idle.notify_all();
    }
}

void AssetLoaderSystem::Copy(const CopyJob& job) {
    int64_t done = 0;
    Message result;
    result.op = job.op;
    result.done = true;
    result.ok = true;
    for (const BundleTask& task : job.bundles) {
        std::string error;
        if (!CopyOne(job, task, done, error)) {
            result.ok = false;
            result.error = error;
            break;
        }
        result.verified.push_back(task.target.string());
    }
    result.bytes = done;
    Post(std::move(result));
}

bool AssetLoaderSystem::CopyOne(const CopyJob& job, const BundleTask& task, int64_t& doneBytes, std::string& error) {
    std::error_code ec;
    const std::string where = "bundle " + Quote(task.name) + ": ";
    // Another job may have fetched it meanwhile.
    if (int64_t(fs::file_size(task.target, ec)) == task.size && !ec) {
        int64_t bytes = 0;
        if (Sha256::OfFile(task.target, &bytes) == task.sha256 && bytes == task.size) {
            doneBytes += task.size;
            Post(Message{job.op, false, false, doneBytes, {}, {}});
            return true;
        }
    }
    const auto sourceSize = fs::file_size(task.source, ec);
    if (ec) {
        error = where + task.display + " cannot be read";
        return false;
    }
    if (int64_t(sourceSize) != task.size) {
        error = where + task.display + " is " + std::to_string(sourceSize) + " bytes; the catalogue says " +
                std::to_string(task.size);
        return false;
    }
    fs::create_directories(task.target.parent_path(), ec);
    if (ec) {
        error = where + "cannot make the cache folder " + task.target.parent_path().string() + ": " + ec.message();
        return false;
    }
    const fs::path part = task.target.string() + ".part";
    std::ifstream in(task.source, std::ios::binary);
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!in || !out) {
        error = where + (in ? "cannot write " + part.string() : task.display + " cannot be read");
        return false;
    }
    size_t chunk;
    std::chrono::microseconds delay;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        chunk = _chunkSize;
        delay = _chunkDelay;
    }
    std::vector<char> buffer(chunk);
    Sha256 sha;
    int64_t copied = 0;
    while (copied < task.size) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stop || _cancelled.count(job.op)) {
                out.close();
                fs::remove(part, ec);
                error = where + "stopped";
                return false;
            }
        }
        in.read(buffer.data(), std::streamsize(std::min<int64_t>(int64_t(chunk), task.size - copied)));
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        out.write(buffer.data(), got);
        if (!out) break;
        sha.Update(buffer.data(), size_t(got));
        copied += got;
        doneBytes += got;
        Post(Message{job.op, false, false, doneBytes, {}, {}});
        if (delay.count() > 0) std::this_thread::sleep_for(delay);
    }
    out.close();
    const std::string hash = sha.FinishHex();
    if (!out || copied != task.size) {
        fs::remove(part, ec);
        error = where + "copying " + task.display + " stopped after " + std::to_string(copied) + " of " +
                std::to_string(task.size) + " bytes";
        return false;
    }
    if (hash != task.sha256) {
        fs::remove(part, ec);
        error = where + task.display + " has SHA-256 " + hash + "; the catalogue says " + task.sha256;
        return false;
    }
    fs::rename(part, task.target, ec);
    if (ec) {
        fs::remove(part, ec);
        error = where + "cannot move the copy into place: " + ec.message();
        return false;
    }
    return true;
}

}  // namespace Engine
