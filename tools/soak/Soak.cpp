/*
 * Drives a practice session with no window for a long soak. It builds the staff, score keeper,
 * practice run, loopback MIDI ports and feed around a stepping clock and a queued notification
 * factory, then plays every exercise kind runsPerKind times in shuffled rounds with settings drawn
 * from a seeded generator. Each question gets a script of waits, key presses, clicks and releases,
 * run between ticks. After every event the soak compares the session's held keys, asked pointer,
 * scores and best time with its own model. After every run it checks that the session is idle and
 * that the stored table and score file grew by exactly the expected answers. The first failure
 * stops the soak and becomes a text with the seed, the run, its settings and the last 40 events.
 */
#include "Soak.h"

#include "app/MidiFeed.h"
#include "app/MidiPorts.h"
#include "app/ScoreKeeper.h"
#include "engine/PracticeRun.h"
#include "gfx/Image32.h"
#include "notation/KeySignature.h"
#include "notation/Staff.h"
#include "platform/Clock.h"
#include "platform/MessageBoxes.h"
#include "platform/NotifyTarget.h"
#include "platform/TextLabel.h"
#include "platform/midi/LoopbackMidiService.h"
#include "platform/testing/HistoryFree.h"
#include "scores/ScoreStore.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace soak {

namespace {

// splitmix64: the same numbers for a seed on every platform and library,
// so a seed printed on one machine replays on another.
class Rng {
public:
    // The seed is the whole state, so two generators made with the same seed give the same numbers
    // in the same order.
    explicit Rng(std::uint64_t seed)
        : state_(seed)
    {
    }
    // Each call moves the state on by a fixed odd step and then mixes the bits with shifts and
    // multiplies; unsigned overflow wraps, which the language defines.
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // low..high, both included.
    int between(int low, int high)
    {
        // For between(1, 100) the span is 100, so next() % 100 is 0..99 and the result is 1..100.
        // The caller must pass high >= low.
        const auto span = static_cast<std::uint64_t>(high - low + 1);
        return low + static_cast<int>(next() % span);
    }
    // True for percent of the hundred values: chance(25) is true when between(1, 100) gives 1..25.
    // Zero is never true, 100 is always true.
    bool chance(int percent) { return between(1, 100) <= percent; }
    // Walks from the back, swapping each element with one at or before it, so it draws size - 1
    // numbers. An empty or one-element vector draws none and keeps the sequence unchanged.
    template <class T> void shuffle(std::vector<T>& v)
    {
        for (std::size_t i = v.size(); i > 1; --i)
            std::swap(v[i - 1], v[static_cast<std::size_t>(between(0, static_cast<int>(i - 1)))]);
    }

private:
    // Moves on by the same step at every call; nothing else writes it.
    std::uint64_t state_;
};

// The stand-ins of the window's seams keep no history; see HistoryFree.h.
using platform::testing::SteppingClock;

// Keeps the first message shown; a question is answered No.
// Whether the score store found its file damaged.
struct DamageNotice final : scores::ScoreNotices {
    // Set by the store when it reports a damaged file; checkScores reads it after attaching the
    // notice to a reloaded store.
    bool told = false;
    void tell(const scores::ScoreFileNotice&) override { told = true; }
};

// An empty message is kept as "(empty message)", so an empty first_ always means nothing was
// shown; checkIdle depends on that.
class FirstMessage final : public platform::MessageBoxes {
public:
    // Only the first call is kept; later messages are dropped.
    void showMessage(const std::string& text) override
    {
        if (first_.empty())
            first_ = text.empty() ? "(empty message)" : text;
    }
    // The question counts as a message shown, and every question gets No, so the session never
    // goes the way a Yes would send it.
    bool askYesNo(const std::string& text) override
    {
        showMessage(text);
        return false;
    }
    const std::string& first() const { return first_; }

private:
    std::string first_;
};

// Notifications wait here until the soak, standing in for the GUI thread,
// runs them. post() comes from the keyboard's producer thread.
class QueuedTargets final : public platform::NotifyTargetFactory {
public:
    // The handler is filed under the new target's address, which post() later queues; the caller
    // owns the target and its destructor withdraws both.
    std::unique_ptr<platform::NotifyTarget> create(platform::NotifyHandler handler) override
    {
        auto target = std::make_unique<Target>(*this);
        const std::lock_guard lock(mutex_);
        handlers_.emplace_back(target.get(), std::move(handler));
        return target;
    }
    // Takes one message at a time under the lock and calls its handler with the lock released. A
    // handler that posts or creates a target would otherwise wait on the mutex it holds. Messages
    // posted while draining are run in the same call, and the loop ends only when the queue is
    // empty.
    void drain()
    {
        for (;;) {
            platform::NotifyHandler handler;
            std::uint32_t message = 0;
            {
                const std::lock_guard lock(mutex_);
                if (queue_.empty())
                    return;
                // Copies the pair out before popping, so the values stay valid after the deque
                // changes.
                const auto [target, m] = queue_.front();
                queue_.pop_front();
                const auto h = std::find_if(handlers_.begin(), handlers_.end(),
                                            [&](const auto& p) { return p.first == target; });
                // A target whose handler is gone leaves its message unrun; the loop goes on to the
                // next one.
                if (h == handlers_.end())
                    continue;
                // The handler is copied so the call below does not reach into handlers_, which
                // another target's destructor may change.
                handler = h->second;
                message = m;
            }
            handler(message);
        }
    }
    // checkIdle expects zero after each run: every posted notification must have been run.
    std::size_t pending() const
    {
        const std::lock_guard lock(mutex_);
        return queue_.size();
    }

private:
    // The object the session holds; it only queues, and the soak decides when the queue is run.
    class Target final : public platform::NotifyTarget {
    public:
        explicit Target(QueuedTargets& owner)
            : owner_(owner)
        {
        }
        // Removing its queued messages and its handler means drain() never calls a handler that
        // belongs to a destroyed target.
        ~Target() override
        {
            const std::lock_guard lock(owner_.mutex_);
            std::erase_if(owner_.queue_, [this](const auto& e) { return e.first == this; });
            std::erase_if(owner_.handlers_, [this](const auto& h) { return h.first == this; });
        }
        // Runs on the keyboard's producer thread; it only appends under the lock and never calls
        // the handler.
        void post(std::uint32_t message) override
        {
            const std::lock_guard lock(owner_.mutex_);
            owner_.queue_.emplace_back(this, message);
        }

    private:
        QueuedTargets& owner_;
    };

    // Mutable so that pending(), a const method, can still lock it.
    mutable std::mutex mutex_;
    // One queue for all targets, so messages run in the order they were posted.
    std::deque<std::pair<const Target*, std::uint32_t>> queue_;
    std::vector<std::pair<const Target*, platform::NotifyHandler>> handlers_;
};

// Every check throws this type; run() catches any std::exception and turns it into the failure
// text with the run's details.
class SoakFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The settings one run is prepared with; text() prints them into a failure so the run can be told
// apart.
struct RunArgs {
    std::int32_t key = 0;
    std::uint8_t clefSetting = 0;
    std::uint8_t kind = 0;
    practice::KindFilter intervals;
    practice::KindFilter chords;
    std::int32_t subKind = 0;
    std::int32_t countVariant = 0;
    std::uint8_t noteOption = 1;

    // A filter is printed as the indexes of its set bits, for example {2,5}, and an empty one as
    // {}.
    std::string text() const
    {
        const auto bits = [](const practice::KindFilter& f) {
            std::string s;
            for (std::size_t k = 0; k < f.size(); ++k)
                if (f.test(k))
                    s += (s.empty() ? "" : ",") + std::to_string(k);
            return "{" + s + "}";
        };
        std::ostringstream o;
        o << "kind " << int{kind} << ", key " << key << ", clef setting " << int{clefSetting}
          << ", intervals " << bits(intervals) << ", chords " << bits(chords) << ", subKind "
          << subKind << ", countVariant " << countVariant << ", noteOption " << int{noteOption};
        return o.str();
    }
};

// A random subset of low..high that holds at least one kind; now and then
// with a bit beyond the kinds, which the generators must never draw.
practice::KindFilter drawFilter(Rng& rng, int low, int high)
{
    // Draws may repeat, so the filter holds between one and wanted distinct bits of low..high.
    // With low 1 and high 3, wanted is 1..3, and three draws of 2 give just {2}.
    practice::KindFilter f;
    const int wanted = rng.between(1, high - low + 1);
    for (int n = 0; n < wanted; ++n)
        f.set(static_cast<std::size_t>(rng.between(low, high)));
    // One time in ten a bit above high goes in, drawn from high + 1 up to 103.
    if (rng.chance(10))
        f.set(static_cast<std::size_t>(rng.between(high + 1, 103)));
    // Bit 0 lies below every low this file passes, so it too is outside the kinds.
    if (rng.chance(10))
        f.set(0);
    return f;
}

// Key, clef setting and note option are drawn for every kind; the other fields only for the kinds
// that use them. Kind 4 gets both filters, kind 5 a subKind of 1..8, and kinds 6 and 7 a
// countVariant of 1 or 2.
RunArgs drawArgs(Rng& rng, std::uint8_t kind)
{
    RunArgs a;
    a.kind = kind;
    a.key = rng.between(0, notation::SignatureCount - 1);
    // Setting 0 or 1 scores just voice 1 or voice 2 and setting 2 scores both (see
    // setUpQuestions). The record used is clef setting + 1, that is 1..3.
    a.clefSetting = static_cast<std::uint8_t>(rng.between(0, 2));
    // Either 0 or 1, so the default of 1 in RunArgs is always overwritten.
    a.noteOption = static_cast<std::uint8_t>(rng.between(0, 1));
    if (kind == 2 || kind == 4)
        a.intervals = drawFilter(rng, 1, notation::IntervalKindCount);
    if (kind == 3 || kind == 4)
        a.chords = drawFilter(rng, 1, notation::ChordKindCount);
    if (kind == 5)
        a.subKind = rng.between(1, 8);
    if (kind == 6 || kind == 7)
        a.countVariant = rng.between(1, 2);
    return a;
}

// How the soak answers a question once it is asked. Several plans mix the
// mouse and the keyboard on the same question, in every order.
enum class Plan : std::uint8_t {
    None, // it leaves the staff unanswered
    MouseRight,
    MouseWrong,
    MidiRight, // all its keys, now and then one struck twice
    MidiWrongKey,
    MidiWrongChord,  // some right keys and a wrong one, then more keys
    KeysAroundClick, // keys down (some right ones, or a wrong one), a click, keys up
    ClickThenKeys,   // a click, then the question's keys, which meet the next one
    ClickInChord,    // the chord's keys one by one with a click among them
    KeysAfterChord,  // the whole chord, then more keys while it is held
    HoldThroughExit  // the keys stay down until the question has left the staff
};

// None until the soak sees the store count a judgement; after that it never changes within the
// run.
enum class Verdict : std::uint8_t { None, Right, Wrong };

// The soak's own record of one question, filled from the session's slots before Start and updated
// as the store counts it.
struct Question {
    // Set when a script is drawn, so each question gets at most one plan.
    bool planned = false;
    Plan plan = Plan::None;
    notation::PitchSet pitches = 0; // the keys that answer it
    // Summed over both voices, scored or not.
    int keysNeeded = 0;
    // What a judgement scores: each item of its scored voices once, by type
    // and id (a scale's note on both staves is one), and the question once
    // in the totals when it has any.
    int units = 0;
    // At most two pairs, one for each scored voice, and fewer when both voices give the same pair.
    std::array<std::pair<int, int>, 2> scored{};
    Verdict verdict = Verdict::None; // as the score store showed it
    // True when a tick judged it, either as it left the staff or when the run finished.
    bool leftUnanswered = false;
};

// One step of what the soak does to the session; kept for the failure report.
struct Event {
    using Kind = SoakEvent;
    static constexpr Kind Tick = SoakEvent::Tick;
    static constexpr Kind Midi = SoakEvent::Midi;
    static constexpr Kind Click = SoakEvent::Click;
    static constexpr Kind Pause = SoakEvent::Pause;
    static constexpr Kind Resume = SoakEvent::Resume;
    static constexpr Kind Reset = SoakEvent::Reset;
    // Event's aliases let the code below write Event::Tick rather than SoakEvent::Tick.
    Kind kind = Tick;
    int tick = 0;
    int asked = 0; // before the event
    // first and last are the range on the staff before the event, as begin() read it.
    int first = 0;
    int last = 0;
    int question = -1; // the one question this event may judge, -1 for none
    // Status, first data byte and second data byte, as sent to the loopback keyboard.
    std::array<std::uint8_t, 3> bytes{};
    bool right = false;   // a click's verdict
    bool applied = false; // a MIDI message the session judges; a click the piano takes

    // One line of the failure report, showing where the session stood before the event and what
    // the event was.
    std::string text() const
    {
        std::ostringstream o;
        o << "tick " << tick << ", asked " << asked << " (on the staff " << first << ".." << last
          << "): ";
        switch (kind) {
        case Tick:
            o << "tick";
            break;
        case Midi: {
            char b[32];
            std::snprintf(b, sizeof b, "%02X %d %d", bytes[0], bytes[1], bytes[2]);
            // The channel in the low four bits is dropped. A note-on with velocity 0 is a release
            // in MIDI, so only one with a velocity above zero prints as a note-on.
            const int s = bytes[0] & 0xF0;
            o << (s == 0x90 && bytes[2] > 0 ? "note-on "
                  : s == 0xB0               ? "controller "
                                            : "release ")
              << b << (applied ? "" : " (not taken: no run or paused or answered)");
            break;
        }
        case Click:
            o << "click, " << (right ? "right" : "wrong")
              << (applied ? "" : " (the piano takes no answer now)");
            break;
        case Pause:
            o << "pause";
            break;
        case Resume:
            o << "resume";
            break;
        case Reset:
            o << "Reset";
            break;
        }
        return o.str();
    }
};

// What a script does between two ticks.
struct Action {
    // Wait counts its value down by one each tick, Press sends one key, Click answers by mouse,
    // ReleaseAll lets every key up, and UntilGone holds the script until its question has left the
    // staff.
    enum Kind : std::uint8_t { Wait, Press, Click, ReleaseAll, UntilGone };
    Kind kind = Wait;
    int value = 0; // ticks, pitch or question
    // Used only by Click: the answer the click gives.
    bool right = false;
};

// Each line of /proc/self/status reads like "VmRSS:    1234 kB"; stoll skips the spaces after the
// prefix and stops at the unit. The result is 0 on other systems or when the field is missing, so
// every memory figure is 0 there and the growth check can never fail.
std::int64_t statusKb(const char* field)
{
#ifdef __linux__
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size()));
#else
    (void)field;
#endif
    return 0;
}

// Adds right and wrong totals of every record in every mode and key. The sum is 64-bit so that
// many 32-bit counters add up without overflow.
std::int64_t tableTotal(const scores::ScoreTable& t)
{
    std::int64_t sum = 0;
    for (const auto& mode : t.items)
        for (const auto& key : mode.items)
            for (const scores::ScoreRecord& r : key.items)
                sum += std::int64_t{r.rightTotal} + r.wrongTotal;
    return sum;
}

// Only right and wrong are summed; asked is left out.
std::int64_t itemStatTotal(const scores::ScoreRecord& r)
{
    std::int64_t sum = 0;
    const auto add = [&sum](const auto& stats) {
        for (const scores::ItemStat& s : stats.items)
            sum += std::int64_t{s.right} + s.wrong;
    };
    add(r.noteStats);
    add(r.intervalStats);
    add(r.chordStats);
    return sum;
}

// Calls f(name, a, b) for every counter of two records but the best time.
template <class F> void eachCounter(const scores::ScoreRecord& a, const scores::ScoreRecord& b, F f)
{
    // Walks each stats array from its low to its high index, both included, naming each counter as
    // in "noteStats[3].right".
    const auto stats = [&](const char* what, const auto& x, const auto& y) {
        for (int i = x.low; i <= x.high; ++i) {
            const std::string n = std::string(what) + "[" + std::to_string(i) + "].";
            f(n + "right", x[i].right, y[i].right);
            f(n + "wrong", x[i].wrong, y[i].wrong);
            f(n + "asked", x[i].asked, y[i].asked);
        }
    };
    stats("noteStats", a.noteStats, b.noteStats);
    stats("intervalStats", a.intervalStats, b.intervalStats);
    stats("chordStats", a.chordStats, b.chordStats);
    f("rightTotal", a.rightTotal, b.rightTotal);
    f("wrongTotal", a.wrongTotal, b.wrongTotal);
}

// "" when the counters of both records agree, else the first that differs.
std::string counterDifference(const scores::ScoreRecord& got, const scores::ScoreRecord& want)
{
    // Byte compare of everything before bestTime as a fast path. If the bytes differ but no named
    // counter does, for example in padding, the loop below finds nothing and the result is still
    // empty.
    if (std::memcmp(&got, &want, offsetof(scores::ScoreRecord, bestTime)) == 0)
        return {};
    std::string first;
    // The first difference in walking order wins: note stats, then interval, then chord stats,
    // then the two totals.
    eachCounter(got, want, [&](const std::string& name, std::int32_t g, std::int32_t w) {
        if (first.empty() && g != w)
            first = name + " is " + std::to_string(g) + ", expected " + std::to_string(w);
    });
    return first;
}

// Compares with a default record, so bestTime plays no part: a record with only a time counts as
// empty.
bool countersEmpty(const scores::ScoreRecord& r)
{
    return counterDifference(r, scores::ScoreRecord{}).empty();
}

// The score entries of one judgement of q, as the store should count them.
void addJudgement(scores::ScoreRecord& r, const Question& q, bool right)
{
    // The totals count the question once when it has at least one scored unit; a question with
    // none adds nothing at all.
    if (q.units > 0)
        (right ? r.rightTotal : r.wrongTotal) += 1;
    // Each unit adds one right or wrong and one asked to its item. Unit (1, 4) right raises
    // noteStats[4].right and noteStats[4].asked by one each.
    for (int u = 0; u < q.units; ++u) {
        const auto [type, id] = q.scored[static_cast<std::size_t>(u)];
        scores::ItemStat* s = nullptr;
        // An id outside its array's range is skipped: the total above still counts, the per-item
        // counts do not.
        if (type == 1 && r.noteStats.contains(id))
            s = &r.noteStats[id];
        else if (type == 2 && r.intervalStats.contains(id))
            s = &r.intervalStats[id];
        else if (type == 3 && r.chordStats.contains(id))
            s = &r.chordStats[id];
        if (s != nullptr) {
            (right ? s->right : s->wrong) += 1;
            s->asked += 1;
        }
    }
}

// Set bits in rising order, as {60,64,67}.
std::string keyList(const std::bitset<128>& keys)
{
    std::string s;
    for (std::size_t p = 0; p < keys.size(); ++p)
        if (keys.test(p))
            s += (s.empty() ? "" : ",") + std::to_string(p);
    return "{" + s + "}";
}

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector, so the
// callers test for the file first.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Owns one whole session and drives it: run() loops over the runs, oneRun() steps the clock and
// ticks, answerBetweenTicks() plays scripts between ticks, and afterEvent() checks the session
// after every event.
class Soak {
public:
    // Members are built in declaration order, so image_ and clock_ exist before staff_ uses them.
    // The score keeper listens to the session and the feed carries keyboard input from the ports
    // to the session.
    Soak(const SoakOptions& opts, const gfx::Bitmap32List& sprites)
        : opts_(opts),
          rng_(opts.seed),
          staff_(image_, sprites, clock_, 2, 2),
          keySignature_(staff_)
    {
        scores_ = std::make_unique<app::ScoreKeeper>(opts.scoreFolder);
        session_ = std::make_unique<engine::PracticeRun>(staff_, messages_);
        session_->addListener(*scores_);
        ports_ = std::make_unique<app::MidiPorts>(keyboard_, targets_);
        feed_ = std::make_unique<app::MidiFeed>(*ports_, *session_);
        // Without an open loopback input no key would ever reach the session, so the soak stops
        // before any run.
        if (ports_->deviceInput().state() != midi::MidiInputState::Open)
            throw SoakFailure("the session did not open the loopback keyboard");
        // The verdict listener is added only when a callback was given; it calls opts_.onScored
        // unchecked.
        if (opts.onScored)
            session_->addListener(verdicts_);
    }

    SoakFigures run()
    {
        const auto started = std::chrono::steady_clock::now();
        std::vector<std::int64_t> rss;
        // The number of runs a soak with no failure completes; the memory check below applies only
        // when figures_.runs reaches it.
        const int total = opts_.runsPerKind * ExerciseKinds;
        std::vector<std::uint8_t> kinds;
        // After a failure the inner loop breaks, and figures_.ok() turns false, which ends the
        // outer loop too.
        for (int r = 0; r < opts_.runsPerKind && figures_.ok(); ++r) {
            // Every kind once per round, in a random order, so kinds follow
            // each other in every combination.
            kinds.clear();
            for (int k = 0; k < ExerciseKinds; ++k)
                kinds.push_back(static_cast<std::uint8_t>(k));
            rng_.shuffle(kinds);
            for (std::uint8_t kind : kinds) {
                // Run numbers go on across kinds and rounds: runs 3, 6 and 9 are played well, runs
                // 7 and 14 are abandoned, and run 21 is both.
                const int runNo = figures_.runs + 1;
                RunArgs args = drawArgs(rng_, kind);
                // Every third run is played well enough for its time to
                // count, every seventh is abandoned with Reset part way.
                good_ = runNo % 3 == 0;
                // The percent chance that drawPlan gives a question of a good run a wrong plan;
                // bad runs draw plans from their own spread.
                errorPercent_ = good_ ? rng_.between(0, 14) : 0;
                const bool abandon = runNo % 7 == 0;
                try {
                    oneRun(args, abandon);
                } catch (const std::exception& e) {
                    // The text names the seed, run number, settings, whether it was played well
                    // and the tick, so the failing run can be found again with the same seed.
                    figures_.failure = "seed " + std::to_string(opts_.seed) + ", run " +
                                       std::to_string(runNo) + " (" + args.text() +
                                       (good_ ? ", played well" : "") + ", tick " +
                                       std::to_string(runTicks_) + "): " + e.what() +
                                       "\nthe last events, oldest first:\n" + recentEvents();
                    break;
                }
                // Counted only once oneRun returned without throwing.
                figures_.runs = runNo;
                // One memory sample after each completed run; the growth check compares the first
                // and last tenth of them.
                rss.push_back(residentKb());
                if (opts_.onRunDone)
                    opts_.onRunDone(runNo);
            }
        }
        figures_.wallSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        figures_.peakRssKb = peakResidentKb();
        if (!rss.empty()) {
            // With 35 samples a tenth is 3: the first mean covers samples 0..2 and the last
            // 32..34. Fewer than ten samples give a tenth of 1, so single samples are compared.
            const std::size_t tenth = std::max<std::size_t>(1, rss.size() / 10);
            const auto mean = [&](std::size_t from) {
                return std::accumulate(rss.begin() + static_cast<std::ptrdiff_t>(from),
                                       rss.begin() + static_cast<std::ptrdiff_t>(from + tenth),
                                       std::int64_t{0}) /
                       static_cast<std::int64_t>(tenth);
            };
            figures_.firstTenthRssKb = mean(0);
            figures_.lastTenthRssKb = mean(rss.size() - tenth);
            const std::int64_t growth = figures_.lastTenthRssKb - figures_.firstTenthRssKb;
            // The check applies only when nothing failed, a limit above zero was set and every run
            // finished.
            if (figures_.ok() && opts_.rssGrowthLimitKb > 0 && figures_.runs == total &&
                growth > opts_.rssGrowthLimitKb)
                figures_.failure = "seed " + std::to_string(opts_.seed) +
                                   ": resident memory grew by " + std::to_string(growth) +
                                   " KiB between the first and the last tenth of the runs (limit " +
                                   std::to_string(opts_.rssGrowthLimitKb) + " KiB)";
        }
        return figures_;
    }

private:
    engine::PracticeRun& s() { return *session_; }
    scores::ScoreStore& scores() { return scores_->store(); }

    // --- One run ------------------------------------------------------------------

    void oneRun(const RunArgs& a, bool abandon)
    {
        runTicks_ = 0;
        // As the main window does on Start: the key drawn, the staff
        // cleared, the run prepared and started.
        keySignature_.show(staff_, a.key);
        // What a Reset left hidden on the staff goes when the next run is
        // prepared.
        const int layersBefore = image_.layerCount() - staleLayers_;
        staleLayers_ = 0;
        // visibleBefore_, the stored table and the file bytes are what a Reset in this run must
        // leave unchanged.
        visibleBefore_ = visibleLayers();
        storedBefore_ = scores().storedScores();
        const auto scoreFile = opts_.scoreFolder / scores::ScoreFileName;
        // An absent file is kept as an empty vector, so a Reset that creates the file shows up as
        // a change.
        fileBefore_ =
            std::filesystem::exists(scoreFile) ? fileBytes(scoreFile) : std::vector<std::uint8_t>{};

        s().clearStaff();
        s().prepareRun(
            practice::RunSettings{.kind = static_cast<practice::ExerciseKind>(a.kind),
                                  .key = a.key,
                                  .clef = static_cast<practice::ClefSetting>(a.clefSetting),
                                  .intervalFilter = a.intervals,
                                  .chordFilter = a.chords,
                                  .progression = a.subKind,
                                  .scaleVariant = a.countVariant,
                                  .noteOption = a.noteOption});
        // Questions are numbered 1..n_; questions_ holds one more entry so question(q) can use q
        // directly.
        n_ = static_cast<int>(s().questionCount());
        scoreMode_ = static_cast<int>(s().mode());
        key_ = s().runKey();
        // The clef setting 0..2 becomes record index 1..3.
        clefNo_ = a.clefSetting + 1;
        figures_.questions += n_;
        setUpQuestions(a.clefSetting);
        // The current table must start empty, both in totals and in any record's per-item counts.
        if (tableTotal(scores().currentScores()) != 0 || !countersEmpty(currentRecord()))
            throw SoakFailure("the current table holds answers before the run starts");

        s().start(clock_.now());
        inRun_ = true;
        model_.reset();
        previousModel_.reset();
        expected_ = scores::ScoreRecord{};
        // storedBest_ is the stored best before this run; bestSeen_ follows what the current
        // record shows and changes only when checkBestTime allows it.
        storedBest_ = storedBefore_[scoreMode_][key_][clefNo_].bestTime;
        bestSeen_ = currentRecord().bestTime;
        timeTaken_ = false;
        script_.clear();
        // Start must forget every key, including any kept down after a Reset.
        if (s().keysHeld().any())
            throw SoakFailure("keys " + keyList(s().keysHeld()) + " count as held at Start");
        checkAsked();
        // Keys still down from before a Reset come up in this run; the
        // session counts none of them.
        if (!physical_.empty())
            script_ = {{Action::Wait, rng_.between(0, 4)}, {Action::ReleaseAll}};
        // Drawn from 1..8n_ ticks. A run that finishes before that tick never reaches it and ends
        // normally.
        const int resetAt = abandon ? rng_.between(1, 8 * n_) : -1;

        // Ticks as the main window's timer gives them: the tick after the
        // one that finished the run returns the session to idle.
        constexpr int TickLimit = 100000;
        // Each pass advances the clock by the session's own interval, then either ends the run,
        // abandons it, or ticks and plays answers.
        for (;;) {
            if (runTicks_ > TickLimit)
                throw SoakFailure("the run did not end within " + std::to_string(TickLimit) +
                                  " ticks");
            clock_.advanceMs(s().tickInterval());
            if (s().finished()) {
                // A finished session must end the run on this tick, so tick() must return false
                // here.
                if (s().tick(clock_.now()))
                    throw SoakFailure("the tick after the last question did not end the run");
                inRun_ = false;
                if (s().keysHeld().any())
                    throw SoakFailure("keys " + keyList(s().keysHeld()) +
                                      " count as held after the run");
                // The run is over, so the session counts nothing as held from now on, and the
                // releases below come into no run.
                model_.reset();
                // Keys held past the end come up now, into no run.
                script_.clear();
                releaseAll();
                break;
            }
            // Checked before the tick, so at resetAt no tick happens; abandonRun replaces it.
            if (runTicks_ == resetAt) {
                abandonRun(layersBefore);
                return;
            }
            tick();
            // After the finishing tick nothing is played until the next pass ends the run.
            if (!s().finished())
                answerBetweenTicks();
        }

        // Called only for runs that end normally; an abandoned run returned above.
        if (opts_.afterRun)
            opts_.afterRun(s(), scores(), image_);
        checkIdle(layersBefore);
        checkScores();
    }

    void setUpQuestions(int clefSetting)
    {
        // Every question restarts as unplanned and unjudged with empty pitches and units.
        questions_.assign(static_cast<std::size_t>(n_) + 1, Question{});
        for (int q = 1; q <= n_; ++q) {
            Question& qu = question(q);
            for (int v = 1; v <= 2; ++v) {
                const engine::VoiceSlot& it = item(v, q);
                // An empty voice adds no pitches, keys or units.
                if (it.kind() == practice::ItemKind::None)
                    continue;
                // Pitches and keys come from both voices, so the keys that answer a question are
                // the same whatever the clef setting.
                qu.pitches |= it.pitchSet;
                qu.keysNeeded += it.keysNeeded;
                // Setting 2 scores both voices; setting 0 scores voice 1 only and setting 1 voice
                // 2 only.
                if (clefSetting != 2 && clefSetting + 1 != v)
                    continue;
                // The type addJudgement reads: 1 for noteStats, 2 for intervalStats, 3 for
                // chordStats.
                const int type = static_cast<int>(it.kind()) + 1;
                // A note is scored by its pitch class, an interval or chord by its kind.
                const int id = it.kind() == practice::ItemKind::Note ? it.note()->getPitchClass()
                               : it.kind() == practice::ItemKind::Interval
                                   ? it.interval()->getKind()
                                   : it.chord()->getKind();
                const std::pair<int, int> scored{type, id};
                // A second voice with the same pair adds nothing: a scale note of pitch class 0 on
                // both staves gives units 1 with scored[0] = (1, 0).
                if (qu.units == 0 || qu.scored[0] != scored)
                    qu.scored[static_cast<std::size_t>(qu.units++)] = scored;
            }
        }
    }

    Question& question(int q) { return questions_[static_cast<std::size_t>(q)]; }
    const engine::VoiceSlot& item(int v, int i) { return s().slot(v, i); }
    // The record of this run's mode, key and clef in the current table; its counters and best time
    // are what the checks compare.
    const scores::ScoreRecord& currentRecord()
    {
        return scores().currentScores()[scoreMode_][key_][clefNo_];
    }
    // Counts visible layers only; hidden ones a Reset leaves do not count.
    int visibleLayers() const
    {
        int n = 0;
        for (int i = 0; i < image_.layerCount(); ++i)
            n += image_.layer(i).visible() ? 1 : 0;
        return n;
    }

    // --- Events -------------------------------------------------------------------

    Event begin(Event::Kind kind)
    {
        // Reads the session before the event runs, so the report shows where it stood when the
        // event came.
        Event e;
        e.kind = kind;
        e.tick = runTicks_;
        e.asked = s().askedQuestion();
        e.first = s().firstOnStaff();
        e.last = s().lastOnStaff();
        return e;
    }

    void tick()
    {
        Event e = begin(Event::Tick);
        // true means the run goes on; the loop in oneRun handles the finishing tick, so every tick
        // here must return true.
        if (!s().tick(clock_.now()))
            throw SoakFailure("a tick ended a run that was not finished");
        ++runTicks_;
        ++figures_.ticks;
        // The oldest question leaves at most one a tick.
        if (e.first >= 1 && (s().finished() || s().firstOnStaff() != e.first))
            e.question = e.first;
        afterEvent(e);
    }

    void click(bool right)
    {
        Event e = begin(Event::Click);
        e.right = right;
        // The piano picture answers only a question being asked in a
        // running, unpaused run, and always that one.
        e.applied = s().takesAnswers() && s().askedQuestion() > 0;
        if (e.applied) {
            e.question = s().askedQuestion();
            // A click on a question already judged is still sent; the session must then neither
            // score it again nor move the pointer.
            if (question(e.question).verdict != Verdict::None)
                ++figures_.clicksIgnored;
            // The question asked is read again for the call; it is the same number just stored in
            // e.question.
            s().answerItem(s().askedQuestion(), right);
            ++figures_.mouseAnswers;
        }
        afterEvent(e);
    }

    void midi(std::uint8_t status, int data1, int data2)
    {
        Event e = begin(Event::Midi);
        e.bytes = {status, static_cast<std::uint8_t>(data1), static_cast<std::uint8_t>(data2)};
        // applied only says whether the session takes answers; a question is named only when one
        // is asked.
        e.applied = s().takesAnswers();
        if (e.applied && s().askedQuestion() >= 1)
            e.question = s().askedQuestion();
        // Legato: a key the asked question does not have, going down after
        // the keys judged it, may be the next question's first.
        legatoNext_ = -1;
        const bool noteOn = (status & 0xF0) == 0x90 && data2 > 0;
        // Example: question 4 holds 60 and 64 and is already answered, question 5 is on the staff,
        // and key 67 goes down. The key may then judge question 5, and checkScoring checks it
        // against that one.
        if (noteOn && e.question >= 1 && s().askedIsAnswered() &&
            !notation::containsPitch(question(e.question).pitches, data1) &&
            e.question < s().lastOnStaff())
            legatoNext_ = e.question + 1;
        if (noteOn)
            pressedAtMs_[static_cast<std::size_t>(data1)] = s().nowMs();
        // Sent on port 0; false means the loopback port is not open.
        if (!keyboard_.send(0, {e.bytes.begin(), e.bytes.end()}))
            throw SoakFailure("the loopback keyboard is not open");
        ++figures_.midiMessages;
        deliver();
        // The session follows the keys also while paused, between runs and
        // after the last answer; Start, Reset and the run's end forget them.
        {
            // The model changes only after the session has handled the message. Note-off or
            // note-on at velocity 0 clears one key, and any of the three controllers 120, 121 and
            // 123 clears them all.
            const int kind = status & 0xF0;
            if (kind == 0x90 && data2 > 0)
                model_.set(static_cast<std::size_t>(data1));
            else if (kind == 0x80 || kind == 0x90)
                model_.reset(static_cast<std::size_t>(data1));
            else if (kind == 0xB0 && (data1 == 123 || data1 == 120 || data1 == 121))
                model_.reset();
        }
        afterEvent(e);
    }

    // The producer thread delivers, the callback posts, and the soak
    // (standing in for the GUI thread) runs the MIDI feed.
    void deliver()
    {
        // Flushing has the producer deliver, draining runs the posted notifications and so the
        // feed. An event still pending afterwards means a notification was lost.
        keyboard_.flush(0);
        targets_.drain();
        if (ports_->deviceInput().pendingEvents() != 0)
            throw SoakFailure("MIDI events were left waiting after the notification");
    }

    void log(const Event& e)
    {
        // A ring of 40: the oldest event is overwritten once it is full.
        events_[eventCount_ % events_.size()] = e;
        ++eventCount_;
    }

    std::string recentEvents() const
    {
        std::string text;
        // Prints at most the last 40, oldest first, by starting at eventCount_ - shown.
        const std::size_t shown = std::min(eventCount_, events_.size());
        for (std::size_t i = eventCount_ - shown; i < eventCount_; ++i)
            text += "  " + events_[i % events_.size()].text() + "\n";
        return text;
    }

    // --- Checks after every event -------------------------------------------------

    void afterEvent(const Event& e)
    {
        log(e);
        ++figures_.events;
        if (opts_.afterEvent)
            opts_.afterEvent(e.kind, s(), scores(), image_);
        // inRun_ is false from the run's end or its Reset until the next Start.
        if (!inRun_) {
            // Between runs nothing is counted or held.
            if (tableTotal(scores().currentScores()) != 0)
                throw SoakFailure("the current table holds answers between runs");
            checkKeys("between runs ");
            return;
        }
        // The first event that sees the run finished is the finishing tick; lastQuestionLeft
        // checks it instead of the usual checks.
        if (s().finished()) {
            inRun_ = false;
            lastQuestionLeft(e);
            return;
        }
        // checkScoring sets judgedBefore_ and judgedNow_, which the click check below and
        // checkBestTime read, so it must come first.
        checkScoring(e);
        checkAsked();
        checkKeys("");
        // The keys judged the question before this click, so the click may not move the pointer. A
        // click that itself judges is allowed to move it.
        if (e.kind == Event::Click && e.applied && e.question >= 1 &&
            question(e.question).verdict != Verdict::None && e.asked != s().askedQuestion() &&
            judgedBefore_)
            throw SoakFailure("a click on question " + std::to_string(e.question) +
                              ", which the keys had judged, moved the pointer to " +
                              std::to_string(s().askedQuestion()));
        // previousModel_ is updated inside checkBestTime, so it must run after checkScoring, which
        // reads the value from the event before.
        checkBestTime(e);
    }

    // The session holds the keys down, less those it let go of as stuck:
    // none down for less than the stuck time.
    void checkKeys(const std::string& when)
    {
        // Every key the session holds must be down in the model; a key the model does not have
        // down is an error.
        const std::bitset<128> held = s().keysHeld();
        if ((held & ~model_).any())
            throw SoakFailure(when + "the session counts keys " + keyList(held) +
                              " as held, the keys down are " + keyList(model_));
        // Keys the model has down but the session dropped. This is allowed only once a key has
        // been down for StuckKeyMs; then it is counted and the model drops it too.
        const std::bitset<128> letGo = model_ & ~held;
        for (std::size_t p = 0; p < letGo.size(); ++p)
            if (letGo.test(p) && s().nowMs() - pressedAtMs_[p] < engine::PracticeRun::StuckKeyMs)
                throw SoakFailure(when + "the session let go of key " + std::to_string(p) +
                                  " after " + std::to_string(s().nowMs() - pressedAtMs_[p]) +
                                  " ms down");
        if (letGo.any())
            figures_.stuckKeysLetGo += static_cast<std::int64_t>(letGo.count());
        model_ &= held;
    }

    // The current table grows only by the first judgement of the one
    // question the event may judge, by one answer when it counts.
    void checkScoring(const Event& e)
    {
        const scores::ScoreRecord& now = currentRecord();
        // How much the run's current record grew beyond what the soak has counted so far; zero
        // when this event judged nothing.
        const std::int64_t grew = std::int64_t{now.rightTotal} + now.wrongTotal -
                                  expected_.rightTotal - expected_.wrongTotal;
        int q = e.question;
        // A note-on that scored while legato was possible is held to the next question rather than
        // the one asked.
        if (grew != 0 && legatoNext_ >= 1 && e.kind == Event::Midi)
            q = legatoNext_;
        // Read by the click check in afterEvent: whether the event's question was judged before
        // this event.
        judgedBefore_ = q >= 1 && question(q).verdict != Verdict::None;
        judgedNow_ = false;
        if (grew != 0) {
            if (q < 1)
                throw SoakFailure("the current table grew by " + std::to_string(grew) +
                                  " answers, though no question could be judged");
            Question& qu = question(q);
            const std::string which = "question " + std::to_string(q) + " of " + std::to_string(n_);
            if (qu.verdict != Verdict::None)
                throw SoakFailure(which + " was scored again (" + std::to_string(grew) +
                                  " answers) after it was scored " +
                                  (qu.verdict == Verdict::Right ? "right" : "wrong"));
            // A question with scored units adds exactly one answer; one with no units must add
            // none, so any growth for it fails here.
            if (grew != (qu.units > 0 ? 1 : 0))
                throw SoakFailure(which + " was scored with " + std::to_string(grew) +
                                  " answers; it has " + std::to_string(qu.units) +
                                  " scored items and counts once");
            // Only one of the totals grew, so a changed right total means a right answer.
            const bool right = now.rightTotal != expected_.rightTotal;
            if (e.kind == Event::Click && right != e.right)
                throw SoakFailure(which + " was clicked " + (e.right ? "right" : "wrong") +
                                  " and scored the other way");
            // A question that leaves the staff is counted wrong, never right.
            if (e.kind == Event::Tick && right)
                throw SoakFailure(which + " left the staff and was scored right");
            if (e.kind == Event::Midi) {
                const bool belongs = notation::containsPitch(qu.pitches, e.bytes[1]);
                if (right && !belongs)
                    throw SoakFailure(which + " was scored right on key " +
                                      std::to_string(e.bytes[1]) + ", which it does not hold");
                // A key of the question may still judge it wrong when a key outside it was down
                // before this message. With pitches {60,64} and keys {60,61} down, 64 may score
                // wrong; with only {60} down it may not.
                if (!right && belongs && (previousModel_ & ~pitchBits(qu.pitches)).none())
                    throw SoakFailure(which + " was scored wrong on key " +
                                      std::to_string(e.bytes[1]) +
                                      ", which it holds, with no wrong key down");
            }
            if (e.kind != Event::Click && e.kind != Event::Tick && e.kind != Event::Midi)
                throw SoakFailure(which + " was scored by a " + e.text());
            // From here on the question is judged and every later growth for it fails above.
            qu.verdict = right ? Verdict::Right : Verdict::Wrong;
            qu.leftUnanswered = e.kind == Event::Tick;
            addJudgement(expected_, qu, right);
            judgedNow_ = true;
        } else if (q >= 1 && question(q).verdict == Verdict::None && question(q).units > 0) {
            if (e.kind == Event::Tick)
                throw SoakFailure("question " + std::to_string(q) +
                                  " left the staff unjudged and was not scored");
            if (e.kind == Event::Click)
                throw SoakFailure("a click on question " + std::to_string(q) +
                                  ", not judged yet, was not scored");
        }
        const std::string differs = counterDifference(now, expected_);
        if (!differs.empty())
            throw SoakFailure("in the run's current record " + differs);
        // When every answer sits in the run's record, the whole table totals the same as that
        // record.
        if (tableTotal(scores().currentScores()) != std::int64_t{now.rightTotal} + now.wrongTotal)
            throw SoakFailure("an answer went into another record of the current table");
    }

    // Lists only the pitches from PitchSetLow to PitchSetHigh.
    static std::bitset<128> pitchBits(notation::PitchSet set)
    {
        std::bitset<128> b;
        for (int p = notation::PitchSetLow; p <= notation::PitchSetHigh; ++p)
            if (notation::containsPitch(set, p))
                b.set(static_cast<std::size_t>(p));
        return b;
    }

    // While a run goes on, the question asked is one on the staff, or none
    // while the next has not come in, and its mark is drawn on it: the
    // pointer while it waits, its verdict once the keys have judged it.
    void checkAsked()
    {
        if (!s().running())
            return;
        const int a = s().askedQuestion();
        // -99 is the gap while the next question has not come in (see answerBetweenTicks and
        // strayKey), so there is nothing to check.
        if (a == -99)
            return;
        if (a < s().firstOnStaff() || a > s().lastOnStaff() || a < 1)
            throw SoakFailure("asked is " + std::to_string(a) + " with questions " +
                              std::to_string(s().firstOnStaff()) + ".." +
                              std::to_string(s().lastOnStaff()) + " on the staff");
        const engine::MarkSlot& m = s().pointerMarkOf(a);
        // The mark must be shown, have a layer and have that layer visible.
        if (!m.shown || !m.layer || !m.layer->visible())
            throw SoakFailure("question " + std::to_string(a) +
                              " is asked but its pointer is not drawn");
        // On the question, or one step behind it after a tick; a question
        // just come in has its mark where questions enter.
        const float left = m.layer->location().left;
        const float x = s().itemX(a);
        // One of three places: on the question, one step behind it, or the staff's entry point.
        if (left != x && left != x - engine::Step && left != staff_.noteLeft)
            throw SoakFailure("the pointer of question " + std::to_string(a) + " is at x " +
                              std::to_string(left) + ", the question at " + std::to_string(x));
        const Question& qu = question(a);
        const int sprite = m.spriteIndex;
        // Questions with no units may show any sprite. An unjudged question shows the pointer or
        // the eye, and a judged one its verdict's sprite.
        const bool fits = qu.units == 0 ||
                          (qu.verdict == Verdict::None &&
                           (sprite == engine::PointerSprite || sprite == engine::EyeSprite)) ||
                          (qu.verdict == Verdict::Right && sprite == engine::RightSprite) ||
                          (qu.verdict == Verdict::Wrong && sprite == engine::WrongSprite);
        if (!fits)
            throw SoakFailure("question " + std::to_string(a) + " is asked and shows sprite " +
                              std::to_string(sprite) + " though it was scored " +
                              (qu.verdict == Verdict::None    ? "not at all"
                               : qu.verdict == Verdict::Right ? "right"
                                                              : "wrong"));
    }

    // The run's time is taken when its last question has been answered: at
    // the click, or when the keys that answered it are all up. It is kept
    // when the run had at least 90 % of its questions right and was faster
    // than the stored best.
    void checkBestTime(const Event& e)
    {
        bool takenNow = false;
        if (!timeTaken_ && question(n_).verdict != Verdict::None) {
            // A click counts only when it judged the last question itself; keys and ticks count
            // once the session reports the last question as answered.
            if (e.kind == Event::Click && judgedNow_ && e.question == n_)
                takenNow = true;
            else if ((e.kind == Event::Midi || e.kind == Event::Tick) &&
                     s().lastAnsweredQuestion() == n_)
                takenNow = true; // its keys came up, were let go, or legato
        }
        // Saved for the next event's checkScoring, which judges wrong keys by what was down before
        // that event.
        previousModel_ = model_;
        const std::int32_t now = currentRecord().bestTime;
        if (!takenNow) {
            // Before the time is taken the best time must not move at all.
            if (now != bestSeen_)
                throw SoakFailure("the best time went from " + std::to_string(bestSeen_) + " to " +
                                  std::to_string(now) + " before the last question was answered");
            return;
        }
        timeTaken_ = true;
        const int t = s().elapsedSeconds();
        // Questions with no scored voice show no verdict in the store; they
        // may go either way.
        int right = 0;
        int unseen = 0;
        for (int q = 1; q <= n_; ++q) {
            right += question(q).verdict == Verdict::Right ? 1 : 0;
            unseen += question(q).units == 0 ? 1 : 0;
        }
        // With 20 questions, 18 right gives 180 >= 180 and is enough, 17 gives 170 and is not.
        const bool surelyEnough = right * 10 >= n_ * 9;
        // Counts every unscored question as right, the most the session could have counted.
        const bool maybeEnough = (right + unseen) * 10 >= n_ * 9;
        const bool faster = t < storedBest_;
        // kept: the record now shows exactly this run's time and it changed. unchanged: it still
        // shows the last value seen.
        const bool kept = now == t && now != bestSeen_;
        const bool unchanged = now == bestSeen_;
        const std::string what = "the run took " + std::to_string(t) + " s with " +
                                 std::to_string(right) + " of " + std::to_string(n_) +
                                 " questions right (stored best " + std::to_string(storedBest_) +
                                 ")";
        if (!kept && !unchanged)
            throw SoakFailure(what + ", and the best time became " + std::to_string(now));
        if (kept && (!faster || !maybeEnough))
            throw SoakFailure(what + ", and was kept as the best time");
        // Faster and surely 90 % right must be kept, unless the record already showed this very
        // time.
        if (unchanged && faster && surelyEnough && bestSeen_ != t)
            throw SoakFailure(what + ", and was not kept as the best time");
        // Counted as refused only when even the most generous count is under 90 %.
        if (unchanged && faster && !maybeEnough)
            ++figures_.bestTimesRefused;
        bestSeen_ = now;
    }

    // The finishing tick: the last question, if nobody answered it, counts
    // wrong; everything went into the stored table.
    void lastQuestionLeft(const Event& e)
    {
        // A run may end only on a tick, and only the one where the last question leaves.
        if (e.kind != Event::Tick || e.question != n_)
            throw SoakFailure("the run ended on a " + e.text());
        Question& qu = question(n_);
        // The finishing tick judges the last question wrong when it had no verdict; expected_ then
        // matches what the store should have moved.
        if (qu.verdict == Verdict::None && qu.units > 0) {
            qu.verdict = Verdict::Wrong;
            qu.leftUnanswered = true;
            addJudgement(expected_, qu, false);
        }
        // By now the run's answers must have moved into the stored table.
        if (tableTotal(scores().currentScores()) != 0)
            throw SoakFailure("answers were left in the current table at the run's end");
    }

    void abandonRun(int layersBefore)
    {
        // One reset in four comes while paused, so Reset is tried from both states.
        if (rng_.chance(25) && s().running()) {
            Event p = begin(Event::Pause);
            s().pause();
            afterEvent(p);
        }
        // Logged by hand rather than through afterEvent; the checks below replace afterEvent's.
        Event e = begin(Event::Reset);
        s().abandonRun();
        inRun_ = false;
        log(e);
        ++figures_.events;
        ++figures_.resets;
        if (opts_.afterEvent)
            opts_.afterEvent(e.kind, s(), scores(), image_);
        expectEq("running after Reset", s().running(), false);
        expectEq("paused after Reset", s().paused(), false);
        expectEq("finished after Reset", s().finished(), false);
        if (s().keysHeld().any())
            throw SoakFailure("keys " + keyList(s().keysHeld()) + " count as held after Reset");
        model_.reset();
        previousModel_.reset();
        expected_ = scores::ScoreRecord{};
        // Nothing of the abandoned run is kept: no answer, no time.
        const scores::ScoreTable& current = scores().currentScores();
        const scores::ScoreTable& stored = scores().storedScores();
        // Every record of modes 1..2, all keys and clef records 1..3: none may hold counters, or a
        // time better than the stored one.
        for (int m = 1; m <= 2; ++m)
            for (int k = 0; k < notation::SignatureCount; ++k)
                for (int c = 1; c <= 3; ++c) {
                    const scores::ScoreRecord& r = current[m][k][c];
                    if (!countersEmpty(r))
                        throw SoakFailure("after Reset the current table still holds answers (" +
                                          counterDifference(r, scores::ScoreRecord{}) + ")");
                    if (r.bestTime < stored[m][k][c].bestTime)
                        throw SoakFailure("after Reset the current table still holds the time " +
                                          std::to_string(r.bestTime));
                }
        // The stored table is compared in its encoded form with the copy taken before the run.
        if (scores::encodeScores(stored) != scores::encodeScores(storedBefore_))
            throw SoakFailure("Reset changed the stored table");
        const auto scoreFile = opts_.scoreFolder / scores::ScoreFileName;
        const std::vector<std::uint8_t> file =
            std::filesystem::exists(scoreFile) ? fileBytes(scoreFile) : std::vector<std::uint8_t>{};
        if (file != fileBefore_)
            throw SoakFailure("Reset changed keyscore.dat");
        expectEq("layers shown after Reset", visibleLayers(), visibleBefore_);
        // Keys still down stay down into the next run now and then.
        script_.clear();
        // Half the time the keys stay down, and oneRun releases them early in the next run.
        if (rng_.chance(50))
            releaseAll();
        // The layers this run added, which the next run's layer count leaves out.
        staleLayers_ = image_.layerCount() - layersBefore;
    }

    // --- Answers ------------------------------------------------------------------

    void answerBetweenTicks()
    {
        // A script in progress takes the whole pass; nothing else is played until it is done.
        if (!script_.empty()) {
            runScript();
            return;
        }
        // Pausing needs no key down, so paused keys do not mix with a script's keys.
        if (physical_.empty() && rng_.chance(1))
            pauseAndPoke();
        // Five times in a hundred, a key is played in the gap between questions; it must judge
        // nothing.
        if (s().running() && !s().paused() && s().askedQuestion() == -99 && rng_.chance(5)) {
            strayKey();
            return;
        }
        // Nothing is planned while the session takes no answers or no question is asked.
        if (!s().takesAnswers() || s().askedQuestion() < 1)
            return;
        const int q = s().askedQuestion();
        if (q > n_)
            throw SoakFailure("asked is " + std::to_string(q) + " of " + std::to_string(n_));
        Question& qu = question(q);
        // Each question is planned once; after its script ends it gets no further answers.
        if (qu.planned)
            return;
        qu.planned = true;
        plan(q, qu);
        runScript();
    }

    Plan drawPlan(const Question& qu)
    {
        // Playable when the question has at least as many distinct pitches as keys it needs, and
        // needs one or more.
        const bool playable = pitchCount(qu.pitches) >= qu.keysNeeded && qu.keysNeeded > 0;
        if (good_) {
            // Errors in a good run come only as these four plans, each with a chance of one in
            // four.
            if (rng_.chance(errorPercent_)) {
                const int r = rng_.between(1, 4);
                return r == 1   ? Plan::None
                       : r == 2 ? Plan::MouseWrong
                       : r == 3 ? Plan::MidiWrongKey
                                : Plan::MidiWrongChord;
            }
            const int r = rng_.between(1, 100);
            // A question the keys cannot answer is always clicked right.
            if (!playable || r <= 30)
                return Plan::MouseRight;
            // For a playable question: r 31..60 MidiRight, 61..70 KeysAroundClick, 71..78
            // ClickInChord, 79..90 KeysAfterChord, 91..100 HoldThroughExit.
            return r <= 60   ? Plan::MidiRight
                   : r <= 70 ? Plan::KeysAroundClick
                   : r <= 78 ? Plan::ClickInChord
                   : r <= 90 ? Plan::KeysAfterChord
                             : Plan::HoldThroughExit;
        }
        const int r = rng_.between(1, 100);
        // A bad run spreads over every plan; r = 50 gives MidiWrongKey.
        return r <= 12   ? Plan::None
               : r <= 24 ? Plan::MouseRight
               : r <= 30 ? Plan::MouseWrong
               : r <= 45 ? Plan::MidiRight
               : r <= 52 ? Plan::MidiWrongKey
               : r <= 58 ? Plan::MidiWrongChord
               : r <= 68 ? Plan::KeysAroundClick
               : r <= 76 ? Plan::ClickThenKeys
               : r <= 84 ? Plan::ClickInChord
               : r <= 92 ? Plan::KeysAfterChord
                         : Plan::HoldThroughExit;
    }

    static int pitchCount(notation::PitchSet set)
    {
        return static_cast<int>(pitchBits(set).count());
    }

    // Shuffled, so the right keys go down in a random order.
    std::vector<int> pitchesOf(const Question& qu)
    {
        std::vector<int> pitches;
        for (int p = notation::PitchSetLow; p <= notation::PitchSetHigh; ++p)
            if (notation::containsPitch(qu.pitches, p))
                pitches.push_back(p);
        rng_.shuffle(pitches);
        return pitches;
    }

    int wrongPitch(const Question& qu)
    {
        for (;;) {
            // MIDI 21..108 is the 88-key piano range. The loop ends only when the question lacks
            // some pitch in that range.
            const int p = rng_.between(21, 108);
            if (!notation::containsPitch(qu.pitches, p))
                return p;
        }
    }

    void plan(int q, Question& qu)
    {
        qu.plan = drawPlan(qu);
        if (qu.plan == Plan::None)
            return;
        // The right pitches in a random order; empty when the question holds no pitch.
        const std::vector<int> right = pitchesOf(qu);
        const int rightCount = static_cast<int>(right.size());
        const auto press = [&](int p) { script_.push_back({Action::Press, p}); };
        const auto pressRight = [&](int from, int to) {
            for (int i = from; i < to && i < rightCount; ++i)
                press(right[static_cast<std::size_t>(i)]);
        };
        const auto clickAnswer = [&](bool r) { script_.push_back({Action::Click, 0, r}); };
        const auto hold = [&] {
            script_.push_back({Action::Wait, rng_.between(0, 3)});
            script_.push_back({Action::ReleaseAll});
        };
        // A good run always clicks right; a bad run clicks right 70 times in 100.
        const bool clickRight = good_ || rng_.chance(70);
        // Every plan starts by waiting: 0..3 ticks in a good run, 0..12 in a bad one.
        script_.push_back({Action::Wait, good_ ? rng_.between(0, 3) : rng_.between(0, 12)});
        switch (qu.plan) {
        case Plan::MouseRight:
        case Plan::MouseWrong:
            clickAnswer(qu.plan == Plan::MouseRight);
            break;
        case Plan::MidiRight:
            pressRight(0, rightCount);
            // One run in five strikes one right key again while it is down, which counts in
            // repeatedNoteOns.
            if (rightCount > 0 && rng_.chance(20))
                press(right[static_cast<std::size_t>(rng_.between(0, rightCount - 1))]);
            hold();
            break;
        case Plan::MidiWrongKey:
            press(wrongPitch(qu));
            hold();
            break;
        case Plan::MidiWrongChord: {
            // Presses fewer right keys than keysNeeded before the wrong one, so the chord cannot
            // be complete before it.
            const int some = rng_.between(0, std::max(0, std::min(rightCount, qu.keysNeeded) - 1));
            pressRight(0, some);
            press(wrongPitch(qu));
            // After the wrong key nothing counts until every key is up.
            for (int extra = rng_.between(0, 2); extra > 0; --extra)
                press(rng_.chance(50) && rightCount > 0
                          ? right[static_cast<std::size_t>(rng_.between(0, rightCount - 1))]
                          : wrongPitch(qu));
            hold();
            break;
        }
        case Plan::KeysAroundClick:
            if (good_ || rng_.chance(60))
                pressRight(0, rng_.between(std::min(1, qu.keysNeeded - 1),
                                           std::max(0, qu.keysNeeded - 1)));
            else
                press(wrongPitch(qu));
            // Searches the whole script, the opening Wait included; if it presses nothing yet, one
            // key goes down so keys are held around the click.
            if (physicalAfterScriptEmpty())
                press(right.empty() ? wrongPitch(qu) : right.front());
            clickAnswer(clickRight);
            hold();
            break;
        case Plan::ClickThenKeys:
            clickAnswer(clickRight);
            pressRight(0, rightCount);
            hold();
            break;
        case Plan::ClickInChord:
            if (rightCount >= 2) {
                // At least one right key before the click and one after it.
                const int before = rng_.between(1, rightCount - 1);
                pressRight(0, before);
                clickAnswer(clickRight);
                pressRight(before, rightCount);
            } else {
                pressRight(0, rightCount);
                clickAnswer(clickRight);
            }
            hold();
            break;
        case Plan::KeysAfterChord:
            pressRight(0, rightCount);
            for (int extra = rng_.between(1, 3); extra > 0; --extra)
                press(rng_.chance(40) && rightCount > 0
                          ? right[static_cast<std::size_t>(rng_.between(0, rightCount - 1))]
                          : wrongPitch(qu));
            hold();
            break;
        case Plan::HoldThroughExit:
            if (good_ || rng_.chance(70))
                pressRight(0, rightCount);
            else
                press(wrongPitch(qu));
            // The script holds its keys until question q has left the staff, then releases them.
            script_.push_back({Action::UntilGone, q});
            hold();
            break;
        case Plan::None:
            break;
        }
        // Only these three plans count as mixed; KeysAroundClick counts even when its keys are
        // wrong ones.
        if (qu.plan == Plan::KeysAroundClick || qu.plan == Plan::ClickThenKeys ||
            qu.plan == Plan::ClickInChord)
            ++figures_.mixedAnswers;
    }

    // True when the script planned so far presses no key.
    bool physicalAfterScriptEmpty() const
    {
        return std::none_of(script_.begin(), script_.end(),
                            [](const Action& a) { return a.kind == Action::Press; });
    }

    void runScript()
    {
        // Runs actions in order until a Wait with ticks left or an UntilGone still waiting. Each
        // finished action is popped. If the run stops, the rest stays for oneRun or abandonRun to
        // clear.
        while (!script_.empty()) {
            Action& a = script_.front();
            switch (a.kind) {
            case Action::Wait:
                if (a.value > 0) {
                    // answerBetweenTicks runs once per tick, so a Wait of 3 holds for three ticks.
                    --a.value;
                    return;
                }
                break;
            case Action::UntilGone:
                // Waits while the run goes on and question value is still on the staff.
                if (s().running() && s().firstOnStaff() <= a.value)
                    return;
                // Counted only when keys were still down as the question left.
                if (!physical_.empty())
                    ++figures_.heldThroughExit;
                break;
            case Action::Press:
                pressKey(a.value);
                break;
            case Action::Click:
                click(a.right);
                break;
            case Action::ReleaseAll:
                releaseAll();
                break;
            }
            script_.pop_front();
            if (!s().running())
                break;
        }
    }

    // Any of the 16 channels, chosen anew for each message.
    int channel() { return rng_.between(0, 15); }

    void pressKey(int p)
    {
        // A key already down is struck again but listed once, so each key is released once.
        if (std::find(physical_.begin(), physical_.end(), p) != physical_.end())
            ++figures_.repeatedNoteOns;
        else
            physical_.push_back(p);
        // Counts keys sent while a question can be judged, which is what describe reports as MIDI
        // answers.
        if (s().takesAnswers() && s().askedQuestion() >= 1)
            ++figures_.midiAnswers;
        // Velocity 1..127, so every press is a true note-on, never a release.
        midi(static_cast<std::uint8_t>(0x90 | channel()), p, rng_.between(1, 127));
    }

    void releaseKey(int p)
    {
        // Forty times in a hundred a note-off at velocity 64, twenty a note-off at any velocity,
        // forty a note-on at velocity 0.
        const int r = rng_.between(1, 100);
        const auto ch = static_cast<std::uint8_t>(channel());
        if (r <= 40)
            midi(static_cast<std::uint8_t>(0x80 | ch), p, 64);
        else if (r <= 60)
            midi(static_cast<std::uint8_t>(0x80 | ch), p, rng_.between(0, 127));
        else
            midi(static_cast<std::uint8_t>(0x90 | ch), p, 0);
    }

    // A key nobody pressed comes up.
    void strayRelease()
    {
        int p = 0;
        do
            p = rng_.between(21, 108);
        // A key that is neither down on the keyboard nor in the model, so its release has nothing
        // to clear.
        while (std::find(physical_.begin(), physical_.end(), p) != physical_.end() ||
               model_.test(static_cast<std::size_t>(p)));
        ++figures_.strayReleases;
        releaseKey(p);
    }

    // Every key down comes up: one by one in any order and form, or by All
    // Notes Off / All Sound Off, after which the keys' own releases change
    // nothing.
    void releaseAll()
    {
        if (rng_.chance(10))
            strayRelease();
        // Twelve times in a hundred, with keys down, All Notes Off (123) or All Sound Off (120)
        // comes first. Half of those times the key list is also emptied, so no key releases
        // follow.
        if (!physical_.empty() && rng_.chance(12)) {
            ++figures_.allNotesOff;
            midi(static_cast<std::uint8_t>(0xB0 | channel()), rng_.chance(50) ? 123 : 120, 0);
            if (rng_.chance(50))
                physical_.clear();
        }
        rng_.shuffle(physical_);
        // Moved out and then cleared, since a moved-from vector is left in a valid but unspecified
        // state.
        const std::vector<int> keys = std::move(physical_);
        physical_.clear();
        for (int p : keys) {
            releaseKey(p);
            if (rng_.chance(5))
                strayRelease();
        }
    }

    // A key while the next question has not come in judges nothing.
    void strayKey()
    {
        // Goes through pressKey, so the key is listed and then released by releaseAll.
        const int p = rng_.between(21, 108);
        pressKey(p);
        releaseAll();
        if (s().askedQuestion() != -99)
            throw SoakFailure("a key played between questions moved the session on");
        ++figures_.strayKeys;
    }

    // The Start button pauses the run; keys and clicks meanwhile count for
    // nothing.
    void pauseAndPoke()
    {
        if (!s().running())
            return;
        ++figures_.pauses;
        Event e = begin(Event::Pause);
        s().pause();
        afterEvent(e);
        // The question asked before the pokes; a key or click while paused may not change it.
        const int asked = s().askedQuestion();
        pressKey(rng_.between(36, 90));
        if (rng_.chance(50))
            click(rng_.chance(50));
        releaseAll();
        // Time passes while paused, 100 ms to 5 s.
        clock_.advanceMs(rng_.between(100, 5000));
        if (s().askedQuestion() != asked)
            throw SoakFailure("keys played while paused moved the pointer");
        Event r = begin(Event::Resume);
        s().resume();
        afterEvent(r);
    }

    // --- Checks after a run -------------------------------------------------------

    template <class A, class B> static void expectEq(const char* what, const A& got, const B& want)
    {
        // Both values must print with <<; the message gives what was got and what was wanted.
        if (got != want) {
            std::ostringstream o;
            o << what << " is " << got << ", expected " << want;
            throw SoakFailure(o.str());
        }
    }

    void checkIdle(int layersBefore)
    {
        // After the run ends, every position reads -1 and every flag false.
        expectEq("asked", s().askedQuestion(), -1);
        expectEq("first", s().firstOnStaff(), -1);
        expectEq("last", s().lastOnStaff(), -1);
        expectEq("lastAnswered", s().lastAnsweredQuestion(), -1);
        expectEq("running", s().running(), false);
        expectEq("paused", s().paused(), false);
        expectEq("finished", s().finished(), false);
        expectEq("answered", s().askedIsAnswered(), false);
        expectEq("keys held", s().keysHeld().count(), std::size_t{0});
        // Returned to the resting values: MaxItems slots, a 125 interval, score mode 1.
        expectEq("itemCount", s().questionCount(), static_cast<std::uint32_t>(engine::MaxItems));
        expectEq("interval", s().tickInterval(), 125);
        expectEq("scoreMode", static_cast<int>(s().mode()), 1);
        expectEq("the staff's layer count", image_.layerCount(), layersBefore);
        // No slot of either voice may keep an item or be on screen.
        for (int v = 1; v <= 2; ++v)
            for (int i = 1; i <= engine::MaxItems; ++i) {
                const engine::VoiceSlot& it = item(v, i);
                if (it.onScreen || it.note() || it.interval() || it.chord())
                    throw SoakFailure("voice " + std::to_string(v) + " of slot " +
                                      std::to_string(i) + " still holds an item");
            }
        // Marks and labels must have given up their layers, which matches the layer count above.
        for (int i = 1; i <= engine::MaxItems; ++i) {
            if (s().pointerMarkOf(i).layer || s().degreeLabelOf(i).layer)
                throw SoakFailure("the mark or label of slot " + std::to_string(i) +
                                  " still has its layer");
        }
        // FirstMessage keeps only the first message, so one shown anywhere in the run shows here.
        if (!messages_.first().empty())
            throw SoakFailure("a message was shown: " + messages_.first());
        // Every notification posted during the run must have run by now.
        expectEq("notifications waiting", targets_.pending(), std::size_t{0});
    }

    // Every question was scored exactly once, and the run's record in the
    // stored table grew by just those answers.
    void checkScores()
    {
        // voices counts questions with units, each worth one answer; items counts their units,
        // each worth one per-item count.
        std::int64_t voices = 0; // questions that count
        std::int64_t items = 0;
        for (int q = 1; q <= n_; ++q) {
            const Question& qu = question(q);
            voices += qu.units > 0 ? 1 : 0;
            items += qu.units;
            if (qu.units > 0 && qu.verdict == Verdict::None)
                throw SoakFailure("question " + std::to_string(q) + " of " + std::to_string(n_) +
                                  " was never scored");
            if (qu.leftUnanswered)
                ++figures_.unanswered;
        }
        // Each counting question was judged exactly once, so expected_ totals must equal voices.
        expectEq("answers the run counted",
                 std::int64_t{expected_.rightTotal} + expected_.wrongTotal, voices);
        figures_.scoredRight += expected_.rightTotal;
        figures_.scoredWrong += expected_.wrongTotal;

        const scores::ScoreTable& after = scores().storedScores();
        const scores::ScoreRecord& was = storedBefore_[scoreMode_][key_][clefNo_];
        const scores::ScoreRecord& is = after[scoreMode_][key_][clefNo_];
        expectEq("right answers added to the run's record",
                 std::int64_t{is.rightTotal} - was.rightTotal, std::int64_t{expected_.rightTotal});
        expectEq("wrong answers added to the run's record",
                 std::int64_t{is.wrongTotal} - was.wrongTotal, std::int64_t{expected_.wrongTotal});
        // Growth of the whole stored table must equal the run's answers, so no other record took
        // any.
        expectEq("answers added to the whole stored table",
                 tableTotal(after) - tableTotal(storedBefore_), voices);
        expectEq("answers added to the record's per-item counts",
                 itemStatTotal(is) - itemStatTotal(was), items);
        // The stored record before the run plus everything expected_ counted must equal the record
        // now.
        scores::ScoreRecord want = was;
        addRecord(want, expected_);
        const std::string differs = counterDifference(is, want);
        if (!differs.empty())
            throw SoakFailure("in the run's stored record " + differs);
        // The stored best is the smaller of the old best and the last value seen in the current
        // record.
        const std::int32_t best = bestSeen_ < storedBest_ ? bestSeen_ : storedBest_;
        expectEq("the stored best time", is.bestTime, best);
        if (is.bestTime != was.bestTime)
            ++figures_.bestTimes;
        expectEq("answers left in the current table", tableTotal(scores().currentScores()),
                 std::int64_t{0});

        // What the file holds is what the store holds.
        scores::ScoreStore reloaded(opts_.scoreFolder);
        DamageNotice damage;
        reloaded.setNotices(&damage);
        if (damage.told)
            throw SoakFailure("reading keyscore.dat back found it damaged");
        if (scores::encodeScores(reloaded.storedScores()) != scores::encodeScores(after))
            throw SoakFailure("keyscore.dat read back differs from the stored table");
    }

    // Adds every counter of add into to; bestTime is left alone.
    static void addRecord(scores::ScoreRecord& to, const scores::ScoreRecord& add)
    {
        const auto stats = [](auto& x, const auto& y) {
            for (int i = x.low; i <= x.high; ++i) {
                x[i].right += y[i].right;
                x[i].wrong += y[i].wrong;
                x[i].asked += y[i].asked;
            }
        };
        stats(to.noteStats, add.noteStats);
        stats(to.intervalStats, add.intervalStats);
        stats(to.chordStats, add.chordStats);
        to.rightTotal += add.rightTotal;
        to.wrongTotal += add.wrongTotal;
    }

    // A reference: the caller's options must outlive the soak.
    const SoakOptions& opts_;
    Rng rng_;
    SoakFigures figures_;
    SteppingClock clock_;
    gfx::Image32 image_;
    notation::Staff staff_;
    notation::KeySignature keySignature_;
    FirstMessage messages_;
    // One loopback port, which the ports open and pressKey and releaseKey send on as port 0.
    platform::midi::LoopbackMidiService keyboard_{{{"Soak keyboard"}}};
    QueuedTargets targets_;
    // Declared before the session, which it outlives.
    practice::VerdictListener verdicts_{
        [this](const practice::ScoredQuestion& q) { opts_.onScored(q); }};
    // Built in the constructor body in order: scores, session, ports, feed. The unique_ptrs are
    // destroyed in reverse, so the feed goes first.
    std::unique_ptr<app::ScoreKeeper> scores_;
    std::unique_ptr<engine::PracticeRun> session_;
    std::unique_ptr<app::MidiPorts> ports_;
    // Declared after the run and the ports: stops before them.
    std::unique_ptr<app::MidiFeed> feed_;

    // The run.
    int n_ = 0;
    // The run's record coordinates in both tables: mode, key and clef record 1..3.
    int scoreMode_ = 1;
    int key_ = 0;
    int clefNo_ = 1;
    bool good_ = false;
    int errorPercent_ = 0;
    std::vector<Question> questions_;
    // Actions still to play for the question planned last, or the release left after a Reset.
    std::deque<Action> script_;
    // Ticks of this run; reported in a failure and matched against resetAt.
    int runTicks_ = 0;
    // Layers an abandoned run left on the staff, subtracted at the next run's start.
    int staleLayers_ = 0;
    int visibleBefore_ = 0;
    scores::ScoreTable storedBefore_;
    std::vector<std::uint8_t> fileBefore_;

    // What the session should have counted so far in the run's current
    // record, judged from the store itself.
    scores::ScoreRecord expected_;
    // judgedBefore_ and judgedNow_ are set by checkScoring and read later for the same event.
    bool judgedBefore_ = false; // the event's question was judged before it
    bool judgedNow_ = false;    // the event judged its question
    std::int32_t storedBest_ = scores::NoBestTime;
    std::int32_t bestSeen_ = scores::NoBestTime;
    // Set once the run's time has been taken; afterwards checkBestTime only checks the best time
    // stays put.
    bool timeTaken_ = false;
    bool inRun_ = false; // from Go to the run's end or its Reset

    // Keys down on the keyboard, and those the session should count as held
    // (it counts only what it takes while a run goes on).
    std::vector<int> physical_;
    // model_ is what the session should count as held; previousModel_ is its state before the
    // current event.
    std::bitset<128> model_;
    std::bitset<128> previousModel_;
    // Session time of each key's last note-on, read by checkKeys.
    std::array<std::int64_t, 128> pressedAtMs_{};
    // The question after the asked one when the current note-on may judge it by legato, else -1;
    // set anew for every MIDI message.
    int legatoNext_ = -1;

    // The last 40 events for the failure report; eventCount_ counts every event logged.
    std::array<Event, 40> events_{};
    std::size_t eventCount_ = 0;
};

} // namespace

// A failure while setting up, such as the keyboard not opening, is returned as figures with that
// failure; failures inside runs are caught by run().
SoakFigures runSoak(const SoakOptions& opts, const gfx::Bitmap32List& sprites)
{
    try {
        Soak soak(opts, sprites);
        return soak.run();
    } catch (const std::exception& e) {
        SoakFigures f;
        f.failure = "seed " + std::to_string(opts.seed) + ", setting up: " + e.what();
        return f;
    }
}

// A plain-text summary of the figures, one topic a line, ending in OK or FAILED with the failure
// text.
std::string describe(const SoakFigures& f, const SoakOptions& opts)
{
    std::ostringstream o;
    o << "seed " << opts.seed << ", " << opts.runsPerKind << " runs per kind\n"
      << "runs        " << f.runs << "\n"
      << "questions   " << f.questions << " (unanswered " << f.unanswered << ")\n"
      << "answers     " << f.mouseAnswers + f.midiAnswers << " (mouse " << f.mouseAnswers
      << ", MIDI " << f.midiAnswers << " in " << f.midiMessages << " messages)\n"
      << "scored      right " << f.scoredRight << ", wrong " << f.scoredWrong << "\n"
      << "pauses      " << f.pauses << ", stray keys " << f.strayKeys << "\n"
      << "mixed       " << f.mixedAnswers << " questions answered by mouse and keys together, "
      << f.clicksIgnored << " clicks on questions the keys had judged\n"
      << "keys        " << f.repeatedNoteOns << " struck again while down, " << f.strayReleases
      << " released without being down, " << f.heldThroughExit
      << " times held while their question left, " << f.allNotesOff << " All Notes Off, "
      << f.stuckKeysLetGo << " let go as stuck\n"
      << "resets      " << f.resets << " runs abandoned\n"
      << "best time   kept in " << f.bestTimes << " runs, refused to " << f.bestTimesRefused
      << " faster runs under 90 % right\n"
      << "ticks       " << f.ticks << ", events checked " << f.events << "\n";
    char wall[32];
    // Wall time to one decimal place.
    std::snprintf(wall, sizeof wall, "%.1f", f.wallSeconds);
    o << "wall time   " << wall << " s\n"
      << "memory      peak " << f.peakRssKb << " KiB; VmRSS first tenth " << f.firstTenthRssKb
      << " KiB, last tenth " << f.lastTenthRssKb << " KiB\n"
      << (f.ok() ? std::string("OK") : "FAILED: " + f.failure) << "\n";
    return o.str();
}

// Both come from statusKb, so both are 0 where /proc/self/status cannot be read.
std::int64_t residentKb() { return statusKb("VmRSS"); }
std::int64_t peakResidentKb() { return statusKb("VmHWM"); }

// One semicolon-separated line per scored question, with pitch lists separated by spaces; enums
// are written as their numbers.
std::string answerLine(const practice::ScoredQuestion& q)
{
    const auto pitches = [](const std::vector<int>& ps) {
        std::string text;
        for (const int p : ps)
            text += (text.empty() ? "" : " ") + std::to_string(p);
        return text;
    };
    std::ostringstream o;
    o << q.whenMs << ';' << static_cast<int>(q.exercise) << ';' << q.key << ';'
      << static_cast<int>(q.clef) << ';' << pitches(q.questionPitches) << ';' << q.questionKind
      << ';' << q.inversion << ';' << pitches(q.answerPitches) << ';' << (q.answered ? 1 : 0) << ';'
      << (q.right ? 1 : 0) << ';' << q.responseMs << ';' << static_cast<int>(q.input) << ';'
      << q.port;
    return o.str();
}

} // namespace soak
