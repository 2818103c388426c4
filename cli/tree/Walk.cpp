// How a walk decides, folder by folder (the contract is in Walk.h):
//
//   place    where the walk is: the folder's path on disk, which is also the start of the names
//            of the files found in it, and its path inside the folder named on the command line,
//            which --exclude patterns are matched against.
//   level    one folder of a git work tree between the top of the walk and the place, with
//            whether the repository's ignore rules exclude it, asked of libgit2 only once an
//            untracked entry inside needs the answer: a clean checkout asks nothing at all.
//
// In a work tree, an entry of the index is taken without asking the ignore rules, as git does;
// an untracked file is taken where neither the rules nor an excluded folder above it leave it
// out; a folder is entered where the index holds something inside it, or where it is untracked
// and not excluded. Inside an excluded folder that is entered for its tracked files, every
// untracked file is left out without a question, since git does not look for untracked files
// in an excluded folder (a rule that names such a file cannot take it back in). A folder that
// holds a ".git" and is not tracked, or is a submodule's commit in the index, is its own
// repository and is walked by its own rules.
#include "cli/tree/Walk.h"

#include <git2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "cli/Jobs.h"
#include "cli/tree/Folder.h"
#include "cli/tree/Repository.h"
#include "res/Texts.h"

namespace morvantel::cli::tree {

namespace {

// The folders of version-control systems: never walked, wherever they are met. An entry of one of
// these names that is a file is left out as well: a submodule's ".git" is git's pointer to its
// git folder.
constexpr std::array<std::string_view, 5> kVersionControlFolders = {".git", ".hg", ".svn", "_darcs",
                                                                    "CVS"};

bool IsVersionControlFolder(std::string_view name) {
    return std::find(kVersionControlFolders.begin(), kVersionControlFolders.end(), name) !=
           kVersionControlFolders.end();
}

// Whether one of the names of a path inside a work tree ("a/b/", "/" between names) is a
// version-control system's folder.
bool LiesInVersionControlFolder(std::string_view path) {
    while (!path.empty()) {
        const std::size_t end = path.find('/');
        if (IsVersionControlFolder(path.substr(0, end))) {
            return true;
        }
        path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
    }
    return false;
}

bool IsSeparator(char c) {
#if defined(_WIN32)
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

// name inside folder, as the list names it: folder as given, one "/" and the name.
std::string Joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    return IsSeparator(folder.back()) ? folder + name : folder + '/' + name;
}

// The --exclude patterns, compiled once by libgit2 as a pathspec.
//
// libgit2 matches a pattern without wildcards ("vendor", "build/") as a path and as every path
// below it, so where such a pattern matches a folder's own path, it matches all the folder
// holds, and the walk need not enter it: those patterns are compiled a second time on their own
// for that question. A negation ("!vendor/keep.c") could take back one of the files, so with
// one among the patterns every folder is entered and each file asked about.
class Exclusions {
public:
    explicit Exclusions(const std::vector<std::string>& patterns) {
        std::vector<std::string> literal;
        bool negated = false;
        for (const std::string& pattern : patterns) {
            negated = negated || pattern.starts_with('!');
            if (pattern.find_first_of("*?[\\") == std::string::npos) {
                literal.push_back(pattern);
            }
        }
        m_failed = !Compile(patterns, m_files) || (!negated && !Compile(literal, m_folders));
    }
    ~Exclusions() {
        git_pathspec_free(m_files);
        git_pathspec_free(m_folders);
    }
    Exclusions(const Exclusions&) = delete;
    Exclusions& operator=(const Exclusions&) = delete;

    // Whether libgit2 could not compile the patterns, which happens only when memory runs out.
    bool Failed() const { return m_failed; }
    // Whether there is no pattern, so that nothing is ever left out (and libgit2 never asked).
    bool Empty() const { return m_files == nullptr; }

    // Whether a pattern matches the file at path, with "/" between its names.
    bool Exclude(const std::string& path) const { return Matches(m_files, path); }
    // Whether the patterns leave out everything inside the folder at path (no "/" at its end).
    bool ExcludeFolder(const std::string& path) const { return Matches(m_folders, path); }

private:
    static bool Compile(const std::vector<std::string>& patterns, git_pathspec*& pathspec) {
        if (patterns.empty()) {
            return true;
        }
        std::vector<std::string> copies(patterns);
        std::vector<char*> strings;
        for (std::string& pattern : copies) {
            strings.push_back(pattern.data());
        }
        const git_strarray array{strings.data(), strings.size()};
        return git_pathspec_new(&pathspec, &array) == 0;
    }

    static bool Matches(git_pathspec* pathspec, const std::string& path) {
        return pathspec != nullptr &&
               git_pathspec_matches_path(pathspec, GIT_PATHSPEC_DEFAULT, path.c_str()) == 1;
    }

    git_pathspec* m_files = nullptr;
    git_pathspec* m_folders = nullptr;
    bool m_failed = false;
};

// A name as given, in the form the patterns are written in: "/" between names.
std::string AsPattern(std::string name) {
#if defined(_WIN32)
    std::replace(name.begin(), name.end(), '\\', '/');
#endif
    return name;
}

// The path of a folder named on the command line, as the names of its files begin: "" for the
// working folder, else the name as given.
std::string TopPath(const std::string& name) {
    const bool working = name == "." || name == "./"
#if defined(_WIN32)
                         || name == ".\\"
#endif
        ;
    return working ? std::string() : name;
}

struct Place {
    std::string path;    // on disk and in the names of the list; "" is the working folder
    std::string inside;  // inside the folder named: "" at its top, else "a/b/"

    Place Into(const std::string& name) const { return {Joined(path, name), inside + name + '/'}; }
    // How messages name the folder.
    std::string Shown() const { return path.empty() ? std::string(".") : path; }
};

bool HoldsGitEntry(const std::vector<FolderEntry>& entries) {
    // A submodule's ".git" is a file that points to its git folder; a clone's is a folder.
    return std::any_of(entries.begin(), entries.end(), [](const FolderEntry& entry) {
        return entry.name == ".git" &&
               (entry.kind == EntryKind::Folder || entry.kind == EntryKind::File);
    });
}

// One folder of a git work tree between the top of the walk and a folder walked, with whether the
// repository's ignore rules exclude it, asked of libgit2 only once an untracked entry inside
// needs the answer. The folders walked below it share it, so that it is asked once at most.
struct Level {
    std::string path;              // inside the work tree: "" at its top, else "a/b/"
    std::optional<bool> excluded;  // known once asked
    std::shared_ptr<Level> above;  // the folder it lies in; none at the top of the walk
};

// How a folder is walked once its entries are read.
enum class How : std::uint8_t {
    Plain,         // outside every work tree: all its files
    InRepository,  // a folder of a work tree
    Submodule,     // a submodule's place: walked by its own repository's rules, or not at all
};

struct Folder;

// One thing that a folder's walk found, in the order of its entries.
struct Finding {
    enum class Kind : std::uint8_t { File, Folder, Unreadable, Trouble };
    Kind kind;
    // File: its name in the list. Unreadable: the folder as messages name it. Trouble: the
    // message, after which nothing more is walked.
    std::string text;
    OpenFailure failure = OpenFailure::None;  // Unreadable: why
    std::shared_ptr<Folder> folder;           // Folder: the folder to walk in its place
    std::optional<FileIdentity> identity;     // File: where the listing told it

    static Finding OfFile(std::string name, const std::optional<FileIdentity>& identity) {
        return {Kind::File, std::move(name), {}, {}, identity};
    }
    static Finding OfFolder(std::shared_ptr<Folder> folder) {
        return {Kind::Folder, {}, {}, std::move(folder), {}};
    }
    static Finding OfUnreadable(std::string shown, OpenFailure failure) {
        return {Kind::Unreadable, std::move(shown), failure, {}, {}};
    }
    static Finding OfTrouble(std::string message) {
        return {Kind::Trouble, std::move(message), {}, {}, {}};
    }
};

// A folder to walk, and once it has been walked, what it holds.
struct Folder {
    Folder(Place where, How way, bool nested, std::shared_ptr<const Repository> rules,
           std::shared_ptr<Level> at)
        : place(std::move(where)),
          how(way),
          mayBeNested(nested),
          repository(std::move(rules)),
          level(std::move(at)) {}

    Place place;
    How how;
    // Whether a ".git" inside makes it the top of a repository of its own: a folder outside
    // every work tree, or an untracked one inside a work tree.
    bool mayBeNested;
    std::shared_ptr<const Repository> repository;  // InRepository
    std::shared_ptr<Level> level;                  // InRepository: the folder's own level

    enum State : std::uint8_t { kWaiting, kTaken, kDone };
    // Taken by the first thread that changes it from kWaiting, so that a folder is walked once;
    // kDone, with the findings complete, is set under the walk's lock.
    std::atomic<std::uint8_t> state = kWaiting;
    std::vector<Finding> findings;
};

// The walk of the folders named on the command line, folder by folder on several threads, put
// back into the fixed order by the thread that made it.
//
// Reading a folder costs a system call or two for every few dozen entries, and a tree has
// thousands of folders, so the folders are read side by side, as ripgrep reads them: each thread
// takes the folder found last (depth first, so that what the list needs next tends to be ready
// first), reads it, decides what each entry is, and leaves the folders found inside for any
// thread to take. Deciding asks libgit2 about the index and the ignore rules, which it answers
// for one caller at a time: the decisions are made under one lock, and only the reading of the
// folders goes on side by side. The thread that made the walker gathers the findings into the
// list in the order of the walk, and walks a folder itself where no other thread has taken it
// yet, so that with no other thread the walk is the sequential one.
// The lock around libgit2 (see Repository.h) for a thread that decides what a folder's entries
// are: taken only once a decision needs the library, and held until the folder is decided, so
// that the folders of a clean checkout are decided side by side without it.
class LibraryTurn {
public:
    explicit LibraryTurn(std::mutex& library) : m_lock(library, std::defer_lock) {}
    void Take() {
        if (!m_lock.owns_lock()) {
            m_lock.lock();
        }
    }

private:
    std::unique_lock<std::mutex> m_lock;
};

// The threads that read folders for the walks of a run, and the folders they read ahead.
//
// libgit2 spends milliseconds making itself ready (Debian's build decodes the system's
// certificates then) and opening a repository with a large index, and a walk cannot decide which
// folders it enters before both are done. Meanwhile these threads read ahead: every folder below
// the folders named but those of version-control systems, the one found last first, until the
// walk begins. A folder that a walk needs is then taken from what was read ahead, or read at that
// time; what was read ahead of a folder that no walk enters (one the rules exclude) is only let
// go. The same threads then do the walks' work, the task given last first.
class FolderReaders {
public:
    // threads: how many threads read at once, the calling one among them.
    explicit FolderReaders(unsigned threads) : m_threads(std::max(threads, 1u)) {}
    ~FolderReaders() { Close(); }
    FolderReaders(const FolderReaders&) = delete;
    FolderReaders& operator=(const FolderReaders&) = delete;

    unsigned Threads() const { return m_threads; }

    // Reads the folder at path and every folder below it ahead of the walks, on the other
    // threads, until StopReadingAhead.
    void ReadAhead(const std::string& path) {
        if (m_threads < 2) {
            return;
        }
        m_readingAhead = true;
        Give([this, path] { ReadAheadOf(path); });
    }

    // Ends reading ahead: the folders not yet read are read when a walk needs them.
    void StopReadingAhead() { m_readingAhead = false; }

    // The entries of the folder at path, as ReadFolder gives them, read now or ahead.
    OpenFailure Read(const std::string& path, std::vector<FolderEntry>& entries) {
        {
            const std::lock_guard<std::mutex> lock(m_readLock);
            const auto found = m_read.find(path);
            if (found != m_read.end()) {
                entries = std::move(found->second);
                m_read.erase(found);
                return OpenFailure::None;
            }
        }
        return ReadFolder(path, entries);
    }

    // Whether the folder at path has been read ahead, and not yet taken.
    bool HasRead(const std::string& path) {
        const std::lock_guard<std::mutex> lock(m_readLock);
        return m_read.find(path) != m_read.end();
    }

    // Gives a task to the other threads: the task given last is taken first.
    void Give(std::function<void()> task) {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            if (m_closing) {
                // A thread reading ahead gives the folders it found while Close waits for it:
                // a thread started now would never be waited for, and its end would end the
                // process.
                return;
            }
            m_tasks.push_back(std::move(task));
            if (m_workers.size() + 1 < m_threads && m_idle == 0 &&
                m_tasks.size() > kTasksPerThread * m_workers.size()) {
                // A thread more where the tasks waiting outnumber those started, up to the
                // number asked for, so that a small tree starts few.
                try {
                    m_workers.emplace_back([this] { Work(); });
                } catch (const std::system_error&) {
                    // The threads that did start do the work; where none did, the walk's own
                    // thread does it all.
                }
            }
        }
        m_taskCame.notify_one();
    }

    // Lets go of the tasks that no thread has taken.
    void DropTasks() {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_tasks.clear();
    }

    // Lets go of every task not taken, and waits for the other threads to end.
    void Close() {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_closing = true;
            m_tasks.clear();
        }
        m_taskCame.notify_all();
        for (std::thread& thread : m_workers) {
            thread.join();
        }
        m_workers.clear();
    }

private:
    void Work() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(m_lock);
                ++m_idle;
                m_taskCame.wait(lock, [this] { return m_closing || !m_tasks.empty(); });
                --m_idle;
                if (m_closing) {
                    return;
                }
                task = std::move(m_tasks.back());
                m_tasks.pop_back();
            }
            task();
        }
    }

    void ReadAheadOf(const std::string& path) {
        if (!m_readingAhead) {
            return;
        }
        std::vector<FolderEntry> entries;
        if (ReadFolder(path, entries) != OpenFailure::None) {
            return;  // read again, and told, if a walk needs it
        }
        std::vector<std::string> inner;
        for (const FolderEntry& entry : entries) {
            if (entry.kind == EntryKind::Folder && !IsVersionControlFolder(entry.name)) {
                inner.push_back(Joined(path, entry.name));
            }
        }
        {
            const std::lock_guard<std::mutex> lock(m_readLock);
            m_read.emplace(path, std::move(entries));
        }
        for (auto folder = inner.rbegin(); folder != inner.rend(); ++folder) {
            Give([this, folder = std::move(*folder)] { ReadAheadOf(folder); });
        }
    }

    // A folder takes a few dozen microseconds to read: a thread is worth starting for several.
    static constexpr std::size_t kTasksPerThread = 4;

    const unsigned m_threads;
    std::atomic<bool> m_readingAhead = false;

    std::mutex m_readLock;                                             // for m_read
    std::unordered_map<std::string, std::vector<FolderEntry>> m_read;  // by the folder's path

    std::mutex m_lock;  // for what follows
    std::condition_variable m_taskCame;
    std::vector<std::function<void()>> m_tasks;  // given last at the back
    unsigned m_idle = 0;                         // threads waiting for a task
    bool m_closing = false;
    std::vector<std::thread> m_workers;
};

// Where the names of the list go: into the list, or to a sink a few at a time. What is held back
// is given before anything else is told and before the walk waits, so that whoever takes the
// names never waits for one that has been found.
class ListOut {
public:
    ListOut(FileList& list, const NameSink* sink) : m_list(list), m_sink(sink) {}

    void Add(std::string name, bool found, const std::optional<FileIdentity>& identity) {
        if (m_sink == nullptr) {
            m_list.names.push_back(std::move(name));
            m_list.found.push_back(found);
            m_list.identities.push_back(identity);
            return;
        }
        m_held.push_back({std::move(name), found, identity});
        // Enough to spare the taker a wake-up for each name, few enough to keep it busy.
        constexpr std::size_t kMostHeld = 64;
        if (m_held.size() >= kMostHeld) {
            Flush();
        }
    }

    void Flush() {
        if (m_sink != nullptr && !m_held.empty()) {
            (*m_sink)(m_held);
            m_held.clear();
        }
    }

private:
    FileList& m_list;
    const NameSink* m_sink;
    std::vector<NamedFile> m_held;
};

class Walker {
public:
    // out: where the names go as they are known; the list's trouble and failure are set in list.
    Walker(const Exclusions& exclusions, MessageSink& messages, FileList& list,
           FolderReaders& readers, ListOut& out)
        : m_exclusions(exclusions),
          m_messages(messages),
          m_list(list),
          m_readers(readers),
          m_out(out) {}

    // Waits for the other threads, then lets go of the repositories.
    ~Walker() { m_readers.Close(); }
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    // A folder named on the command line, its repository opened, ready to walk: the folder to
    // walk, or none where there is nothing to walk in it (a bare repository's folder, or one of
    // a git folder), which is only read, to tell whether it can be.
    struct Prepared {
        Place top;
        std::shared_ptr<Folder> folder;
    };

    // Opens the repository of a folder named on the command line. Nothing, with the message
    // told and the list's trouble set, where its rules cannot be used: a run opens every folder
    // named first, so that such a repository stops it before any file is worked on.
    std::optional<Prepared> Prepare(const std::string& name) {
        const Place top{TopPath(name), std::string()};
        Repository::OpenResult opened;
        {
            const std::lock_guard<std::mutex> library(m_library);
            opened =
                Repository::Open(top.path.empty() ? "." : top.path, Repository::Search::Upwards);
        }
        if (!Usable(opened, top)) {
            return std::nullopt;
        }
        if (opened.opening == Repository::Opening::NotARepository) {
            return Prepared{top,
                            std::make_shared<Folder>(top, How::Plain, false, nullptr, nullptr)};
        }
        std::shared_ptr<const Repository> repository = Kept(std::move(opened.repository));
        // A bare repository has no work tree, and a folder of its git folder that lies outside
        // its work tree is none of its files.
        std::optional<std::string> inside;
        if (!repository->WorkTree().empty()) {
            inside = PathInside(top.path, repository->WorkTree());
        }
        if (!inside || LiesInVersionControlFolder(*inside)) {
            return Prepared{top, nullptr};
        }
        // The top of a work tree is never excluded; a folder below it may be, or lie in one that
        // is, which libgit2 answers by looking at the folders above as well.
        const std::string& prefix = *inside;
        auto level = std::make_shared<Level>(Level{
            prefix, prefix.empty() ? std::optional<bool>(false) : std::optional<bool>(), nullptr});
        return Prepared{top, std::make_shared<Folder>(top, How::InRepository, false,
                                                      std::move(repository), std::move(level))};
    }

    // Walks a folder named on the command line, as Prepare made it ready.
    void Walk(const Prepared& prepared) {
        m_readers.StopReadingAhead();
        if (prepared.folder == nullptr) {
            // Nothing to walk, but a folder that cannot be read is told all the same.
            std::vector<FolderEntry> entries;
            const OpenFailure failure = ReadFolder(prepared.top.path, entries);
            if (failure != OpenFailure::None) {
                ShowUnreadable(prepared.top.Shown(), failure);
            }
            return;
        }
        if (!Gather(prepared.folder)) {
            m_list.trouble = true;
            // The folders still waiting are nobody's concern any more.
            m_readers.DropTasks();
        }
    }

private:
    // Whether a walk may go on with what opening a repository gave; tells why not.
    bool Usable(const Repository::OpenResult& opened, const Place& place) {
        if (const std::optional<std::string> trouble = TroubleOf(opened, place)) {
            m_messages.ShowError(*trouble);
            m_list.trouble = true;
            return false;
        }
        return true;
    }

    // Why a walk may not go on with what opening a repository gave; nothing where it may.
    static std::optional<std::string> TroubleOf(const Repository::OpenResult& opened,
                                                const Place& place) {
        using namespace morvantel::texts;
        switch (opened.opening) {
            case Repository::Opening::Opened:
            case Repository::Opening::NotARepository:
                break;
            case Repository::Opening::NotOwned:
                return Format(kRepositoryNotOwned.Get(), {place.Shown(), opened.detail});
            case Repository::Opening::Failed:
                return Format(kRepositoryUnreadable.Get(), {place.Shown(), opened.detail});
        }
        return std::nullopt;
    }

    // A repository opened, kept until the walker ends, so that the last of the folders that use
    // it, wherever it is let go, never frees it on another thread while libgit2 works.
    std::shared_ptr<const Repository> Kept(std::unique_ptr<Repository> opened) {
        std::shared_ptr<const Repository> repository = std::move(opened);
        m_repositories.push_back(repository);
        return repository;
    }

    void ShowUnreadable(const std::string& shown, OpenFailure failure) {
        m_out.Flush();
        m_messages.ShowOpenError(shown + std::string(texts::kCannotOpenSuffix.Get()), failure);
        m_list.failed = true;
    }

    static bool Take(Folder& folder) {
        std::uint8_t waiting = Folder::kWaiting;
        return folder.state.compare_exchange_strong(waiting, Folder::kTaken);
    }

    // Puts the findings of folder in the list, in their order, walking the folders among them
    // in their places; false where the walk met trouble, which has been told.
    bool Gather(const std::shared_ptr<Folder>& folder) {
        if (Take(*folder)) {
            Visit(*folder);
        } else {
            std::unique_lock<std::mutex> lock(m_lock);
            if (folder->state.load() != Folder::kDone) {
                lock.unlock();
                m_out.Flush();  // before waiting, for the files to be worked on meanwhile
                lock.lock();
                m_walked.wait(lock, [&] { return folder->state.load() == Folder::kDone; });
            }
        }
        for (Finding& finding : folder->findings) {
            switch (finding.kind) {
                case Finding::Kind::File:
                    m_out.Add(std::move(finding.text), true, finding.identity);
                    break;
                case Finding::Kind::Folder:
                    if (!Gather(finding.folder)) {
                        return false;
                    }
                    // Walked and gathered: nothing in it is needed any more.
                    finding.folder.reset();
                    break;
                case Finding::Kind::Unreadable:
                    ShowUnreadable(finding.text, finding.failure);
                    break;
                case Finding::Kind::Trouble:
                    m_out.Flush();
                    m_messages.ShowError(finding.text);
                    return false;
            }
        }
        return true;
    }

    // Reads the folder and decides what each of its entries is, then leaves the folders found
    // in it for the other threads.
    void Visit(Folder& folder) {
        std::vector<FolderEntry> entries;
        const OpenFailure failure = m_readers.Read(folder.place.path, entries);
        std::vector<std::shared_ptr<Folder>> found;
        if (failure != OpenFailure::None) {
            folder.findings.push_back(Finding::OfUnreadable(folder.place.Shown(), failure));
        } else {
            LibraryTurn turn(m_library);
            Decide(folder, entries, turn);
        }
        for (const Finding& finding : folder.findings) {
            if (finding.kind == Finding::Kind::Folder) {
                found.push_back(finding.folder);
            }
        }
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            folder.state = Folder::kDone;
        }
        m_walked.notify_all();  // only the gathering thread waits there
        // Where no other thread walks, the gathering one takes them itself in their turn; else
        // the first of them is given last, to be taken first. A folder read ahead costs less
        // to decide than to hand to another thread and wait for: the gathering thread takes it.
        if (m_readers.Threads() > 1) {
            for (auto inner = found.rbegin(); inner != found.rend(); ++inner) {
                if (m_readers.HasRead((*inner)->place.path)) {
                    continue;
                }
                m_readers.Give([this, inner = std::move(*inner)] {
                    if (Take(*inner)) {
                        Visit(*inner);
                    }
                });
            }
        }
    }

    // What the entries of folder are, as its findings.
    void Decide(Folder& folder, const std::vector<FolderEntry>& entries, LibraryTurn& turn) {
        if (folder.how == How::Submodule || (folder.mayBeNested && HoldsGitEntry(entries))) {
            // The folder may be the top of a repository of its own, walked by its own rules.
            turn.Take();
            Repository::OpenResult opened =
                Repository::Open(folder.place.path, Repository::Search::HereOnly);
            if (const std::optional<std::string> trouble = TroubleOf(opened, folder.place)) {
                folder.findings.push_back(Finding::OfTrouble(*trouble));
                return;
            }
            if (opened.opening == Repository::Opening::Opened) {
                folder.how = How::InRepository;
                folder.repository = Kept(std::move(opened.repository));
                folder.level = std::make_shared<Level>(Level{std::string(), false, nullptr});
            } else if (folder.how == How::Submodule) {
                return;  // an uninitialised submodule: nothing to walk
            }
        }
        if (!m_exclusions.Empty()) {
            turn.Take();
        }
        if (folder.how == How::Plain) {
            Plain(folder, entries);
        } else {
            if (!folder.repository->ShareableIndex()) {
                turn.Take();
            }
            InRepository(folder, entries, turn);
        }
    }

    void Take(Folder& folder, const FolderEntry& entry) {
        if (m_exclusions.Exclude(folder.place.inside + entry.name)) {
            return;
        }
        folder.findings.push_back(
            Finding::OfFile(Joined(folder.place.path, entry.name), entry.identity));
    }

    void Enter(Folder& folder, const std::string& name, How how, bool mayBeNested,
               std::shared_ptr<Level> level) {
        folder.findings.push_back(Finding::OfFolder(std::make_shared<Folder>(
            folder.place.Into(name), how, mayBeNested,
            how == How::InRepository ? folder.repository : nullptr, std::move(level))));
    }

    // A folder outside every work tree: all its files.
    void Plain(Folder& folder, const std::vector<FolderEntry>& entries) {
        for (const FolderEntry& entry : entries) {
            if (IsVersionControlFolder(entry.name)) {
                continue;
            }
            if (entry.kind == EntryKind::File) {
                Take(folder, entry);
            } else if (entry.kind == EntryKind::Folder &&
                       !m_exclusions.ExcludeFolder(folder.place.inside + entry.name)) {
                Enter(folder, entry.name, How::Plain, true, nullptr);
            }
        }
    }

    // Whether the rules exclude the folder of level, or a folder above it; nothing where
    // libgit2 failed, whose message is in failure.
    static std::optional<bool> Excluded(const Repository& repository, Level& level,
                                        std::string& failure) {
        if (!level.excluded) {
            if (level.above) {
                const std::optional<bool> above = Excluded(repository, *level.above, failure);
                if (!above) {
                    return std::nullopt;
                }
                if (*above) {
                    level.excluded = true;
                    return level.excluded;
                }
            }
            level.excluded = repository.Ignored(level.path, failure);
        }
        return level.excluded;
    }

    // Whether an untracked entry at path inside the folder is left out; nothing where libgit2
    // failed, which is the folder's last finding.
    static std::optional<bool> LeftOut(Folder& folder, const std::string& path, LibraryTurn& turn) {
        turn.Take();  // for libgit2, and for the levels, which other folders share
        std::string failure;
        std::optional<bool> out = Excluded(*folder.repository, *folder.level, failure);
        if (out && !*out) {
            out = folder.repository->Ignored(path, failure);
        }
        if (!out) {
            folder.findings.push_back(Finding::OfTrouble(texts::Format(
                texts::kRepositoryUnreadable.Get(), {folder.place.Shown(), failure})));
        }
        return out;
    }

    // A folder of a work tree, whose path there is its level's.
    void InRepository(Folder& folder, const std::vector<FolderEntry>& entries, LibraryTurn& turn) {
        const Repository& repository = *folder.repository;
        for (const FolderEntry& entry : entries) {
            if (IsVersionControlFolder(entry.name)) {
                continue;
            }
            const std::string path = folder.level->path + entry.name;
            if (entry.kind == EntryKind::File) {
                switch (repository.Entry(path)) {
                    case Repository::Tracked::File:
                        Take(folder, entry);
                        break;
                    case Repository::Tracked::No: {
                        const std::optional<bool> out = LeftOut(folder, path, turn);
                        if (!out) {
                            return;
                        }
                        if (!*out) {
                            Take(folder, entry);
                        }
                        break;
                    }
                    case Repository::Tracked::Submodule:
                        break;  // a submodule's place that holds a file holds none of its files
                }
                continue;
            }
            if (entry.kind != EntryKind::Folder ||
                m_exclusions.ExcludeFolder(folder.place.inside + entry.name)) {
                continue;
            }
            const std::string inner = path + '/';
            if (repository.Entry(path) == Repository::Tracked::Submodule) {
                Enter(folder, entry.name, How::Submodule, true, nullptr);
                continue;
            }
            const bool tracked = repository.HasTrackedInside(inner);
            if (!tracked) {
                const std::optional<bool> out = LeftOut(folder, inner, turn);
                if (!out) {
                    return;
                }
                if (*out) {
                    continue;
                }
            }
            // Inside an excluded folder entered for its tracked files, no untracked file is
            // taken; an untracked folder that is entered is known not to be excluded.
            Enter(folder, entry.name, How::InRepository, !tracked,
                  std::make_shared<Level>(
                      Level{inner, tracked ? std::optional<bool>() : false, folder.level}));
        }
    }

    const Exclusions& m_exclusions;
    MessageSink& m_messages;
    FileList& m_list;
    FolderReaders& m_readers;
    ListOut& m_out;

    // Held around every call into libgit2 but those that a repository's index allows, and around
    // every use of a level, which the folders of one repository share.
    std::mutex m_library;
    std::vector<std::shared_ptr<const Repository>> m_repositories;  // under m_library

    std::mutex m_lock;                 // for the folders' state
    std::condition_variable m_walked;  // a folder has been walked
};

}  // namespace

namespace {

FileList List(const std::vector<std::string>& names, const std::vector<std::string>& excludes,
              MessageSink& messages, unsigned threads, const NameSink* sink,
              const std::function<void()>* listed) {
    FileList list;
    ListOut out(list, sink);
    const bool walks = std::any_of(names.begin(), names.end(), [](const std::string& name) {
        return name != "-" && IsFolder(name);
    });
    if (!walks && excludes.empty()) {
        for (const std::string& name : names) {
            out.Add(name, false, std::nullopt);
        }
        out.Flush();
        return list;
    }
    // The folders are read ahead while libgit2 gets ready; the readers outlive the library, and
    // the walker, which closes them, lives inside its life.
    FolderReaders readers(threads != 0 ? threads : morvantel::cli::UsableProcessors());
    for (const std::string& name : names) {
        if (name != "-" && IsFolder(name)) {
            readers.ReadAhead(TopPath(name));
        }
    }
    const GitLibrary library;
    const Exclusions exclusions(excludes);
    if (exclusions.Failed()) {
        messages.ShowError(std::string(texts::kOutOfMemory.Get()));
        list.trouble = true;
        return list;
    }
    Walker walker(exclusions, messages, list, readers, out);
    std::vector<std::optional<Walker::Prepared>> prepared(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] != "-" && IsFolder(names[i])) {
            prepared[i] = walker.Prepare(names[i]);
            if (list.trouble) {
                return list;
            }
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (prepared[i]) {
            walker.Walk(*prepared[i]);
            if (list.trouble) {
                break;
            }
        } else if (name == "-" || !exclusions.Exclude(AsPattern(name))) {
            out.Add(name, false, std::nullopt);
        }
    }
    out.Flush();
    if (listed != nullptr) {
        // Before the walk lets go of libgit2, its repositories and its threads, which takes a
        // few milliseconds on a large tree that the run need not wait for.
        (*listed)();
    }
    return list;
}

}  // namespace

FileList ListFiles(const std::vector<std::string>& names, const std::vector<std::string>& excludes,
                   MessageSink& messages, unsigned threads) {
    return List(names, excludes, messages, threads, nullptr, nullptr);
}

FileList ListFiles(const std::vector<std::string>& names, const std::vector<std::string>& excludes,
                   MessageSink& messages, unsigned threads, const NameSink& sink,
                   const std::function<void()>& listed) {
    return List(names, excludes, messages, threads, &sink, &listed);
}

}  // namespace morvantel::cli::tree
