// prompt_picture: draws the goal description of every level of one chapter file, as the
// goal dialog shows it before a game, straight from the level data, so that the picture and
// the goals can never disagree.
//   prompt_picture LEVELS.json CHAPTER ICON_DIR DEFS.svg OUT_DIR
// writes OUT_DIR/GamePrompt_<level>.png.svg for each entry of "leveldata" (rasterised by the
// build). ICON_DIR holds the goal icons, embedded into the picture: "cut_<kind>.png" and
// "use_<item>.png" (the game's own "task_<n>.png" has one picture for cut kind n and use
// item n; here each goal shows its own). DEFS.svg is the shared palette of the pictures.
//
// The picture is a table: one column per star, one row for the score and one per goal,
// each cell saying what that star asks for. The rules follow the game: goals past the
// third of a kind are ignored, missing targets count as -1, kinds 14 and 111 are ceilings.
#include <rapidjson/document.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_text.h"

namespace fs = std::filesystem;

namespace {

// Canvas size in SVG units. The frame, header line, row stripes and row heights are derived from
// these two.
constexpr int kWidth = 460;
constexpr int kHeight = 230;
// Centre x of the three star columns. starRow centres its stars on these values and the target
// texts use the same x, so a heading and its cells move together.
constexpr int kColumns[3] = {252, 330, 406};
constexpr const char* kInk = "#5b2a0e";

// One line of the table: filled by describe, drawn by writePicture.
struct Row {
    std::string icon;   // icon file stem ("cut_7"), empty for none
    std::string label;  // what the player does
    // The targets are maxima. This changes how cellText reads 0 and turns the cell text red.
    bool ceiling = false;
    bool score = false;
    // Index k belongs to k + 1 stars. A -1 that readTargets does not replace ends up as a dash in
    // the cell.
    int targets[3] = {-1, -1, -1};
};

// Turns each three bytes into four characters and fills the last group with '=', so the output
// length is a multiple of 4: 4 bytes reserve (4 + 2) / 3 * 4 = 8 characters.
std::string base64(const std::string& bytes) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size() is unsigned: size() - 2 would wrap around for inputs
    // shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // Without the casts a byte from 0x80 up could be sign-extended where char is signed, and v
        // >> 18 would index outside the table.
        unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += table[(v >> 6) & 63];
        out += table[v & 63];
    }
    // One or two bytes are left over. The single byte "M" (77) gives indices 19 and 16 and so
    // "TQ==", while two bytes give three characters and one '='.
    if (i < bytes.size()) {
        unsigned v = (unsigned char)bytes[i] << 16;
        if (i + 1 < bytes.size()) v |= (unsigned char)bytes[i + 1] << 8;
        out += table[v >> 18];
        out += table[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? table[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Reads three targets the way the game does: elements past the third are ignored, a
// missing or non-integer element stays -1.
void readTargets(const rapidjson::Value& entry, const char* member, int (&targets)[3], const std::string& where) {
    // The entry must be a JSON object, which the callers check. HasMember comes first because
    // operator[] must not be used for a member that does not exist. An absent or empty list leaves
    // the targets at -1 without a message.
    if (!entry.HasMember(member) || !entry[member].IsArray() || entry[member].Empty()) return;
    const auto& a = entry[member];
    // Only a warning: the values that are there still count, so [5] gives 5, -1, -1.
    if (a.Size() < 3)
        std::fprintf(stderr, "prompt_picture: %s: \"%s\" has fewer than 3 values\n", where.c_str(), member);
    for (rapidjson::SizeType k = 0; k < 3 && k < a.Size(); ++k) {
        if (a[k].IsInt())
            targets[k] = a[k].GetInt();
        else
            std::fprintf(stderr, "prompt_picture: %s: \"%s\" value %u is not an integer\n", where.c_str(), member, k);
    }
}

// Chooses label and direction for a cut goal. The icon name is set up front and cleared again for
// kinds without a known label, because writePicture gives up the whole picture when a named icon
// cannot be read.
Row cutRow(int kind) {
    Row r;
    r.icon = "cut_" + std::to_string(kind);
    if (kind >= 0 && kind <= 13) {
        r.label = "Slice";
    } else if (kind == 14) {
        r.label = "Bomb hits";
        r.ceiling = true;
    } else if (kind == 50) {
        r.label = "Rub big fruit";
    } else if (kind == 100) {
        r.label = "Combos";
    } else if (kind == 111) {
        r.label = "Early hits";
        r.ceiling = true;
    } else {
        // An unknown kind still gets a row, so its targets stay visible under a neutral label.
        r.label = "Goal";
        r.icon.clear();
    }
    return r;
}

// The same scheme as cutRow for use goals, which are all floors: item 1 gives "Use blade" with
// icon "use_1", while item 3 gives "Use item" with no icon.
Row useRow(int item) {
    Row r;
    r.icon = "use_" + std::to_string(item);
    if (item == 1 || item == 2) {
        r.label = "Use blade";
    } else if (item == 4) {
        r.label = "Use Rush";
    } else {
        r.label = "Use item";
        r.icon.clear();
    }
    return r;
}

// The goals of one level in the order the table shows them: score, cut goals, use goals.
std::vector<Row> describe(const rapidjson::Value& level, const std::string& where) {
    // The level must be a JSON object; main checks this before the call.
    std::vector<Row> rows;
    if (level.HasMember("score") && level["score"].IsArray() && !level["score"].Empty()) {
        Row r;
        r.score = true;
        r.label = "Score";
        readTargets(level, "score", r.targets, where);
        rows.push_back(r);
    }
    // List name, member with the id, member with the targets: one loop can then read both kinds of
    // goal.
    const char* lists[2][3] = {{"cuts", "cutTypeId", "cutNum"}, {"uses", "useId", "useNum"}};
    int goals = 0;
    for (auto& l : lists) {
        if (!level.HasMember(l[0]) || !level[l[0]].IsArray()) continue;
        const auto& entries = level[l[0]];
        if (entries.Size() > 3)
            std::fprintf(stderr, "prompt_picture: %s: \"%s\" has more than 3 entries; the game ignores the rest\n",
                         where.c_str(), l[0]);
        // The limit counts positions, not accepted entries: when one of the first three is
        // skipped, the fourth does not move up.
        for (rapidjson::SizeType i = 0; i < entries.Size() && i < 3; ++i) {
            const auto& e = entries[i];
            // The order of the tests matters: HasMember is valid only on an object, and the lookup
            // only for a member that exists.
            if (!e.IsObject() || !e.HasMember(l[1]) || !e[l[1]].IsInt()) {
                std::fprintf(stderr, "prompt_picture: %s: entry %u of \"%s\" has no integer \"%s\"; skipped\n",
                             where.c_str(), i, l[0], l[1]);
                continue;
            }
            // The first letter of the list name tells "cuts" from "uses", so a further list would
            // need another way to choose its row function.
            Row r = l[0][0] == 'c' ? cutRow(e[l[1]].GetInt()) : useRow(e[l[1]].GetInt());
            readTargets(e, l[2], r.targets, where);
            rows.push_back(r);
            ++goals;
        }
    }
    // Counts both lists together, without the score: two cuts and two uses pass the limit of each
    // list but give 4 here. The rows are drawn all the same.
    if (goals > 3)
        std::fprintf(stderr, "prompt_picture: %s: %d goals, but the goal panel has only 3 places\n", where.c_str(),
                     goals);
    return rows;
}

// Zero means opposite things in the two directions. A ceiling gives "none" for 0, "max 3" for 3
// and a dash for -1; a floor gives a dash for 0 and "12" for 12.
std::string cellText(const Row& r, int target) {
    if (r.ceiling) {
        if (target < 0) return "\u2013";
        return target == 0 ? "none" : "max " + std::to_string(target);
    }
    // A floor of 0 asks nothing for that star.
    return target <= 0 ? "\u2013" : std::to_string(target);
}

std::string starRow(int count, int cx, int y, int size) {
    std::ostringstream s;
    // Half of the row's width, with gaps of 2 between stars, goes left of cx. Three stars of 24
    // around 406 are 76 wide, start at 368 and end at 444.
    int x0 = cx - (count * size + (count - 1) * 2) / 2;
    for (int i = 0; i < count; ++i)
        s << "<use xlink:href=\"#star\" x=\"" << x0 + i * (size + 2) << "\" y=\"" << y << "\" width=\"" << size
          << "\" height=\"" << size << "\" fill=\"url(#gGold)\" stroke=\"" << kInk
          << "\" stroke-width=\"8\" stroke-linejoin=\"round\"/>";
    return s.str();
}

// Builds the whole SVG in memory and touches the output only at the end, so an unreadable icon
// leaves an earlier picture as it was. Returns true both when the file was written and when it was
// already up to date.
bool writePicture(const fs::path& out, const std::vector<Row>& rows, int chapter, int level, const std::string& defs,
                  const fs::path& iconDir) {
    std::ostringstream s;
    // DEFS goes in verbatim. The "star" shape, the "gGold" fill and the text classes "t" and "tl"
    // used below have to come from there.
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<!-- Made by prompt_picture from LevelData/" << chapter << ".json, level " << level
      << "; edit the level file, not this one. -->\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" << kWidth
      << "\" height=\"" << kHeight << "\" viewBox=\"0 0 " << kWidth << " " << kHeight << "\">\n<defs>\n"
      << defs << "\n</defs>\n";
    s << "<rect x=\"3\" y=\"3\" width=\"" << kWidth - 6 << "\" height=\"" << kHeight - 6
      << "\" rx=\"20\" fill=\"#fff8e8\" stroke=\"#c98a3c\" stroke-width=\"4\"/>\n";
    // The second rectangle squares off the lower rounded corners of the header band, which ends at
    // y 49, where the line is drawn.
    s << "<rect x=\"3\" y=\"3\" width=\"" << kWidth - 6
      << "\" height=\"46\" rx=\"20\" fill=\"#ffd98a\"/><rect x=\"3\" y=\"30\" width=\"" << kWidth - 6
      << "\" height=\"19\" fill=\"#ffd98a\"/>\n";
    s << "<line x1=\"10\" y1=\"49\" x2=\"" << kWidth - 10 << "\" y2=\"49\" stroke=\"#c98a3c\" stroke-width=\"3\"/>\n";
    s << "<text class=\"tl\" x=\"22\" y=\"37\" font-size=\"28\" fill=\"" << kInk << "\">Level " << chapter << "-"
      << level << "</text>\n";
    // Column k is headed by k + 1 stars, matching targets[k] in the rows below.
    for (int k = 0; k < 3; ++k) s << starRow(k + 1, kColumns[k], 12, 24) << "\n";

    const int top = 55, area = kHeight - 10 - top;
    // At least 1, so that the division below is defined and a level without rows still has room
    // for its one sentence.
    const int n = rows.empty() ? 1 : (int)rows.size();
    // Rows shrink when there are many and the block is centred in the area of 165. Three rows get
    // 42 each and start at 55 + (165 - 126) / 2 = 74; four rows get 165 / 4 = 41.
    const int rh = std::min(42, area / n);
    int y = top + (area - n * rh) / 2;
    if (rows.empty()) {
        s << "<text class=\"t\" x=\"" << kWidth / 2 << "\" y=\"" << y + rh / 2 + 9 << "\" font-size=\"26\" fill=\""
          << kInk << "\">Slice all you can!</text>\n";
    }
    int index = 0;
    for (const Row& r : rows) {
        const int cy = y + rh / 2;
        s << "<g id=\"row-" << index << "\">";
        if (index % 2 == 1)
            s << "<rect x=\"10\" y=\"" << y << "\" width=\"" << kWidth - 20 << "\" height=\"" << rh
              << "\" rx=\"12\" fill=\"#ffe8bd\"/>";
        // The icon follows the row height down, so pictures in neighbouring rows do not overlap.
        const int is = std::min(40, rh);
        if (r.score) {
            // A gold coin with a star: the score.
            s << "<circle cx=\"38\" cy=\"" << cy << "\" r=\"" << is / 2 - 2 << "\" fill=\"url(#gGold)\" stroke=\""
              << kInk << "\" stroke-width=\"3\"/>"
              << "<use xlink:href=\"#star\" x=\"" << 38 - is / 4 << "\" y=\"" << cy - is / 4 << "\" width=\"" << is / 2
              << "\" height=\"" << is / 2 << "\" fill=\"#ffffff\" opacity=\"0.9\"/>";
        } else if (!r.icon.empty()) {
            fs::path icon = iconDir / (r.icon + ".png");
            std::string bytes;
            if (!readFile(icon, bytes)) {
                std::fprintf(stderr, "prompt_picture: cannot read the goal icon %s\n", icon.string().c_str());
                return false;
            }
            // The bytes are embedded as a data URI, so the SVG needs no icon file beside it when
            // it is rasterised.
            s << "<image data-icon=\"" << r.icon << "\" x=\"" << 38 - is / 2 << "\" y=\"" << cy - is / 2
              << "\" width=\"" << is << "\" height=\"" << is << "\" xlink:href=\"data:image/png;base64,"
              << base64(bytes) << "\"/>";
        }
        // Labels go into the XML unescaped. They are fixed words from cutRow, useRow and describe,
        // and a new one must not contain & or <.
        s << "<text class=\"tl\" x=\"66\" y=\"" << cy + 8 << "\" font-size=\"24\" fill=\"" << kInk << "\">" << r.label
          << "</text>";
        for (int k = 0; k < 3; ++k)
            s << "<text class=\"t\" x=\"" << kColumns[k] << "\" y=\"" << cy + 9 << "\" font-size=\"26\" fill=\""
              << (r.ceiling ? "#c0392b" : kInk) << "\">" << cellText(r, r.targets[k]) << "</text>";
        s << "</g>\n";
        y += rh;
        ++index;
    }
    s << "</svg>\n";

    // Rewritten only when the text changes, so an unchanged level is not rasterised again.
    std::string text = s.str(), old;
    // An old file that cannot be read counts as changed and is written anew.
    if (readFile(out, old) && old == text) return true;
    // The temporary file lies beside the target, so the rename stays within one directory and
    // replaces the picture in one step.
    fs::path tmp = out;
    tmp += ".tmp";
    {
        // The enclosing block closes the stream, so the text is out of its buffer before the file
        // is renamed.
        std::ofstream f(tmp, std::ios::binary);
        f << text;
        if (!f) {
            std::fprintf(stderr, "prompt_picture: cannot write %s\n", tmp.string().c_str());
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, out, ec);
    if (ec) std::fprintf(stderr, "prompt_picture: cannot write %s\n", out.string().c_str());
    return !ec;
}

}  // namespace

// Returns 2 for a wrong call, 1 when an input is unusable or at least one picture failed, and 0
// otherwise.
int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: prompt_picture LEVELS.json CHAPTER ICON_DIR DEFS.svg OUT_DIR\n");
        return 2;
    }
    fs::path levelsPath = argv[1];
    // Used only for the heading and the comment inside the picture; it does not select a file.
    int chapter = std::atoi(argv[2]);
    fs::path iconDir = argv[3];
    std::string text, defs;
    if (!readFile(levelsPath, text)) {
        std::fprintf(stderr, "prompt_picture: cannot read %s\n", levelsPath.string().c_str());
        return 1;
    }
    if (!readFile(argv[4], defs)) {
        std::fprintf(stderr, "prompt_picture: cannot read %s\n", argv[4]);
        return 1;
    }
    rapidjson::Document doc;
    // The iterative parser keeps its state on the heap, so deep nesting in the file cannot exhaust
    // the call stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (doc.HasParseError()) {
        std::fprintf(stderr, "prompt_picture: %s is not valid JSON (offset %zu)\n", levelsPath.string().c_str(),
                     doc.GetErrorOffset());
        return 1;
    }
    // An empty array is an error too; otherwise the run would succeed without making a picture.
    if (!doc.IsObject() || !doc.HasMember("leveldata") || !doc["leveldata"].IsArray() || doc["leveldata"].Empty()) {
        std::fprintf(stderr, "prompt_picture: %s has no non-empty \"leveldata\" array\n", levelsPath.string().c_str());
        return 1;
    }
    fs::path outDir = argv[5];
    std::error_code ec;
    // The result is not examined here: if the directory is missing afterwards, writePicture fails
    // to open its temporary file and reports that.
    fs::create_directories(outDir, ec);
    const auto& levels = doc["leveldata"];
    int rc = 0;
    for (rapidjson::SizeType i = 0; i < levels.Size(); ++i) {
        // Levels are numbered by position from 1, so moving an entry in the file changes which
        // picture it gets.
        const int level = (int)i + 1;
        std::string where = levelsPath.filename().string() + " level " + std::to_string(level);
        std::vector<Row> rows;
        // A level that is not an object keeps an empty row list and still gets a picture, with the
        // sentence for levels without goals.
        if (levels[i].IsObject())
            rows = describe(levels[i], where);
        else
            std::fprintf(stderr, "prompt_picture: %s is not an object; the game gives it no goals\n", where.c_str());
        fs::path out = outDir / ("GamePrompt_" + std::to_string(level) + ".png.svg");
        // A failure is remembered but does not stop the loop, so one run reports the trouble of
        // all levels.
        if (!writePicture(out, rows, chapter, level, defs, iconDir)) rc = 1;
    }
    return rc;
}
