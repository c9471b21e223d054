// Crash consistency of the stored settings, checked the way a power cut sees
// the disk. A run of writes, flushes, syncs and compactions is traced through
// the file-system seam; the trace is then replayed onto a model of a disk:
//
//   - a file's data is on disk up to its last fsync; any subset of the writes
//     since may also be there (a write that is lost while a later one lands
//     leaves zeros in its place),
//   - a folder's names (creations, renames, removals) are on disk up to its
//     last fsync; of those since, any prefix may be there (the journal of
//     the file system keeps their order).
//
// Every prefix of the trace and every such choice gives one crash state: a
// folder the next run could find. A store opened on it must read back as one
// of the states the run flushed, never an older one than the last flush made
// durable, and must read the same again after its own close (which compacts).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Files.h"
#include "Harness.h"
#include "engine/settings/SettingsFileOps.h"
#include "engine/settings/StoredSettings.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace {

// One file-system call of the store, or a mark the run puts between them.
struct Op {
    enum Kind { Create, Write, SyncFile, SyncFolder, Rename, Remove, Flushing, Durable } kind;
    std::string name;  // file name in the folder
    std::string to;    // Rename's new name
    int inode = -1;    // Create, Write, SyncFile
    std::string data;  // Write
    int state = 0;     // Flushing: the state the next flush writes; Durable: the state now durable

    static Op Of(Kind kind, std::string name = {}, int inode = -1, std::string data = {}) {
        Op op{kind, std::move(name), {}, inode, std::move(data), 0};
        return op;
    }
};

// Passes every call to the real file system (without the fsyncs, which only
// cost time) and records it, resolving descriptors to files.
class TracingOps final : public SettingsFileOps {
public:
    explicit TracingOps(fs::path folder) : _folder(std::move(folder)) {}

    int Open(const fs::path& path, int flags, mode_t mode) override {
        const bool existed = fs::exists(path);
        const int fd = SettingsFileOps::Open(path, flags, mode);
        if (fd < 0 || path.parent_path() != _folder) return fd;  // the folder itself, or its parent
        std::lock_guard<std::mutex> lock(_mutex);
        const std::string name = path.filename().string();
        if (!existed) {
            EXPECT_TRUE(flags & O_CREAT) << name;
            _names[name] = _nextInode;
            _ops.push_back(Op::Of(Op::Create, name, _nextInode++));
        } else {
            EXPECT_FALSE(flags & O_TRUNC) << "the model does not truncate an existing file: " << name;
        }
        _fds[fd] = _names[name];
        return fd;
    }
    bool Write(int fd, std::string_view data, const fs::path& what) override {
        const bool ok = SettingsFileOps::Write(fd, data, what);
        std::lock_guard<std::mutex> lock(_mutex);
        _ops.push_back(Op::Of(Op::Write, what.filename().string(), _fds.at(fd), std::string(data)));
        return ok;
    }
    bool Sync(int fd, const fs::path& what) override {
        std::lock_guard<std::mutex> lock(_mutex);
        if (what == _folder) _ops.push_back(Op::Of(Op::SyncFolder));
        else if (what.parent_path() == _folder) _ops.push_back(Op::Of(Op::SyncFile, what.filename().string(), _fds.at(fd)));
        return true;
    }
    bool Close(int fd, const fs::path& what) override {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _fds.erase(fd);
        }
        return SettingsFileOps::Close(fd, what);
    }
    bool Rename(const fs::path& from, const fs::path& to) override {
        const bool ok = SettingsFileOps::Rename(from, to);
        std::lock_guard<std::mutex> lock(_mutex);
        if (ok) {
            _names[to.filename().string()] = _names[from.filename().string()];
            _names.erase(from.filename().string());
            Op op = Op::Of(Op::Rename, from.filename().string());
            op.to = to.filename().string();
            _ops.push_back(std::move(op));
        }
        return ok;
    }
    bool Remove(const fs::path& path) override {
        const bool existed = fs::exists(path);
        const bool ok = SettingsFileOps::Remove(path);
        std::lock_guard<std::mutex> lock(_mutex);
        if (ok && existed) {
            _names.erase(path.filename().string());
            _ops.push_back(Op::Of(Op::Remove, path.filename().string()));
        }
        return ok;
    }
    void Mark(Op::Kind kind, int state) {
        std::lock_guard<std::mutex> lock(_mutex);
        Op op = Op::Of(kind);
        op.state = state;
        _ops.push_back(std::move(op));
    }
    std::vector<Op> ops() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _ops;
    }

private:
    fs::path _folder;
    mutable std::mutex _mutex;
    std::vector<Op> _ops;
    std::unordered_map<int, int> _fds;           // descriptor -> inode
    std::map<std::string, int> _names;           // what the folder holds now
    int _nextInode = 0;
};

class NoSyncOps final : public SettingsFileOps {
public:
    bool Sync(int, const fs::path&) override { return true; }
};

// The disk as a power cut may leave it, after some prefix of the trace.
struct Disk {
    struct File {
        std::string durable;                                  // as of its last fsync
        std::string current;                                  // what a read sees now
        std::vector<std::pair<size_t, std::string>> pending;  // writes since: offset, bytes
    };
    struct NameOp {
        Op::Kind kind;
        std::string name, to;
        int inode = -1;
    };
    std::map<int, File> files;
    std::map<std::string, int> durableNames;
    std::vector<NameOp> pendingNames;  // since the folder's last fsync, in order

    void Apply(const Op& op) {
        switch (op.kind) {
            case Op::Create:
                files[op.inode];
                pendingNames.push_back({Op::Create, op.name, {}, op.inode});
                break;
            case Op::Write: {
                File& f = files.at(op.inode);
                f.pending.emplace_back(f.current.size(), op.data);  // every write of the store appends
                f.current += op.data;
                break;
            }
            case Op::SyncFile: {
                File& f = files.at(op.inode);
                f.durable = f.current;
                f.pending.clear();
                break;
            }
            case Op::SyncFolder:
                durableNames = NamesAfter(pendingNames.size());
                pendingNames.clear();
                break;
            case Op::Rename: pendingNames.push_back({Op::Rename, op.name, op.to, -1}); break;
            case Op::Remove: pendingNames.push_back({Op::Remove, op.name, {}, -1}); break;
            case Op::Flushing:
            case Op::Durable: break;
        }
    }
    std::map<std::string, int> NamesAfter(size_t count) const {
        std::map<std::string, int> names = durableNames;
        for (size_t i = 0; i < count; ++i) {
            const NameOp& n = pendingNames[i];
            if (n.kind == Op::Create) names[n.name] = n.inode;
            else if (n.kind == Op::Rename) {
                auto it = names.find(n.name);
                if (it == names.end()) continue;
                const int inode = it->second;
                names.erase(it);
                names[n.to] = inode;
            } else {
                names.erase(n.name);
            }
        }
        return names;
    }
};

// Every folder one crash point can leave: each prefix of the name changes,
// with each subset of the pending writes of the files then named (all of
// them up to 2^10; beyond, a fixed sample).
std::vector<std::map<std::string, std::string>> CrashFolders(const Disk& disk, std::mt19937& rng) {
    std::vector<std::map<std::string, std::string>> folders;
    for (size_t k = 0; k <= disk.pendingNames.size(); ++k) {
        const std::map<std::string, int> names = disk.NamesAfter(k);
        std::vector<std::pair<int, size_t>> writes;  // inode, index of its pending write
        std::set<int> seen;
        for (const auto& [name, inode] : names) {
            if (!seen.insert(inode).second) continue;
            const Disk::File& f = disk.files.at(inode);
            for (size_t w = 0; w < f.pending.size(); ++w) writes.emplace_back(inode, w);
        }
        const size_t n = writes.size();
        std::vector<uint64_t> subsets;
        if (n <= 10) {
            for (uint64_t s = 0; s < (uint64_t{1} << n); ++s) subsets.push_back(s);
        } else {
            subsets = {0, ~uint64_t{0}};
            for (int i = 0; i < 1022; ++i) subsets.push_back((uint64_t{rng()} << 32) | rng());
        }
        for (const uint64_t subset : subsets) {
            std::map<int, std::string> contents;
            for (const auto& [name, inode] : names) contents[inode] = disk.files.at(inode).durable;
            for (size_t i = 0; i < n; ++i) {
                if (!((subset >> (i % 64)) & 1)) continue;
                const auto& [inode, w] = writes[i];
                const auto& [offset, bytes] = disk.files.at(inode).pending[w];
                std::string& c = contents[inode];
                if (c.size() < offset + bytes.size()) c.resize(offset + bytes.size(), '\0');
                c.replace(offset, bytes.size(), bytes);
            }
            std::map<std::string, std::string> folder;
            for (const auto& [name, inode] : names) folder[name] = contents[inode];
            folders.push_back(std::move(folder));
        }
    }
    return folders;
}

struct TracedRun {
    std::vector<Op> ops;
    std::vector<SettingsStore::Entries> states;  // [0] the empty store, [i] after the i-th flush
};

// Writes, flushes, syncs and compactions of a game's progress: gold and gems
// as two halves, levels, the largest and smallest values, deletions, and a
// DeleteAll. Each flushed state carries its own number in "Step".
TracedRun RecordRun(const fs::path& folder) {
    TracingOps ops(folder);
    TracedRun run;
    run.states.push_back({});
    {
        SettingsStore store(&ops);
        store.Open(folder);
        store.SetSyncDelay(std::chrono::hours(1));  // syncs only where the run asks: one trace every time
        store.SetCompactAfterBytes(size_t{1} << 30);
        int step = 0;
        auto flush = [&] {
            store.SetInt("Step", ++step);
            ops.Mark(Op::Flushing, step);
            ASSERT_TRUE(store.Flush());
            run.states.push_back(store.entries());
        };
        auto durable = [&](bool ok) {
            ASSERT_TRUE(ok);
            ops.Mark(Op::Durable, step);
        };
        for (int round = 0; round < 11; ++round) {
            for (int i = 0; i < 6; ++i) {
                store.SetInt("Gold_lowBits", 1000 + 100 * round - 7 * i);
                if (i % 2 == 0) store.SetInt("Gems_lowBits", 12 * round + i);
                if (i == 1) store.SetInt(round % 2 ? "Max" : "Min", round % 2 ? INT32_MAX : INT32_MIN);
                if (i == 3) store.SetInt("InfantryActiveLevel", round + 1);
                if (i == 5) store.SetInt(round % 2 ? "Min" : "Max", 0);
                if (round == 3 && i == 2) store.DeleteKey("Gems_lowBits");
                if (round == 5 && i == 0) store.DeleteAll();
                flush();
            }
            if (round % 3 == 1) durable(store.CompactNow());
            else if (round % 3 == 0) durable(store.WaitUntilDurable());
            // and every third round leaves its lines to the next round's sync
        }
        store.SetInt("Wave", 9);
        flush();
        store.Close();  // syncs and compacts what was flushed
        ops.Mark(Op::Durable, step);
    }
    run.ops = ops.ops();
    return run;
}

void Materialize(const fs::path& dir, const std::map<std::string, std::string>& folder) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    for (const auto& [name, text] : folder) Testing::WriteFile(dir / name, text);
}

std::string Describe(const std::map<std::string, std::string>& folder) {
    std::string out;
    for (const auto& [name, text] : folder) out += "  " + name + " (" + std::to_string(text.size()) + " bytes)\n";
    return out;
}

TEST(SettingsCrash, EveryFolderAPowerCutCanLeaveReadsBackAsAFlushedStateNoOlderThanTheLastDurableOne) {
    Testing::Harness h;
    const fs::path recorded = h.dataDir.path() / "recorded";
    // Thousands of folders are made and read: in memory where the machine has a tmpfs.
    std::string pattern = (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : h.dataDir.path()).string() +
                          "/brightkeep-crash-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path scratchRoot = pattern;
    struct RemoveAtEnd {
        fs::path path;
        ~RemoveAtEnd() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } removeAtEnd{scratchRoot};
    const fs::path scratch = scratchRoot / "crash";
    const TracedRun run = RecordRun(recorded);
    ASSERT_FALSE(HasFailure());
    ASSERT_GE(run.states.size(), 30u);

    std::mt19937 rng(7);
    NoSyncOps ops;
    Disk disk;
    int flushing = 0, durable = 0;
    size_t crashStates = 0;
    // A folder's content reads back the same wherever it arises: read each once.
    std::map<std::map<std::string, std::string>, int> readBack;
    for (size_t prefix = 0; prefix <= run.ops.size(); ++prefix) {
        if (prefix > 0) {
            const Op& op = run.ops[prefix - 1];
            disk.Apply(op);
            if (op.kind == Op::Flushing) flushing = op.state;
            if (op.kind == Op::Durable) durable = op.state;
            if (op.kind == Op::Flushing || op.kind == Op::Durable) continue;  // the same disk as before the mark
        }
        for (const auto& folder : CrashFolders(disk, rng)) {
            ++crashStates;
            auto [it, fresh] = readBack.try_emplace(folder, -1);
            if (fresh) {
                Materialize(scratch, folder);
                SettingsStore::Entries first;
                {
                    SettingsStore store(&ops);
                    store.Open(scratch);
                    first = store.entries();
                }
                SettingsStore again(&ops);
                again.Open(scratch);
                ASSERT_EQ(again.entries(), first) << "a crash folder read differently after the store's own close:\n"
                                                  << Describe(folder);
                const int step = first.empty() ? 0 : first.count("Step") ? first.at("Step") : -1;
                ASSERT_TRUE(step >= 0 && step < static_cast<int>(run.states.size()) && run.states[step] == first)
                    << "after " << prefix << " of " << run.ops.size() << " calls the store read a state no flush made:\n"
                    << Describe(folder);
                it->second = step;
            }
            const int step = it->second;
            ASSERT_GE(step, durable) << "after " << prefix << " calls the store read state " << step
                                     << ", older than durable state " << durable << ":\n"
                                     << Describe(folder);
            ASSERT_LE(step, flushing) << "after " << prefix << " calls the store read state " << step
                                      << ", which no flush had begun:\n"
                                      << Describe(folder);
        }
    }
    std::printf("[ crash states ] %zu checked (%zu distinct folders) over %zu file calls and %zu flushed states\n",
                crashStates, readBack.size(), run.ops.size(), run.states.size() - 1);
    EXPECT_GE(crashStates, 10000u);
    EXPECT_EQ(durable, static_cast<int>(run.states.size()) - 1) << "the run ends closed, every state durable";
    // The corrupt and damaged cases are the other tests': no crash state may look like one.
    EXPECT_EQ(h.log.Errors(), 0);
    for (const auto& line : h.log.Lines())
        if (line.level == LogLevel::Error) {
            ADD_FAILURE() << line.text;
            break;
        }
}

}  // namespace
