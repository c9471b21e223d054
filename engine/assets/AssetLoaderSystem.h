// The asynchronous asset loader: data assets by label, dependency downloads
// of remote scenes, and scene loads by key, all named by the catalogue
// (Catalogue.h). Reached through the static facade Assets (Assets.h).
//
// Threads. One worker thread does the file work of downloads: it copies a
// bundle from the content root's remote/ folder into the user cache in
// chunks, hashing as it goes, into "<name>.part" first and renamed only once
// its size and SHA-256 match the catalogue — so a half-copied bundle is never
// taken for a good one, and one left by a crash is simply copied again. The
// worker touches no game object and no operation: it posts progress and
// results to a queue that this system drains once a frame, in the DeliverAssets
// step (after the components' Update), on the main thread. All handle
// state changes, and all completion listeners run, there. Label loads and
// scene builds are main-thread work (the content database and the world are
// not thread-safe) done in that drain, a frame after they are asked for.
//
// Cache. A bundle counts as cached when its file in the cache has the
// catalogue's size and hash (each file is hashed at most once per run);
// cached bundles make a download complete at once.
//
// Failure. An unknown key or label, a key that would leave the content root,
// a bad catalogue, a missing or damaged bundle or a scene that fails to build
// fail the operation with a message saying which and why; nothing is loaded
// and the current scenes stay.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/AsyncHandle.h"
#include "engine/assets/Catalogue.h"
#include "engine/core/World.h"

namespace Engine {

class AssetLoaderSystem final : public System {
public:
    // A cache file as it was when it was hashed: trusted again only while it
    // is still that file (a replaced or rewritten file is hashed anew).
    struct Verified {
        uint64_t device = 0, inode = 0;
        int64_t size = 0;
        int64_t mtimeNs = 0;
        bool operator==(const Verified&) const = default;
    };

    AssetLoaderSystem();
    ~AssetLoaderSystem() override;

    // The loader of the current world (made on first use).
    [[nodiscard]] static AssetLoaderSystem& Get();

    [[nodiscard]] std::vector<FrameStep> Steps() const override { return {FrameStep::DeliverAssets}; }
    void Run(FrameStep step) override;

    // ---- configuration ------------------------------------------------------------------
    // Content root holding catalogue.json and remote/; default: the content
    // database's root, else ContentDatabase::DefaultRoot(). Reloads the catalogue.
    void SetContentRoot(std::filesystem::path root);
    [[nodiscard]] std::filesystem::path contentRoot();
    // Where downloaded bundles live (…/bundles/ under it); default DefaultCacheDir().
    void SetCacheDir(std::filesystem::path dir);
    [[nodiscard]] const std::filesystem::path& cacheDir() const noexcept { return _cacheDir; }
    // $XDG_CACHE_HOME/brightkeep, else ~/.cache/brightkeep, else
    // <tmp>/brightkeep-cache-<uid>. Whichever it is, bundles are only written
    // into it while it is a folder of this user's that nobody else may write
    // to (made so, mode 0700, when it is new); else downloads fail and say why.
    [[nodiscard]] static std::filesystem::path DefaultCacheDir();
    // Bytes per copied chunk (default 64 KiB, 1..kMaxChunkSize) and a pause
    // after each chunk (default none) that stands in for a slow network.
    static constexpr size_t kMaxChunkSize = 16u << 20;

    void SetChunkSize(size_t bytes);
    void SetChunkDelay(std::chrono::microseconds delay);
    // With `wait`, each drain first waits for the copies under way, so a
    // download lands at the frame after it started however fast the frames
    // run: headless fixed-step runs then play the same on every machine.
    // Off by default (a window shows the copy's progress frame by frame).
    void SetWaitForDownloads(bool wait) noexcept;
    // The catalogue, loaded on first use; nullptr with `error` set if it is bad.
    const Catalogue* GetCatalogue(std::string* error = nullptr);
    void ReloadCatalogue();

    // ---- operations (see Assets.h) ---------------------------------------------------------
    AsyncHandle LoadAssets(const std::string& typeName, const std::string& label, std::function<void(DataAsset*)> each);
    AsyncHandle DownloadDependencies(const std::string& key, bool autoRelease);
    // Whether the catalogue has the scene key and its scene file is in the content root.
    [[nodiscard]] bool IsSceneShipped(const std::string& key);
    // Bytes still to download for the key; -1 with `error` set when it is unknown.
    int64_t DownloadSize(const std::string& key, std::string* error = nullptr);
    AsyncHandle LoadScene(const std::string& key, LoadSceneMode mode, bool activateOnLoad, int priority);
    AsyncHandle Activate(const std::shared_ptr<AssetOperation>& sceneOp);
    void AddListener(const std::shared_ptr<AssetOperation>& op, std::function<void(const AsyncHandle&)> listener);
    // Drops the result. An operation not yet done is cancelled: its copy is
    // stopped, a scene it would load is never submitted, and it fails with
    // kCancelledText (its listeners still run, at the next drain).
    void Release(const std::shared_ptr<AssetOperation>& op);
    static const char* const kCancelledText;

    // ---- state -------------------------------------------------------------------------------------
    // Whether the bundle's cached file has the catalogue's size and hash.
    bool IsCached(const BundleEntry& bundle);
    [[nodiscard]] std::filesystem::path CachePathOf(const BundleEntry& bundle) const;
    // Operations started and not yet done.
    [[nodiscard]] size_t PendingCount() const noexcept { return _running.size() + _sceneQueue.size() + _assetQueue.size(); }
    // Applies the worker's messages, runs due listeners and queued loads (the DeliverAssets step calls it).
    void Drain();

private:
    struct BundleTask {
        std::string name;
        std::filesystem::path root;    // the content root the source must stay in
        std::string file;              // the source, relative to `root`
        std::filesystem::path target;
        std::string display;  // "content/remote/x.bundle"
        int64_t size = 0;
        std::string sha256;
    };
    struct CopyJob {
        uint64_t op = 0;
        int priority = 0;
        uint64_t order = 0;
        std::vector<BundleTask> bundles;
    };
    struct Message {
        uint64_t op = 0;
        bool done = false;
        bool ok = false;
        int64_t bytes = 0;
        std::string error;
        std::vector<std::pair<std::string, Verified>> verified;  // target paths copied and checked
    };

    std::shared_ptr<AssetOperation> NewOp(AssetOperation::Kind kind, std::string name);
    AsyncHandle Fail(const std::shared_ptr<AssetOperation>& op, std::string error);
    void Finish(const std::shared_ptr<AssetOperation>& op, bool ok, std::string error);
    void QueueNotify(const std::shared_ptr<AssetOperation>& op);
    bool CheckKey(const std::shared_ptr<AssetOperation>& op, const std::string& key, const Catalogue*& cat);
    // Starts copying the bundles of `op` that are not cached; false when none was missing.
    bool StartDownload(const std::shared_ptr<AssetOperation>& op, const std::vector<const BundleEntry*>& bundles);
    void SubmitScene(const std::shared_ptr<AssetOperation>& op, const std::shared_ptr<AssetOperation>& activation);
    void ApplyMessage(const Message& m);
    void RunSceneQueue();
    void RunAssetQueue();
    void Notify();
    void Worker();
    // Takes the most urgent job and copies it, on the calling thread; false when none waits.
    bool RunNextJob();
    void Copy(const CopyJob& job);
    bool CopyOne(const CopyJob& job, const BundleTask& task, int64_t& doneBytes, Verified& installed, std::string& error);
    void Post(Message m);

    World* _world = nullptr;
    std::filesystem::path _contentRoot;
    bool _rootChosen = false;
    std::filesystem::path _cacheDir;
    Catalogue _catalogue;
    bool _catalogueTried = false;
    std::string _catalogueError;
    uint64_t _nextId = 1;

    std::map<uint64_t, std::shared_ptr<AssetOperation>> _running;  // waiting for the worker
    std::vector<std::shared_ptr<AssetOperation>> _sceneQueue;       // ready to load (or activate)
    std::vector<std::shared_ptr<AssetOperation>> _assetQueue;       // label loads to run
    std::vector<std::shared_ptr<AssetOperation>> _notify;           // done, listeners due
    std::map<std::string, Verified> _verified;  // cache files hashed good this run

    // worker side (guarded by _mutex)
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<CopyJob> _jobs;
    std::condition_variable _idle;  // a job ended
    uint64_t _jobsStarted = 0, _jobsEnded = 0;
    bool _waitForDownloads = false;  // main thread only
    std::set<uint64_t> _cancelled;  // ops whose copy is to stop; cleared by their last message
    std::vector<Message> _messages;
    bool _stop = false;
    uint64_t _jobOrder = 0;
    size_t _chunkSize = 64 * 1024;
    std::chrono::microseconds _chunkDelay{0};
    std::thread _thread;
};

}  // namespace Engine
