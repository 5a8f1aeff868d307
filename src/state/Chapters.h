#pragma once
// The chapters of the game, one row each: everything that differs from one chapter to the
// next apart from its content files. The menus, the store, the game and the desktop tooling
// read the number of chapters and levels here; the content build reads kChapterCount from
// this file too (content/cmake/FruitContent.cmake, FRUIT_CHAPTERS).
//
// A new chapter is a row here plus its content: the level file "<chapter>.json", its
// background, goal pictures and title (docs/content.md, "Another chapter").
#include <iterator>

namespace chapters {

// How a chapter's fruit flies (FruitSprite::popFruitSprite).
enum class Arc {
    Rise,        // up from below the bottom edge and back down
    DoubleJump,  // up, down to the middle, and a second jump out of the bottom
    Fall,        // down from above the top edge
};

struct Chapter {
    int number;
    Arc arc;
    // Seconds between two throws of fruit in normal play (a rush and the big fruit change it
    // for a while, and it comes back to this).
    float fruitInterval;
    // A node of the game layout shown only in this chapter, or null.
    const char* bannerNode;
};

// Levels of every chapter.
constexpr int kLevelsPerChapter = 8;

inline constexpr Chapter kChapters[] = {
    {1, Arc::Rise, 1.0f, nullptr},
    {2, Arc::DoubleJump, 1.0f, "Level2T"},
    {3, Arc::Fall, 0.91f, nullptr},
};
// Written out, for the content build to read.
constexpr int kChapterCount = 3;
static_assert(kChapterCount == int(std::size(kChapters)), "one row per chapter");

constexpr bool isChapter(int c) { return c >= 1 && c <= kChapterCount; }
constexpr bool isLevel(int c, int l) { return isChapter(c) && l >= 1 && l <= kLevelsPerChapter; }

// The row of chapter c; a number of no chapter reads as chapter 1.
constexpr const Chapter& chapter(int c) { return isChapter(c) ? kChapters[c - 1] : kChapters[0]; }

}  // namespace chapters
