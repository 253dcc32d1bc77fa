#include "tests/audio/stress/SoundScenario.h"

#include <pthread.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/audio/ios/CDAudioManager.h"
#include "engine/audio/ios/CDBufferLoadRequest.h"
#include "engine/audio/ios/CDConfig.h"
#include "engine/audio/ios/CDSoundEngine.h"
#include "engine/audio/ios/SimpleAudioEngine.h"
#include "engine/audio/ios/SimpleAudioEngineIos.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/RefPtr.h"
#include "host/app/NotificationCenter.h"
#include "host/app/OperationQueue.h"
#include "host/app/RunLoop.h"
#include "host/audio/AudioDevice.h"
#include "host/audio/AudioPlayer.h"
#include "host/audio/AudioSession.h"
#include "tests/support/Threads.h"

namespace stress {
namespace {

using audio::CDAudioManager;
using audio::CDBufferLoadRequest;
using audio::CDSoundEngine;

/// Threads that draw calls besides the main thread: the first runs on a thread of its own, the
/// others in operations on queues of their own (threads that go on, as a pool's do).
constexpr int kWorkers = 3;
/// The trace of calls made elsewhere: on a loader thread, in exit work.
constexpr int kElsewhere = kWorkers + 1;
/// The streams of draws besides the threads': the exit's, and the sound made on the way out.
constexpr int kExitDraws = kWorkers + 1;
constexpr int kWayOutDraws = kWorkers + 2;
constexpr int kLoadingThreadDraws = kWorkers + 3;
/// The run's own music players, which any thread plays and closes.
constexpr int kPlayers = 4;
/// Requests waiting to be taken by another thread, at most.
constexpr std::size_t kMostWaiting = 64;
/// Asynchronous loads asked for and not yet ended, at most, before a worker asks for more.
constexpr long kMostLoadsWaiting = 8;
/// Buffer ids the run's loads use.
constexpr int kSoundIds = 16;
/// Calls a trace keeps for each thread.
constexpr unsigned kTraced = 12;
/// Threads the process may have at once: the workers, a loader thread for each sound engine
/// that loads, a streaming thread for each player, the output's own; more means threads left
/// behind by what has gone.
constexpr long kMostThreads = 64;
/// Make-load-end cycles of a loading screen.
constexpr int kLoadingScreenCycles = 6;

enum class ExitWay {
    Return,
    ExitOnTheMainThread,
    ExitOnAWorker,
    ExitInALoadObserver,
    ExitInTheMusicsCompletion,
    ExitInAPlayersFinish,
};
constexpr int kExitWays = 6;

enum class SoundOnTheWayOut {
    None,
    /// A static object made before any sound: its destructor runs once exit has stopped the
    /// output.
    StaticMadeFirst,
    /// A static object made once the audio manager was: its destructor runs before exit stops
    /// the output.
    StaticMadeLater,
    /// An atexit handler registered once the audio manager was made: it runs before exit stops
    /// the output.
    AtexitHandlerRegisteredLater,
};
constexpr int kWaysOut = 4;

const char* describe(ExitWay way) {
    switch (way) {
        case ExitWay::Return:
            return "main returns";
        case ExitWay::ExitOnTheMainThread:
            return "std::exit on the main thread";
        case ExitWay::ExitOnAWorker:
            return "std::exit on a worker";
        case ExitWay::ExitInALoadObserver:
            return "std::exit in an observer of a load's end, on the loader thread";
        case ExitWay::ExitInTheMusicsCompletion:
            return "std::exit in the background music's completion selector";
        case ExitWay::ExitInAPlayersFinish:
            return "std::exit in a music player's finish";
    }
    return "?";
}

const char* describe(SoundOnTheWayOut sound) {
    switch (sound) {
        case SoundOnTheWayOut::None:
            return "none";
        case SoundOnTheWayOut::StaticMadeFirst:
            return "the destructor of a static made before any sound";
        case SoundOnTheWayOut::StaticMadeLater:
            return "the destructor of a static made once the audio manager was";
        case SoundOnTheWayOut::AtexitHandlerRegisteredLater:
            return "an atexit handler registered once the audio manager was made";
    }
    return "?";
}

/// One seeded stream of draws; each thread has its own, so a seed draws the same calls on each.
class Draw {
public:
    Draw(std::uint64_t seed, int stream) {
        std::seed_seq sequence{static_cast<std::uint32_t>(seed),
                               static_cast<std::uint32_t>(seed >> 32),
                               static_cast<std::uint32_t>(stream)};
        _random.seed(sequence);
    }

    /// From 0 to n - 1. The standard fixes the engine's numbers and this use of them, where each
    /// library has its own distributions: a seed draws the same calls whatever library it runs on.
    int below(int n) { return static_cast<int>(_random() % static_cast<std::uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    /// Volumes within 0 to 1, outside it and not numbers at all.
    float volume() {
        static constexpr float kVolumes[] = {-0.5f,
                                             0.0f,
                                             0.3f,
                                             1.0f,
                                             1.7f,
                                             std::numeric_limits<float>::quiet_NaN(),
                                             std::numeric_limits<float>::infinity()};
        return kVolumes[below(static_cast<int>(std::size(kVolumes)))];
    }
    template <class T>
    const T& pick(const std::vector<T>& among) {
        return among[static_cast<std::size_t>(below(static_cast<int>(among.size())))];
    }

private:
    std::mt19937_64 _random;
};

struct ExitPlan {
    ExitWay way = ExitWay::Return;
    /// The main thread's step at which the exit begins.
    int moment = 0;
    /// The worker that exits, for ExitOnAWorker.
    int worker = 1;
    SoundOnTheWayOut sound = SoundOnTheWayOut::None;
};

ExitPlan drawExit(std::uint64_t seed, int mainSteps) {
    Draw draw(seed, kExitDraws);
    ExitPlan plan;
    plan.way = static_cast<ExitWay>(draw.below(kExitWays));
    plan.moment = mainSteps / 4 + draw.below(mainSteps - mainSteps / 4);
    plan.worker = 1 + draw.below(kWorkers);
    plan.sound = static_cast<SoundOnTheWayOut>(draw.below(kWaysOut));
    return plan;
}

/// The last calls of one thread, for the report of a broken promise.
struct Trace {
    std::array<std::atomic<const char*>, kTraced> calls;
    std::atomic<unsigned> next;

    void note(const char* call) {
        calls[next.fetch_add(1, std::memory_order_relaxed) % kTraced].store(
            call, std::memory_order_relaxed);
    }
};

/// Ends the process in the music player's finish, and plays on after an interruption.
class Finisher : public host::AudioPlayerDelegate {
public:
    void audioPlayerDidFinishPlaying(host::AudioPlayer* player, bool successfully) override;
    void audioPlayerEndInterruption(host::AudioPlayer* player) override { player->play(); }
};

/// What the run's threads share. Never destroyed: they go on calling while the process exits.
struct Run {
    std::uint64_t seed = 0;
    int mainSteps = 0;
    ExitPlan exit;
    std::vector<std::string> effects;
    std::vector<std::string> music;
    std::string shortMusic;
    /// The run's own sound engine, for loads from any thread; never let go.
    CDSoundEngine* loads = nullptr;
    /// The main thread's and each worker's.
    std::array<std::unique_ptr<Draw>, kWorkers + 1> draws;
    /// The exiting thread's, for the sound it makes on the way out.
    std::unique_ptr<Draw> wayOutDraw;
    std::array<Trace, kElsewhere + 1> traces;

    std::atomic<int> mainStep{0};
    /// Set while the main thread shows a loading screen: the workers wait, counted.
    std::atomic<bool> workersPaused{false};
    std::atomic<int> workersWaiting{0};
    /// Set at the moment of an exit that waits for music to finish: from then on no thread ends
    /// the manager or interrupts the sound.
    std::atomic<bool> closing{false};
    /// Held shared by a worker from its look at closing to the end of the call that look lets
    /// through, and alone by the main thread as it sets closing: so a call that found the run
    /// still open has been made (an interruption it asks for queued) before the moment's own
    /// request, which then delivers it, and none comes after.
    std::shared_mutex beforeTheMoment;
    /// Set at the moment of an exit in a load observer.
    std::atomic<bool> exitInTheNextLoadsEnd{false};
    std::atomic<bool> exitClaimed{false};
    std::atomic<long> loadsAsked{0};
    std::atomic<long> loadsAnnounced{0};

    /// Held by every thread that asks for an interruption.
    std::mutex interruptions;
    std::mutex lock;
    /// Guarded by lock: the players, and requests one thread hands to another, with what each
    /// must still say.
    std::array<std::shared_ptr<host::AudioPlayer>, kPlayers> players;
    struct Handed {
        engine::RefPtr<CDBufferLoadRequest> request;
        int soundId;
        std::string filePath;
    };
    std::deque<Handed> handed;
    /// Players made on the way out, kept for the process's end.
    std::vector<std::unique_ptr<host::AudioPlayer>> madeOnTheWayOut;

    /// The main thread's alone. Held, so that a manager made once it has gone, at the same place,
    /// is never taken for it.
    engine::RefPtr<CDAudioManager> armedManager;
    std::unique_ptr<host::AudioPlayer> finishing;
    Finisher finisher;
    unsigned int lastEffect = 0;
};

Run& run() {
    static Run* const state = new Run();
    return *state;
}

/// The calling thread's trace and draws: 0 is the main thread's, 1 to kWorkers the workers'.
thread_local int tThread = kElsewhere;

void note(const char* call) {
    run().traces[static_cast<std::size_t>(tThread)].note(call);
}

const char* threadName(int thread) {
    static const char* const kNames[] = {"main thread", "worker 1", "worker 2", "worker 3",
                                         "elsewhere (a loader thread, exit work)"};
    return kNames[thread];
}

[[noreturn]] void broken(const char* promise) {
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) {
        Run& state = run();
        std::fflush(stdout);
        std::fprintf(stderr, "sound_stress: seed %llu broke a promise: %s\n",
                     static_cast<unsigned long long>(state.seed), promise);
        for (int thread = 0; thread <= kElsewhere; ++thread) {
            Trace& trace = state.traces[static_cast<std::size_t>(thread)];
            const unsigned next = trace.next.load();
            std::string calls;
            for (unsigned i = next > kTraced ? next - kTraced : 0; i < next; ++i) {
                const char* call = trace.calls[i % kTraced].load();
                calls += std::string(calls.empty() ? " " : ", ") + (call ? call : "?");
            }
            std::fprintf(stderr, "  last calls on the %s (oldest first):%s\n", threadName(thread),
                         calls.c_str());
        }
        std::fflush(stderr);
    }
    std::_Exit(kBrokenPromise);
}

void expect(bool held, const char* promise) {
    if (!held) {
        broken(promise);
    }
}

/// Runs work on a thread made detached: the process may exit at any moment, and a thread that a
/// std::thread would still hold joinable then counts as one leaked.
void runOnADetachedThread(std::function<void()> work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto* held = new std::function<void()>(std::move(work));
    pthread_t thread;
    const int made = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            const std::unique_ptr<std::function<void()>> run(
                static_cast<std::function<void()>*>(argument));
            (*run)();
            return nullptr;
        },
        held);
    pthread_attr_destroy(&attributes);
    if (made != 0) {
        delete held;
        broken("a thread is made");
    }
}

/// Whether exit has begun stopping the sound output; once it has, it stays so.
bool outputStopped() {
    return !host::AudioDevice::withOutput([] {});
}

/// Only one thread ends the process.
bool claimExit() {
    return !run().exitClaimed.exchange(true);
}

void exitHere(const char* how) {
    if (claimExit()) {
        note(how);
        std::exit(0);
    }
}

void Finisher::audioPlayerDidFinishPlaying(host::AudioPlayer*, bool) {
    exitHere("exits in a music player's finish");
}

void askForLoads(CDSoundEngine* soundEngine, const std::vector<CDBufferLoadRequest*>& requests) {
    run().loadsAsked.fetch_add(1);
    soundEngine->loadBuffersAsynchronously(requests);
}

/// Whether the loads asked for and not yet ended are few enough for the workers to ask more:
/// otherwise they would ask far faster than files decode, and exit would wait for them all.
bool fewLoadsWaiting() {
    return run().loadsAsked.load() - run().loadsAnnounced.load() < kMostLoadsWaiting;
}

/// Requests for the run's effects, made on the calling thread, with what each must say.
std::vector<CDBufferLoadRequest*> makeRequests(Draw& draw, std::vector<Run::Handed>* made) {
    std::vector<CDBufferLoadRequest*> requests;
    for (int count = 1 + draw.below(4); count > 0; --count) {
        const int soundId = draw.below(kSoundIds);
        const std::string& filePath = draw.pick(run().effects);
        CDBufferLoadRequest* request = CDBufferLoadRequest::create(soundId, filePath);
        expect(request != nullptr, "a request is made on any thread");
        requests.push_back(request);
        made->push_back({engine::RefPtr<CDBufferLoadRequest>(), soundId, filePath});
    }
    return requests;
}

bool says(const CDBufferLoadRequest* request, const Run::Handed& what) {
    return request->soundId() == what.soundId && request->filePath() == what.filePath;
}

audio::SimpleAudioEngine* facade() {
    return audio::SimpleAudioEngine::getInstance();
}

/// What a façade call answers once exit has begun stopping the output: nothing.
void expectNothingOnceStopped(bool stopped, bool nothing) {
    if (stopped) {
        expect(nothing,
               "once exit has begun stopping the sound output, a call of the simple audio "
               "engine does nothing and answers false, 0 or 0xFEEDBAB");
    }
}

unsigned int playEffect(Draw& draw) {
    note("playEffect");
    const bool stopped = outputStopped();
    const unsigned int played =
        facade()->playEffect(draw.pick(run().effects).c_str(), draw.chance(20),
                             0.5f + draw.below(3) * 0.5f, draw.below(3) - 1.0f, draw.volume());
    expectNothingOnceStopped(stopped, played == audio::CD_MUTE);
    return played;
}

void askAboutTheMusic() {
    note("isBackgroundMusicPlaying, willPlayBackgroundMusic");
    const bool stopped = outputStopped();
    const bool playing = facade()->isBackgroundMusicPlaying();
    const bool willPlay = facade()->willPlayBackgroundMusic();
    expectNothingOnceStopped(stopped, !playing && !willPlay);
}

void setVolumes(Draw& draw) {
    note("set and get the volumes");
    const bool stopped = outputStopped();
    facade()->setEffectsVolume(draw.volume());
    facade()->setBackgroundMusicVolume(draw.volume());
    const float effects = facade()->getEffectsVolume();
    const float music = facade()->getBackgroundMusicVolume();
    expect(effects >= 0.0f && effects <= 1.0f && music >= 0.0f && music <= 1.0f,
           "volumes are clamped to 0 to 1");
    expectNothingOnceStopped(stopped, effects == 0.0f && music == 0.0f);
}

/// The shared manager, from any thread: there is one until exit begins stopping the output.
CDAudioManager* sharedManager() {
    CDAudioManager* manager = CDAudioManager::sharedManager();
    if (!manager) {
        expect(outputStopped(),
               "sharedManager answers null only once exit has begun stopping the sound output");
    }
    return manager;
}

/// The main thread's turn of a frame: the work posted to its run loop, then what the frame
/// autoreleased goes.
void turnAFrame() {
    host::RunLoop::main().runRefreshes(1);
    engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
}

void askTheSession(bool begins) {
    host::AudioSession& session = host::AudioSession::sharedInstance();
    if (begins) {
        session.beginInterruption();
    } else {
        session.endInterruption();
    }
}

/// Every thread asks under the run's interruption lock, so that the main thread can keep others
/// from asking while it checks what its own request left.
void askForAnInterruption(bool begins) {
    std::lock_guard<std::mutex> guard(run().interruptions);
    askTheSession(begins);
}

/// On the main thread, whose request delivers every one made before it and then its own: the
/// shared manager is in the interruption's state, whether it was there before or is made again
/// while the interruption is under way (with no thread asking meanwhile).
void interruptOnTheMainThread(bool begins, bool makeTheManagerAgain) {
    note(makeTheManagerAgain ? "an interruption, and the manager made again"
                             : "an interruption begins or ends");
    const std::lock_guard<std::mutex> guard(run().interruptions);
    // Held across the frame below, which lets go of the managers other threads ended.
    engine::RefPtr<CDAudioManager> manager(CDAudioManager::sharedManagerIfMade());
    askTheSession(begins);
    if (makeTheManagerAgain) {
        CDAudioManager::end();
        manager = sharedManager();
    }
    // A manager another thread made meanwhile hears of the interruption under way through the
    // main run loop.
    turnAFrame();
    // A manager another thread ended meanwhile no longer hears of interruptions.
    if (manager && manager == CDAudioManager::sharedManagerIfMade() && !outputStopped()) {
        expect(manager->interrupted() == begins,
               "the audio manager is in the state of the interruption the main thread has "
               "delivered, also one made while it was under way");
    }
}

void useAPlayer(Draw& draw, host::AudioPlayer& player) {
    switch (draw.below(8)) {
        case 0:
            note("player play");
            player.play();
            break;
        case 1:
            note("player pause");
            player.pause();
            break;
        case 2:
            note("player stop");
            player.stop();
            break;
        case 3: {
            note("player volume");
            player.setVolume(draw.volume());
            const float volume = player.volume();
            expect(volume >= 0.0f && volume <= 1.0f, "a player's volume stays within 0 to 1");
            break;
        }
        case 4:
            note("player time");
            player.setCurrentTime(draw.below(4) * 0.5);
            break;
        case 5:
            note("player loops");
            player.setNumberOfLoops(draw.below(3) - 1);
            break;
        case 6:
            note("player state");
            (void)player.isPlaying();
            (void)player.currentTime();
            (void)player.duration();
            break;
        default:
            note("player close");
            player.close();
            expect(!player.play() && !player.isPlaying(),
                   "a closed player stays silent: play is refused");
            break;
    }
}

std::shared_ptr<host::AudioPlayer> takePlayer(int slot) {
    std::lock_guard<std::mutex> guard(run().lock);
    return run().players[static_cast<std::size_t>(slot)];
}

/// Players go on the main thread, where the session tells them of interruptions: a worker's
/// hold on one is let go there.
void letGoOnTheMainThread(std::shared_ptr<host::AudioPlayer> player) {
    if (player) {
        host::RunLoop::main().addOperation(
            [player = std::move(player)]() mutable { player.reset(); });
    }
}

/// While it lives, the workers wait between their calls, so that the main thread may count the
/// threads of what it does: no other thread starts one meanwhile.
class WorkersWait {
public:
    WorkersWait() {
        run().workersPaused.store(true);
        while (run().workersWaiting.load() < kWorkers) {
            std::this_thread::yield();
        }
    }
    ~WorkersWait() { run().workersPaused.store(false); }

    WorkersWait(const WorkersWait&) = delete;
    WorkersWait& operator=(const WorkersWait&) = delete;
};

/// A loading screen: while the other threads wait, one thread makes the manager, loads and ends
/// it, over and over, and the main thread waits for it. Once it is over, the process has no more
/// threads than before but that one.
void loadingScreen(Draw& draw) {
    note("a loading screen");
    const WorkersWait quiet;
    const long before = threadsInProcess();
    const std::string effect = draw.pick(run().effects);
    auto counted = std::make_shared<std::promise<long>>();
    std::future<long> after = counted->get_future();
    runOnADetachedThread([effect, counted] {
        tThread = kElsewhere;
        for (int cycle = 0; cycle < kLoadingScreenCycles; ++cycle) {
            note("loading screen: make, load, end");
            CDAudioManager* manager = sharedManager();
            if (!manager) {
                break;
            }
            askForLoads(manager->soundEngine(), {CDBufferLoadRequest::create(cycle, effect)});
            CDAudioManager::end();
        }
        counted->set_value(threadsInProcess());
    });
    const long threadsAfter = after.get();
    if (!outputStopped()) {
        expect(threadsAfter <= before + 1,
               "end leaves no thread of the ended manager running when it returns");
    }
}

/// Two threads close a playing player at once, while the other threads wait: when either close
/// returns, the player's streaming thread has ended, and the process has no more threads than
/// before but the two closing ones.
void closeAPlayerFromTwoThreadsAtOnce(Draw& draw) {
    note("a player closed from two threads at once");
    const WorkersWait quiet;
    // A making of the manager that a worker asked for earlier may still be under way on a thread
    // of its own, and would start the threads of the manager it makes while the players close:
    // with the manager made here first, it makes none, and no thread ends this one meanwhile.
    sharedManager();
    const long before = threadsInProcess();
    std::string error;
    // The main thread's, and let go here: the closing threads only close it.
    const std::unique_ptr<host::AudioPlayer> player =
        host::AudioPlayer::create(draw.pick(run().music), &error);
    if (!player) {
        return;
    }
    player->play();
    auto go = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::future<long>> closed;
    for (int closer = 0; closer < 2; ++closer) {
        auto counted = std::make_shared<std::promise<long>>();
        closed.push_back(counted->get_future());
        host::AudioPlayer* const closing = player.get();
        runOnADetachedThread([closing, go, counted] {
            tThread = kElsewhere;
            while (!go->load()) {
                std::this_thread::yield();
            }
            closing->close();
            counted->set_value(threadsInProcess());
        });
    }
    go->store(true);
    for (std::future<long>& threads : closed) {
        const long threadsAfterClose = threads.get();
        if (!outputStopped()) {
            expect(threadsAfterClose <= before + 2,
                   "when close returns, on either of two threads closing a player at once, the "
                   "player's streaming thread has ended");
        }
    }
}

void mainThreadStep(Draw& draw) {
    Run& state = run();
    switch (draw.below(24)) {
        case 0:
        case 1:
        case 2:
        case 3:
            state.lastEffect = playEffect(draw);
            break;
        case 4: {
            note("stop, pause or resume the last effect");
            const int which = draw.below(3);
            if (which == 0) {
                facade()->stopEffect(state.lastEffect);
            } else if (which == 1) {
                facade()->pauseEffect(state.lastEffect);
            } else {
                facade()->resumeEffect(state.lastEffect);
            }
            break;
        }
        case 5:
            note("pause, resume or stop every effect");
            facade()->pauseAllEffects();
            if (draw.chance(50)) {
                facade()->resumeAllEffects();
            } else {
                facade()->stopAllEffects();
            }
            break;
        case 6:
            note("preload or unload an effect");
            if (draw.chance(50)) {
                facade()->preloadEffect(draw.pick(state.effects).c_str());
            } else {
                facade()->unloadEffect(draw.pick(state.effects).c_str());
            }
            break;
        case 7:
        case 8:
            note("playBackgroundMusic");
            facade()->playBackgroundMusic(draw.pick(state.music).c_str(), draw.chance(70));
            break;
        case 9: {
            note("preload, stop, pause, resume or rewind the music");
            switch (draw.below(5)) {
                case 0:
                    facade()->preloadBackgroundMusic(draw.pick(state.music).c_str());
                    break;
                case 1:
                    facade()->stopBackgroundMusic();
                    break;
                case 2:
                    facade()->pauseBackgroundMusic();
                    break;
                case 3:
                    facade()->resumeBackgroundMusic();
                    break;
                default:
                    facade()->rewindBackgroundMusic();
                    break;
            }
            break;
        }
        case 10:
            askAboutTheMusic();
            break;
        case 11:
            setVolumes(draw);
            break;
        case 12: {
            note("the manager: mute, enable, mode, resign");
            CDAudioManager* manager = sharedManager();
            if (!manager) {
                break;
            }
            switch (draw.below(5)) {
                case 0:
                    manager->setMute(draw.chance(50));
                    break;
                case 1:
                    manager->setEnabled(draw.chance(70));
                    break;
                case 2:
                    manager->setMode(draw.below(5));
                    break;
                case 3:
                    manager->setResignBehavior(draw.below(3), draw.chance(50));
                    manager->applicationWillResignActive();
                    break;
                default:
                    manager->applicationDidBecomeActive();
                    break;
            }
            break;
        }
        case 13: {
            note("the manager: music on the second channel");
            CDAudioManager* manager = sharedManager();
            audio::CDLongAudioSource* source =
                manager ? manager->audioSourceLoad(draw.pick(state.music), audio::kASC_Right)
                        : nullptr;
            if (source) {
                source->setVolume(draw.volume());
                if (draw.chance(60)) {
                    source->play();
                } else {
                    source->stop();
                }
            }
            break;
        }
        case 14: {
            note("the manager: loads of requests made here");
            CDAudioManager* manager = sharedManager();
            std::vector<Run::Handed> made;
            const std::vector<CDBufferLoadRequest*> requests = makeRequests(draw, &made);
            if (manager) {
                askForLoads(manager->soundEngine(), requests);
            }
            break;
        }
        case 15: {
            note("the manager: a completion selector");
            CDAudioManager* manager = sharedManager();
            if (!manager) {
                break;
            }
            if (draw.chance(50)) {
                // A selector that shuts sound down.
                manager->setBackgroundMusicCompletionListener(
                    nullptr, [](engine::Ref*) { CDAudioManager::end(); });
            } else {
                manager->setBackgroundMusicCompletionListener(nullptr, nullptr);
            }
            break;
        }
        case 16:
            note("CDAudioManager::end on the main thread");
            CDAudioManager::end();
            break;
        case 17:
            note("the simple audio engine ends");
            audio::ios::SimpleAudioEngine::end();
            break;
        case 18:
            interruptOnTheMainThread(draw.chance(50), draw.chance(40));
            break;
        case 19: {
            note("a player is made, or let go");
            const int slot = draw.below(kPlayers);
            std::shared_ptr<host::AudioPlayer> made;
            if (draw.chance(70)) {
                std::string error;
                made = host::AudioPlayer::create(draw.pick(state.music), &error);
                if (made && draw.chance(70)) {
                    made->play();
                }
            }
            {
                std::lock_guard<std::mutex> guard(state.lock);
                state.players[static_cast<std::size_t>(slot)].swap(made);
            }
            // The old one goes here, with the lock let go.
            break;
        }
        case 20:
        case 21:
            if (std::shared_ptr<host::AudioPlayer> player = takePlayer(draw.below(kPlayers))) {
                useAPlayer(draw, *player);
            }
            break;
        case 22:
            note("wait for the run's loads");
            state.loads->waitForAsynchronousLoads();
            break;
        default:
            switch (draw.below(4)) {
                case 0:
                    loadingScreen(draw);
                    break;
                case 1:
                    closeAPlayerFromTwoThreadsAtOnce(draw);
                    break;
                default:
                    state.lastEffect = playEffect(draw);
                    break;
            }
            break;
    }
}

/// Work the making thread posts to the main run loop uses its requests without holding them.
void handToTheMainRunLoop(const std::vector<CDBufferLoadRequest*>& requests,
                          const std::vector<Run::Handed>& made) {
    host::RunLoop::main().addOperation([requests, made] {
        note("requests handed over from another thread");
        for (std::size_t i = 0; i < requests.size(); ++i) {
            expect(says(requests[i], made[i]),
                   "a request handed to the main run loop by its making thread is whole there");
        }
        CDAudioManager* manager = sharedManager();
        if (manager && fewLoadsWaiting()) {
            askForLoads(manager->soundEngine(), requests);
        }
    });
}

/// Makes a worker's call that ends the manager or interrupts the sound, unless the moment of an
/// exit that waits for music to finish has come (see Run::beforeTheMoment).
void unlessClosing(const std::function<void()>& call) {
    const std::shared_lock<std::shared_mutex> open(run().beforeTheMoment);
    if (!run().closing.load()) {
        call();
    }
}

void workerStep(Draw& draw) {
    Run& state = run();
    switch (draw.below(17)) {
        case 0:
        case 1:
            note("sharedManager");
            sharedManager();
            break;
        case 2: {
            note("sharedManagerIfMade, sharedManagerState");
            (void)CDAudioManager::sharedManagerIfMade();
            const int managerState = CDAudioManager::sharedManagerState();
            expect(managerState >= audio::kAMStateUninitialised &&
                       managerState <= audio::kAMStateInitialised,
                   "the manager's state is one of the three");
            break;
        }
        case 3:
            note("configure, initAsynchronously");
            unlessClosing([&draw] {
                CDAudioManager::configure(draw.below(5));
                CDAudioManager::initAsynchronously(draw.below(5));
            });
            break;
        case 4:
            note("CDAudioManager::end on a worker");
            unlessClosing([] { CDAudioManager::end(); });
            break;
        case 5:
            note("an interruption begins or ends");
            unlessClosing([&draw] { askForAnInterruption(draw.chance(50)); });
            break;
        case 6:
            note("other audio, the route");
            host::AudioSession::sharedInstance().setOtherAudioPlaying(draw.chance(30));
            host::AudioSession::sharedInstance().setAudioRoute(draw.chance(90) ? "Speaker" : "");
            break;
        case 7:
        case 8: {
            note("loads of requests made here");
            std::vector<Run::Handed> made;
            const std::vector<CDBufferLoadRequest*> requests = makeRequests(draw, &made);
            if (fewLoadsWaiting()) {
                askForLoads(state.loads, requests);
            }
            break;
        }
        case 9: {
            note("requests handed to the main run loop");
            std::vector<Run::Handed> made;
            handToTheMainRunLoop(makeRequests(draw, &made), made);
            break;
        }
        case 10: {
            note("a loading thread hands requests to the main run loop and ends");
            const std::uint64_t seed = static_cast<std::uint64_t>(draw.below(1 << 30));
            runOnADetachedThread([seed] {
                tThread = kElsewhere;
                Draw own(seed, kLoadingThreadDraws);
                std::vector<Run::Handed> made;
                handToTheMainRunLoop(makeRequests(own, &made), made);
            });
            break;
        }
        case 11: {
            note("requests handed to another thread, held");
            std::vector<Run::Handed> made;
            const std::vector<CDBufferLoadRequest*> requests = makeRequests(draw, &made);
            std::lock_guard<std::mutex> guard(state.lock);
            for (std::size_t i = 0; i < requests.size() && state.handed.size() < kMostWaiting;
                 ++i) {
                made[i].request = engine::RefPtr<CDBufferLoadRequest>(requests[i]);
                state.handed.push_back(std::move(made[i]));
            }
            break;
        }
        case 12: {
            note("requests taken from another thread");
            std::vector<Run::Handed> taken;
            {
                std::lock_guard<std::mutex> guard(state.lock);
                while (!state.handed.empty() && taken.size() < 4) {
                    taken.push_back(std::move(state.handed.front()));
                    state.handed.pop_front();
                }
            }
            std::vector<CDBufferLoadRequest*> requests;
            for (const Run::Handed& handed : taken) {
                expect(says(handed.request.get(), handed),
                       "a request handed to another thread, held, is whole there");
                requests.push_back(handed.request.get());
            }
            if (!requests.empty() && draw.chance(50) && fewLoadsWaiting()) {
                askForLoads(state.loads, requests);
            }
            break;
        }
        case 13:
            note("wait for the run's loads");
            state.loads->waitForAsynchronousLoads();
            break;
        default: {
            std::shared_ptr<host::AudioPlayer> player = takePlayer(draw.below(kPlayers));
            if (player) {
                useAPlayer(draw, *player);
            }
            letGoOnTheMainThread(std::move(player));
            break;
        }
    }
}

void workerTurn(int worker) {
    Run& state = run();
    if (state.exit.way == ExitWay::ExitOnAWorker && state.exit.worker == worker &&
        state.mainStep.load() >= state.exit.moment) {
        exitHere("exits on a worker");
    }
    if (state.workersPaused.load()) {
        state.workersWaiting.fetch_add(1);
        while (state.workersPaused.load()) {
            std::this_thread::yield();
        }
        state.workersWaiting.fetch_sub(1);
    }
    workerStep(*state.draws[static_cast<std::size_t>(worker)]);
}

/// A worker on an operation queue: each operation makes a few calls and adds the next.
void workInOperations(host::OperationQueue* queue, int worker) {
    queue->addOperation([queue, worker] {
        tThread = worker;
        for (int call = 0; call < 8; ++call) {
            workerTurn(worker);
        }
        workInOperations(queue, worker);
    });
}

void startWorkers() {
    std::thread([] {
        tThread = 1;
        for (;;) {
            workerTurn(1);
        }
    }).detach();
    for (int worker = 2; worker <= kWorkers; ++worker) {
        // Never destroyed: its thread goes on while the process exits.
        workInOperations(new host::OperationQueue(), worker);
    }
}

/// Sound made on the way out, on whichever thread exits. Once exit has begun stopping the
/// output, every call does nothing, on any thread; before, the calls that are the main thread's
/// are made only there.
void soundOnTheWayOut() {
    Run& state = run();
    note("sound on the way out");
    Draw& draw = *state.wayOutDraw;
    const bool stopped = outputStopped();
    if (stopped || host::RunLoop::isMainThread()) {
        playEffect(draw);
        note("playBackgroundMusic on the way out");
        facade()->playBackgroundMusic(draw.pick(state.music).c_str(), true);
        askAboutTheMusic();
        setVolumes(draw);
    }
    CDAudioManager* manager = CDAudioManager::sharedManager();
    if (stopped) {
        expect(!manager, "once exit has begun stopping the sound output, no manager is made");
    }
    note("a player on the way out");
    std::string error;
    std::unique_ptr<host::AudioPlayer> player =
        host::AudioPlayer::create(draw.pick(state.music), &error);
    if (stopped) {
        expect(!player, "once exit has begun stopping the sound output, no player is made");
    }
    if (player) {
        player->play();
        std::lock_guard<std::mutex> guard(state.lock);
        state.madeOnTheWayOut.push_back(std::move(player));
    }
    note("loads on the way out");
    askForLoads(state.loads, {CDBufferLoadRequest::create(0, draw.pick(state.effects))});
}

/// A static object whose destructor makes sound, when the plan says so.
class SoundAtExit {
public:
    explicit SoundAtExit(bool sounds) : _sounds(sounds) {}
    ~SoundAtExit() {
        if (_sounds) {
            soundOnTheWayOut();
        }
    }

    SoundAtExit(const SoundAtExit&) = delete;
    SoundAtExit& operator=(const SoundAtExit&) = delete;

private:
    bool _sounds;
};

/// From the moment of an exit that waits for music to finish, the main thread's frames see that
/// it plays to its end.
void closingFrame() {
    Run& state = run();
    if (state.exit.way == ExitWay::ExitInTheMusicsCompletion) {
        CDAudioManager* manager = sharedManager();
        if (manager && manager != state.armedManager.get()) {
            note("plays the music whose completion exits");
            state.armedManager = manager;
            manager->applicationDidBecomeActive();
            manager->setMode(audio::kAMM_FxPlusMusic);
            manager->setMute(false);
            manager->setEnabled(true);
            manager->setBackgroundMusicCompletionListener(nullptr, [](engine::Ref*) {
                exitHere("exits in the background music's completion selector");
            });
            manager->playBackgroundMusic(state.shortMusic, false);
        }
    } else if (!state.finishing) {
        note("plays the player whose finish exits");
        std::string error;
        state.finishing = host::AudioPlayer::create(state.shortMusic, &error);
        expect(state.finishing != nullptr, "a player is made on a sound file that decodes");
        state.finishing->setDelegate(&state.finisher);
        state.finishing->play();
    }
}

/// Sets closing once the workers' calls that found the run open have been made.
void closeTheRun() {
    const std::lock_guard<std::shared_mutex> closed(run().beforeTheMoment);
    run().closing.store(true);
}

void atTheMoment() {
    Run& state = run();
    switch (state.exit.way) {
        case ExitWay::ExitOnTheMainThread:
            exitHere("exits on the main thread");
            break;
        case ExitWay::ExitInALoadObserver:
            note("a load whose end exits");
            state.exitInTheNextLoadsEnd.store(true);
            askForLoads(state.loads, {CDBufferLoadRequest::create(0, state.effects.front())});
            break;
        case ExitWay::ExitInTheMusicsCompletion:
        case ExitWay::ExitInAPlayersFinish:
            closeTheRun();
            // Delivered now, after every request already made; none is made from now on.
            askForAnInterruption(false);
            break;
        default:
            break;
    }
}

}  // namespace

std::string describeSoundScenario(std::uint64_t seed, int mainSteps) {
    const ExitPlan plan = drawExit(seed, mainSteps);
    std::string text = std::string(describe(plan.way)) +
                       (plan.way == ExitWay::Return ? " after the main thread's "
                                                    : " at the main thread's step " +
                                                          std::to_string(plan.moment) + " of ") +
                       std::to_string(mainSteps) + (plan.way == ExitWay::Return ? " steps" : "");
    if (plan.way == ExitWay::ExitOnAWorker) {
        text += " (worker " + std::to_string(plan.worker) + ")";
    }
    return text + "; sound on the way out: " + describe(plan.sound);
}

int playSoundScenario(std::uint64_t seed, int mainSteps) {
    const ExitPlan plan = drawExit(seed, mainSteps);
    // Made before any sound, so that its destructor runs once exit has stopped the output.
    static SoundAtExit madeFirst(plan.sound == SoundOnTheWayOut::StaticMadeFirst);
    tThread = 0;
    Run& state = run();
    state.seed = seed;
    state.mainSteps = mainSteps;
    state.exit = plan;
    const std::string sounds = std::string(SOUND_STRESS_RESOURCES) + "/Sounds/";
    state.effects = {sounds + "yum.mp3", sounds + "tick_tack.mp3", sounds + "game_over.mp3",
                     sounds + "none.mp3"};
    state.music = {sounds + "bg_menu_main.mp3", sounds + "bg_game1.mp3",
                   sounds + "btn_menu_click.mp3", sounds + "none.mp3"};
    state.shortMusic = sounds + "btn_menu_click.mp3";
    for (int thread = 0; thread <= kWorkers; ++thread) {
        state.draws[static_cast<std::size_t>(thread)] = std::make_unique<Draw>(seed, thread);
    }
    state.wayOutDraw = std::make_unique<Draw>(seed, kWayOutDraws);
    std::printf("sound_stress: seed %llu: %s\n", static_cast<unsigned long long>(seed),
                describeSoundScenario(seed, mainSteps).c_str());
    std::fflush(stdout);

    state.loads = CDSoundEngine::createOwned().detach();
    expect(state.loads != nullptr, "a sound engine is made");
    host::NotificationCenter::defaultCenter().addObserver(
        &state, audio::kCDN_AsynchLoadComplete, [](const host::Notification&) {
            Run& shared = run();
            const long announced = shared.loadsAnnounced.fetch_add(1) + 1;
            expect(announced <= shared.loadsAsked.load(),
                   "the end of each asynchronous load is announced once");
            if (shared.exitInTheNextLoadsEnd.load()) {
                exitHere("exits in an observer of a load's end");
            }
        });
    // The game's own engine, made at launch.
    facade()->preloadEffect(state.effects.front().c_str());
    static SoundAtExit madeLater(plan.sound == SoundOnTheWayOut::StaticMadeLater);
    if (plan.sound == SoundOnTheWayOut::AtexitHandlerRegisteredLater) {
        std::atexit([] { soundOnTheWayOut(); });
    }
    startWorkers();

    Draw& draw = *state.draws[0];
    for (int step = 0;; ++step) {
        state.mainStep.store(step);
        if (step == plan.moment) {
            atTheMoment();
        }
        if (plan.way == ExitWay::Return && step >= mainSteps && claimExit()) {
            note("returns from main");
            return 0;
        }
        if (state.closing.load()) {
            closingFrame();
        } else {
            mainThreadStep(draw);
        }
        turnAFrame();
        const long threads = outputStopped() ? 0 : threadsInProcess();
        if (threads > kMostThreads) {
            const std::string promise =
                "no thread outlives what it served (players, loads, managers): " +
                std::to_string(threads) + " threads";
            broken(promise.c_str());
        }
    }
}

}  // namespace stress
