// The bot in small staged games: objects held still where a test puts them, the bot playing
// through the dispatcher. Whatever the layout of fruit and bombs, no move event of its
// finger lands in a bomb's box, every event keeps to the finger's speed, and nothing is
// touched before the reaction time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/Autoplay.h"
#include "engine/director.h"
#include "support_game/game_table.h"

using testing_support::GameTable;

namespace {

// Every event handed to the dispatcher while it listens, with the director's time then.
struct EventLog {
    struct Event {
        eng::InputEvent e;
        double at;
    };
    EventLog() {
        eng::Director::get().input().setObserver([this](const eng::InputEvent& e) {
            events.push_back({e, eng::Director::get().totalTime()});
        });
    }
    ~EventLog() { stop(); }
    void stop() { eng::Director::get().input().setObserver({}); }
    std::vector<Event> events;
};

struct Placed {
    int type;
    eng::Vec2 at;
    bool sliced;  // a finger at the bot's speed can reach it without touching a bomb
};

struct StagedCase {
    const char* what;
    std::vector<Placed> objects;
};

void PrintTo(const StagedCase& c, std::ostream* os) { *os << c.what; }

class AutoplayStaged : public testing::TestWithParam<StagedCase> {};

TEST_P(AutoplayStaged, SlicesWhatItCanReachWithoutEverTouchingABomb) {
    GameTable table;
    GameScene* game = table.quiet(1, 3);
    ASSERT_NE(game, nullptr);
    eng::Director& d = eng::Director::get();
    EventLog log;
    const std::vector<EventLog::Event>& events = log.events;

    const double placedAt = d.totalTime();
    // Held, so that a bomb that went off (emptying the list of flying objects) still lets
    // the checks below look at what it wiped.
    std::vector<eng::RefPtr<FruitSprite>> objects;
    for (const Placed& p : GetParam().objects) objects.emplace_back(table.place(p.type, p.at));
    std::vector<eng::Rect> bombBoxes;
    for (const auto& o : objects) {
        if (o->getType() == FruitSprite::kBombType) bombBoxes.push_back(o->boundingBox());
    }

    app::Autoplay bot;
    for (int frame = 0; frame < 120; ++frame) {
        bot.frame();
        table.step();
    }
    log.stop();

    ASSERT_FALSE(events.empty());
    EXPECT_GE(events.front().at - placedAt, app::Autoplay::kReactionSeconds - 1e-6);
    for (size_t i = 0; i < events.size(); ++i) {
        const eng::InputEvent& e = events[i].e;
        EXPECT_EQ(e.id, app::Autoplay::kFinger);
        if (e.kind != eng::InputEvent::Kind::TouchMoved) continue;
        for (const eng::Rect& box : bombBoxes) EXPECT_FALSE(box.contains(e.at)) << "move " << i << " in a bomb";
        const float step = e.at.distance(events[i - 1].e.at);
        EXPECT_LE(step, app::Autoplay::kFingerSpeed * d.frameInterval() + 0.01f) << "move " << i;
    }
    EXPECT_EQ(bot.bombTouches(), 0);
    int points = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        const Placed& p = GetParam().objects[i];
        if (p.type == FruitSprite::kBombType) {
            EXPECT_FALSE(objects[i]->getIsCut()) << "bomb " << i;
            EXPECT_NE(objects[i]->parent(), nullptr) << "bomb " << i;
            continue;
        }
        EXPECT_EQ(objects[i]->parent() == nullptr, p.sliced) << "fruit " << i;
        if (p.sliced) points += p.type + 1;
    }
    EXPECT_EQ(game->score, points);
}

constexpr int kBomb = FruitSprite::kBombType;

INSTANTIATE_TEST_SUITE_P(
    Bombs, AutoplayStaged,
    testing::Values(
        // The straight way from the first fruit to the second runs through the bomb.
        StagedCase{"way round", {{0, {250, 240}, true}, {kBomb, {430, 240}, false}, {1, {620, 240}, true}}},
        // Half the fruit lies in the bomb's box: it is sliced through the other half.
        StagedCase{"half covered", {{kBomb, {400, 240}, false}, {4, {470, 240}, true}}},
        // The whole fruit lies in the bomb's box: no point of it is safe, so it is left.
        StagedCase{"wholly covered", {{kBomb, {400, 240}, false}, {2, {400, 240}, false}, {5, {150, 100}, true}}},
        // Two bombs side by side with a gap a finger fits through.
        StagedCase{
            "through a gap",
            {{3, {400, 80}, true}, {kBomb, {330, 240}, false}, {kBomb, {470, 240}, false}, {6, {400, 400}, true}}}),
    [](const testing::TestParamInfo<StagedCase>& info) {
        std::string name = info.param.what;
        for (char& c : name) {
            if (c == ' ') c = '_';
        }
        return name;
    });

// The casual player: slower to react, a slower finger, and short strokes with the finger
// lifted between them, each aimed at one to three fruits; all eight still fruits fall to it.
TEST(AutoplayCasual, SwipesInShortStrokesAtItsOwnPace) {
    GameTable table;
    GameScene* game = table.quiet(1, 3);
    ASSERT_NE(game, nullptr);
    eng::Director& d = eng::Director::get();
    EventLog log;
    const std::vector<EventLog::Event>& events = log.events;
    const double placedAt = d.totalTime();
    std::vector<eng::RefPtr<FruitSprite>> fruit;
    for (int i = 0; i < 8; ++i) fruit.emplace_back(table.place(i, {100.f + 85.f * float(i), i % 2 ? 300.f : 180.f}));

    const app::Autoplay::Limits& casual = app::Autoplay::kCasual;
    app::Autoplay bot(app::Autoplay::Options{false, app::Autoplay::Profile::Casual});
    for (int frame = 0; frame < 360; ++frame) {
        bot.frame();
        table.step();
    }
    log.stop();

    ASSERT_FALSE(events.empty());
    EXPECT_GE(events.front().at - placedAt, casual.reactionSeconds - 1e-6);
    int strokes = 0;
    double downAt = -1.0, upAt = -1.0;
    for (size_t i = 0; i < events.size(); ++i) {
        const eng::InputEvent& e = events[i].e;
        if (e.kind == eng::InputEvent::Kind::TouchBegan) {
            ++strokes;
            downAt = events[i].at;
            if (upAt >= 0) {
                EXPECT_GT(downAt, upAt) << "lifted for a frame at least";
            }
        } else if (e.kind == eng::InputEvent::Kind::TouchEnded) {
            upAt = events[i].at;
            EXPECT_LE(upAt - downAt, casual.strokeSeconds + d.frameInterval() + 1e-6) << "stroke " << strokes;
        } else if (e.kind == eng::InputEvent::Kind::TouchMoved) {
            EXPECT_LE(e.at.distance(events[i - 1].e.at), casual.fingerSpeed * d.frameInterval() + 0.01f) << i;
        }
    }
    int sliced = 0;
    for (const auto& f : fruit) sliced += f->getIsCut();
    EXPECT_EQ(sliced, 8);
    EXPECT_GE(strokes, (sliced + casual.mostPerStroke - 1) / casual.mostPerStroke);
}

}  // namespace
