#include "desktop/LevelReport.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <thread>

#include "app/GameApplication.h"
#include "app/LoadScene.h"
#include "desktop/Autoplay.h"
#include "desktop/Signals.h"
#include "desktop/TempFolder.h"
#include "engine/director.h"
#include "engine/driver.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/safe_file.h"
#include "engine/store.h"
#include "engine/texture.h"
#include "game/LevelGoals.h"
#include "state/Chapters.h"
#include "state/GameManager.h"
#include "state/Random.h"

namespace app {

const char* const kReportStoreJson =
    "{\"format\":\"fruit-store\",\"version\":1,\"values\":{\"shalouNum\":0,\"xgsyNum\":0,\"fuhuoNum\":0,"
    "\"isFirstLevel_1\":false,\"isFirstLevel_2\":false}}";

namespace {

constexpr int kChapters = chapters::kChapterCount, kLevels = chapters::kLevelsPerChapter;
// A game that has not ended after this much game time is a failure of the report.
constexpr float kLongestGameSeconds = 180.f;

struct Process {
    std::unique_ptr<eng::HeadlessDriver> driver;
    std::string storeDir;
    std::optional<ReportGame> over;  // the last "game over" line
};
Process& process() {
    static Process p;
    return p;
}

void catchGameOver(std::string_view tag, std::string_view line) {
    if (tag != "game" || line.rfind("game over:", 0) != 0) return;
    ReportGame g;
    const std::string text(line);
    if (std::sscanf(text.c_str(), "game over: chapter %d level %d score %d stars %d", &g.chapter, &g.level, &g.score,
                    &g.stars) == 4) {
        g.ended = true;
        process().over = g;
    }
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

struct Job {
    int chapter, level, game;
    bool casual;
};
constexpr const char* kProfileNames[2] = {"expert", "casual"};

// The index of the next job to play, shared by the workers on a page mapped before they are
// forked: each takes the next one when it has played one, so a worker on a CPU that other work
// slows plays fewer games instead of holding up the end of the report (with shares dealt out
// ahead, the report took as long as its slowest worker). Which worker plays a game changes
// nothing of it: its seed comes from the job, and every game starts from a fresh store.
using JobCounter = std::atomic<size_t>;
static_assert(JobCounter::is_always_lock_free, "the counter is shared between processes");

// A worker: plays jobs as long as there are any and writes one line per game to `fd`: chapter
// level game score stars bombTouches ended. Its store lives in `dir`, inside the report's
// private folder.
int work(const std::vector<Job>& jobs, JobCounter& next, int fd, const std::string& assetRoot, const std::string& dir) {
    resetSignalsInChild();
    if (!setUpReportProcess(assetRoot, dir)) return 1;
    int status = 0;
    for (size_t j; (j = next.fetch_add(1)) < jobs.size();) {
        const Job& job = jobs[j];
        const ReportGame g =
            playReportGame(job.chapter, job.level, reportSeed(job.chapter, job.level, job.game), job.casual);
        std::ostringstream line;
        line << job.chapter << ' ' << job.level << ' ' << job.game << ' ' << g.score << ' ' << g.stars << ' '
             << g.bombTouches << ' ' << (g.ended ? 1 : 0) << ' ' << (job.casual ? 1 : 0) << '\n';
        if (!writeAll(fd, line.str())) {
            status = 1;
            break;
        }
    }
    tearDownReportProcess();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return status;
}

// A use goal's third target: the report's games own no item, so they never reach it.
bool thirdStarNeedsItem(const goals::LevelGoals& g) {
    for (size_t j = 0; j < g.useGoalKinds.size(); ++j) {
        if (g.useGoalKinds[j] >= 0 && g.useGoalTargets[j][2] > 0) return true;
    }
    return false;
}

std::string percent(double share) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f %%", share * 100.0);
    return buf;
}

std::string twoDecimals(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

}  // namespace

double LevelFigures::meanStars() const {
    return games ? double(stars[1] + 2 * stars[2] + 3 * stars[3]) / double(games) : 0.0;
}

unsigned reportSeed(int chapter, int level, int game) {
    return 1u + unsigned(game) * unsigned(kChapters * kLevels) + unsigned((chapter - 1) * kLevels + (level - 1));
}

LevelFigures figuresOf(int chapter, int level, const std::vector<ReportGame>& games) {
    LevelFigures f;
    f.chapter = chapter;
    f.level = level;
    f.games = int(games.size());
    if (games.empty()) return f;
    std::vector<int> scores;
    double sum = 0;
    for (const ReportGame& g : games) {
        ++f.stars[std::clamp(g.stars, 0, 3)];
        scores.push_back(g.score);
        sum += g.score;
    }
    std::sort(scores.begin(), scores.end());
    // Nearest rank: the smallest score with at least that share of the games at or below it.
    auto rank = [&](double share) {
        size_t k = size_t(std::ceil(share * double(scores.size())));
        return scores[std::clamp<size_t>(k, 1, scores.size()) - 1];
    };
    f.meanScore = sum / double(games.size());
    f.p10Score = rank(0.1);
    f.p90Score = rank(0.9);
    return f;
}

const BalanceBounds kBotBounds{"bot", 0.8, 0.3, 0, 0.05};
const BalanceBounds kCasualBounds{"casual", 0.5, 1.0, 0.75};

std::vector<std::string> balanceFaults(const std::vector<LevelFigures>& table, const BalanceBounds& bounds) {
    std::vector<std::string> faults;
    double chapterMean[kChapters + 1] = {};
    int chapterLevels[kChapters + 1] = {};
    double firstLevel[kChapters + 1] = {};
    for (const LevelFigures& f : table) {
        if (f.games == 0 || f.chapter < 1 || f.chapter > kChapters) continue;
        const std::string name = std::to_string(f.chapter) + "-" + std::to_string(f.level);
        const double oneStar = double(f.games - f.stars[0]) / f.games;
        const double threeStars = double(f.stars[3]) / f.games;
        const double least = f.chapter == 1 ? std::max(bounds.leastOneStarShare, bounds.leastOneStarShareFirstChapter)
                                            : bounds.leastOneStarShare;
        if (oneStar < least) faults.push_back(name + " one star " + percent(oneStar));
        if (threeStars > bounds.mostThreeStarShare ||
            (threeStars < bounds.leastThreeStarShare && !f.thirdStarNeedsItem)) {
            faults.push_back(name + " three stars " + percent(threeStars));
        }
        chapterMean[f.chapter] += f.meanStars();
        ++chapterLevels[f.chapter];
        if (f.level == 1) firstLevel[f.chapter] = f.meanStars();
    }
    for (int c = 1; c <= kChapters; ++c) {
        if (chapterLevels[c]) chapterMean[c] /= chapterLevels[c];
    }
    for (int c = 2; c <= kChapters; ++c) {
        if (chapterLevels[c] && chapterLevels[c - 1] && chapterMean[c] >= chapterMean[c - 1]) {
            faults.push_back("chapter " + std::to_string(c) + " not harder than chapter " + std::to_string(c - 1));
        }
    }
    for (const LevelFigures& f : table) {
        for (int earlier = 1; earlier < f.chapter; ++earlier) {
            if (chapterLevels[earlier] && f.games && f.meanStars() > firstLevel[earlier]) {
                faults.push_back(std::to_string(f.chapter) + "-" + std::to_string(f.level) + " easier than " +
                                 std::to_string(earlier) + "-1");
            }
        }
    }
    return faults;
}

std::string balanceVerdict(const std::vector<std::string>& faults) {
    if (faults.empty()) return "balance: every level within bounds";
    std::string out = "balance: outside the bounds:";
    for (size_t i = 0; i < faults.size(); ++i) out += (i ? ", " : " ") + faults[i];
    return out;
}

bool setUpReportProcess(const std::string& assetRoot, const std::string& storeDir) {
    // Silent and quiet: nothing is heard, and only the report is printed.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    eng::log::setQuiet(true);
    eng::log::setSink(catchGameOver);
    Process& p = process();
    p.storeDir = storeDir;
    std::error_code ec;
    std::filesystem::create_directories(storeDir, ec);
    if (ec) {
        std::fprintf(stderr, "fruitgame: cannot make the report's store folder %s\n", storeDir.c_str());
        return false;
    }
    eng::FileSystem::get().setAssetRoot(assetRoot);
    eng::Store::get().setDirectory(storeDir);
    p.driver = std::make_unique<eng::HeadlessDriver>();
    // Nothing of a report game is ever drawn: no batches, and pictures only as big as their files say.
    p.driver->setBatching(false);
    eng::TextureCache::get().setPixelsEnabled(false);
    if (!startGameApplication()) {
        std::fprintf(stderr, "fruitgame: the game could not be started for the report\n");
        return false;
    }
    return true;
}

ReportGame playReportGame(int chapter, int level, unsigned seed, bool casual) {
    Process& p = process();
    // A fresh store: the report's file, read as a new launch reads it.
    const std::string file = (std::filesystem::path(p.storeDir) / eng::Store::kFileName).string();
    if (eng::replaceFile(file, kReportStoreJson) == eng::Replaced::NotWritten) {
        std::fprintf(stderr, "fruitgame: cannot write the report's store %s: %s\n", file.c_str(), std::strerror(errno));
    }
    eng::Store::get().setDirectory(p.storeDir);
    GameManager::getInstance()->init();
    setFixedSeed(seed);
    eng::ParticleSystem::setSeedBase(seed);
    LoadScene::playAfterLoading(chapter, level);
    eng::Director& d = eng::Director::get();
    d.replaceScene(LoadScene::createScene());
    p.over.reset();
    Autoplay bot(Autoplay::Options{false, casual ? Autoplay::Profile::Casual : Autoplay::Profile::Expert});
    const int frames = int(kLongestGameSeconds / d.frameInterval());
    int stepped = 0;
    for (; stepped < frames && !p.over; ++stepped) {
        bot.frame();
        p.driver->step();
    }
    ReportGame g;
    if (p.over) g = *p.over;
    g.seconds = stepped * double(d.frameInterval());
    g.chapter = chapter;
    g.level = level;
    g.bombTouches = bot.bombTouches();
    return g;
}

void tearDownReportProcess() {
    eng::Director::get().reset();
    process().driver.reset();
    eng::TextureCache::get().setPixelsEnabled(true);
    eng::log::setSink({});
}

int usableCpus() {
    // hardware_concurrency counts the machine's CPUs, not the ones this process may use:
    // under taskset it would start a worker per CPU of the machine on a few cores.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

int runLevelReport(int gamesPerLevel, const std::string& assetRoot, std::FILE* out, int workers) {
    const auto started = std::chrono::steady_clock::now();
    std::vector<Job> jobs;
    for (bool casual : {false, true}) {
        for (int g = 0; g < gamesPerLevel; ++g) {
            for (int c = 1; c <= kChapters; ++c) {
                for (int l = 1; l <= kLevels; ++l) jobs.push_back({c, l, g, casual});
            }
        }
    }
    if (workers <= 0) workers = usableCpus();
    workers = int(std::max<size_t>(1, std::min<size_t>(size_t(workers), jobs.size())));

    // The workers' stores, in one private folder that goes with the report on every way out.
    // Nothing of them is kept, so unless TMPDIR says where, they live in memory (/dev/shm):
    // on a disk the syncs of every game's saves keep the workers waiting.
    const char* tmpdir = std::getenv("TMPDIR");
    std::unique_ptr<TempFolder> folder;
    std::error_code shm;
    if (!(tmpdir && *tmpdir) && std::filesystem::is_directory("/dev/shm", shm)) {
        folder = std::make_unique<TempFolder>("fruit-report", "/dev/shm");
        if (!folder->ok()) folder.reset();
    }
    if (!folder) folder = std::make_unique<TempFolder>("fruit-report");
    if (!folder->ok()) {
        std::fprintf(stderr, "fruitgame: no level report: %s\n", folder->error().c_str());
        return 1;
    }

    // One page shared with every worker, unmapped when the report returns.
    void* shared = ::mmap(nullptr, sizeof(JobCounter), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        std::fprintf(stderr, "fruitgame: no level report: %s\n", std::strerror(errno));
        return 1;
    }
    JobCounter* next = new (shared) JobCounter(0);
    struct Unmap {
        void* page;
        ~Unmap() { ::munmap(page, sizeof(JobCounter)); }
    } unmap{shared};

    std::fflush(out);
    std::fflush(stderr);
    struct Worker {
        pid_t pid = -1;
        int fd = -1;
        std::string pending;
    };
    std::vector<Worker> pool(static_cast<size_t>(workers));
    // A worker that cannot be started ends the report; the ones already running are stopped.
    auto abandon = [&pool](const char* what) {
        std::fprintf(stderr, "fruitgame: no report worker (%s): %s\n", what, std::strerror(errno));
        for (Worker& w : pool) {
            if (w.pid <= 0) continue;
            ::kill(w.pid, SIGKILL);
            while (::waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            ::close(w.fd);
        }
        return 1;
    };
    for (int w = 0; w < workers; ++w) {
        int fds[2];
        if (::pipe(fds) != 0) return abandon("pipe");
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            for (int v = 0; v < w; ++v) ::close(pool[size_t(v)].fd);
            ::_exit(work(jobs, *next, fds[1], assetRoot, folder->path() + "/worker-" + std::to_string(w)));
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            return abandon("fork");
        }
        pool[size_t(w)] = {pid, fds[0], {}};
    }

    // By profile (expert, casual), then by level.
    std::vector<std::vector<ReportGame>> byLevel(2 * kChapters * kLevels);
    size_t received = 0, unfinished = 0;
    int bombTouches[2] = {0, 0};
    std::vector<pollfd> watch;
    for (const Worker& w : pool) watch.push_back({w.fd, POLLIN, 0});
    size_t open = watch.size();
    // SIGINT and SIGTERM are held back between the checks of the flag and let through only
    // while waiting, so one cannot slip in after the check and leave the wait blind to it.
    sigset_t interrupts, waiting;
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGINT);
    sigaddset(&interrupts, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &interrupts, &waiting);
    int interrupted = 0;
    while (open > 0) {
        if ((interrupted = interruptSignal()) != 0) break;
        if (::ppoll(watch.data(), watch.size(), nullptr, &waiting) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (size_t i = 0; i < watch.size(); ++i) {
            if (watch[i].fd < 0 || !(watch[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = ::read(watch[i].fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::close(watch[i].fd);
                watch[i].fd = -1;
                --open;
                continue;
            }
            std::string& pending = pool[i].pending;
            pending.append(buf, size_t(n));
            for (size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1)) {
                ReportGame g;
                int game = 0, ended = 0, casual = 0;
                if (std::sscanf(pending.c_str(), "%d %d %d %d %d %d %d %d", &g.chapter, &g.level, &game, &g.score,
                                &g.stars, &g.bombTouches, &ended, &casual) != 8 ||
                    g.chapter < 1 || g.chapter > kChapters || g.level < 1 || g.level > kLevels || casual < 0 ||
                    casual > 1) {
                    continue;
                }
                g.ended = ended != 0;
                if (!g.ended) ++unfinished;
                bombTouches[casual] += g.bombTouches;
                byLevel[size_t(casual * kChapters * kLevels + (g.chapter - 1) * kLevels + g.level - 1)].push_back(g);
                ++received;
            }
        }
    }
    ::sigprocmask(SIG_SETMASK, &waiting, nullptr);
    if (interrupted) {
        for (const Worker& w : pool) ::kill(w.pid, SIGKILL);
        for (const pollfd& p : watch) {
            if (p.fd >= 0) ::close(p.fd);
        }
    }
    bool workersOk = true;
    for (const Worker& w : pool) {
        int status = 0;
        while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
        workersOk = workersOk && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    if (interrupted) {
        std::fprintf(stderr, "fruitgame: the level report was stopped by %s after %zu of %zu games\n",
                     signalName(interrupted), received, jobs.size());
        return 128 + interrupted;
    }
    if (!workersOk || received != jobs.size()) {
        std::fprintf(stderr, "fruitgame: the level report is incomplete: %zu of %zu games came back\n", received,
                     jobs.size());
        return 1;
    }

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(out, "profile,chapter,level,games,stars0,stars1,stars2,stars3,meanScore,p10Score,p90Score\n");
    std::vector<LevelFigures> tables[2];
    eng::FileSystem::get().setAssetRoot(assetRoot);
    for (int p = 0; p < 2; ++p) {
        for (int c = 1; c <= kChapters; ++c) {
            const std::string levelFile = eng::FileSystem::get().readText("LevelData/" + std::to_string(c) + ".json");
            for (int l = 1; l <= kLevels; ++l) {
                LevelFigures f = figuresOf(c, l, byLevel[size_t(p * kChapters * kLevels + (c - 1) * kLevels + l - 1)]);
                f.thirdStarNeedsItem = thirdStarNeedsItem(goals::parseLevelGoals(levelFile, l));
                tables[p].push_back(f);
                std::fprintf(out, "%s,%d,%d,%d,%d,%d,%d,%d,%.1f,%d,%d\n", kProfileNames[p], f.chapter, f.level, f.games,
                             f.stars[0], f.stars[1], f.stars[2], f.stars[3], f.meanScore, f.p10Score, f.p90Score);
            }
        }
    }
    const std::vector<std::string> faults[2] = {balanceFaults(tables[0], kBotBounds),
                                                balanceFaults(tables[1], kCasualBounds)};
    const std::string notEnded = unfinished ? "; " + std::to_string(unfinished) + " games did not end" : "";
    for (int p = 0; p < 2; ++p) {
        double chapterStars[kChapters] = {};
        for (const LevelFigures& f : tables[p]) chapterStars[f.chapter - 1] += f.meanStars() / kLevels;
        const size_t games = jobs.size() / 2;
        std::fprintf(
            out,
            "summary (%s): %zu games (%d a level) on %d workers in %.1f s; mean stars: chapter 1 %s, chapter 2 "
            "%s, chapter 3 %s; bomb touches %s a game%s; %s\n",
            kProfileNames[p], games, gamesPerLevel, workers, seconds, twoDecimals(chapterStars[0]).c_str(),
            twoDecimals(chapterStars[1]).c_str(), twoDecimals(chapterStars[2]).c_str(),
            twoDecimals(double(bombTouches[p]) / double(games)).c_str(), notEnded.c_str(),
            balanceVerdict(faults[p]).c_str());
    }
    std::fflush(out);
    return unfinished || !faults[0].empty() || !faults[1].empty() ? 1 : 0;
}

}  // namespace app
