/*
 * Turns a JSON layout into a tree of nodes. loadLayout reads the text through FileSystem and hands
 * it to loadLayoutFromText, which parses it, lets a Builder create the nodes from the "root"
 * member downwards and then walks the finished tree once more to centre the button titles. A
 * damaged member costs a log line and takes its default; a missing file, a parse error or a root
 * that is not an object gives null. layoutImages walks the same JSON without building anything and
 * lists the picture files it names, so collectImages has to stay in step with the members
 * Builder::make reads.
 */
#include "engine/layout.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>

#include "engine/atlas_label.h"
#include "engine/button.h"
#include "engine/files.h"
#include "engine/image_file.h"
#include "engine/image_view.h"
#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/text_label.h"

namespace eng {
namespace {

using json::Value;
// The root is depth 0, so nodes at depth 64 are still built but lose their children. collectImages
// stops at the same level.
constexpr int kMaxDepth = 64;  // deeper trees are damaged or hostile; their rest is skipped

// Its methods pass down a readable path that grows with the depth and is used in log lines, such
// as root 'menu' > child 0 'play'.
class Builder {
public:
    explicit Builder(const std::string& file) : file_(file) {}

    // Creates the node for v, applies the members the kinds share, then recurses into the
    // children. A value that is not an object gives null, which the child loop skips, so one
    // damaged entry does not cost its siblings.
    Node* build(const Value& v, const std::string& where, int depth) {
        if (!v.IsObject()) {
            warn(where, "is not a node object, skipped");
            return nullptr;
        }
        std::string kind = str(v, "kind", where, "node");
        std::string path = where;
        std::string name = str(v, "name", where, "");
        if (!name.empty()) path += " '" + name + "'";

        Node* node = make(kind, v, path);
        // Decides the default anchor: the middle for these kinds, (0, 0) for node, layer,
        // colorLayer and unknown kinds.
        bool centred = kind == "sprite" || kind == "image" || kind == "button" || kind == "atlas" || kind == "text";
        node->setName(name);
        node->setTag(integer(v, "tag", path, -1));
        node->setAnchor(vec(v, "anchor", path, centred ? Vec2(0.5f, 0.5f) : Vec2(0.f, 0.f)));
        node->setPosition(vec(v, "pos", path, Vec2()));
        // make() has already applied an image's size, ahead of loading its picture. For a sprite
        // this must come after make(), since setting a frame also sets the size and would
        // overwrite the one from the file.
        if (json::has(v, "size") && kind != "image") {
            // The current size is the fallback, so a damaged member leaves the node as make()
            // sized it.
            Vec2 s = vec(v, "size", path, Vec2(node->size().width, node->size().height));
            if (s.x >= 0 && s.y >= 0)
                node->setSize(Size(s.x, s.y));
            else
                warn(path, "has a negative size, ignored");
        }
        // Either one number or a pair for x and y. A value vec() cannot read is logged and becomes
        // (1, 1).
        if (const Value* sc = json::member(v, "scale")) {
            if (sc->IsNumber()) {
                node->setScale(float(sc->GetDouble()));
            } else {
                Vec2 s = vec(v, "scale", path, Vec2(1, 1));
                node->setScale(s.x, s.y);
            }
        }
        node->setRotation(number(v, "rotation", path, 0.f));
        node->setVisible(boolean(v, "visible", path, true));
        // For a colorLayer make() has read these two members as its fill, with black as the
        // default colour. For the other kinds they mean opacity and tint, with white as the
        // default.
        if (kind != "colorLayer") {
            node->setOpacity(json::clampByte(number(v, "opacity", path, 255.f)));
            node->setTint(color(v, "color", path, Color3::white()));
        }
        node->setZOrder(integer(v, "z", path, 0));

        if (const Value* kids = json::member(v, "children")) {
            if (!kids->IsArray()) {
                warn(path, "has children that are not an array, ignored");
            } else if (depth >= kMaxDepth) {
                warn(path, "is nested too deeply; its children are skipped");
            } else {
                for (unsigned i = 0; i < kids->Size(); ++i) {
                    if (Node* c = build((*kids)[i], path + " > child " + std::to_string(i), depth + 1)) {
                        // build() has set the child's z and finished its whole subtree by now; the
                        // z is passed on so that attaching keeps it.
                        node->addChild(c, c->zOrder());
                    }
                }
            }
        }
        return node;
    }

private:
    // Creates the bare node with the members special to its kind; build() adds the shared ones
    // afterwards. A picture that fails to load is logged and the node kept, and an unknown kind
    // becomes a plain node, so the children below either still load.
    Node* make(const std::string& kind, const Value& v, const std::string& path) {
        if (kind == "node") return Node::create();
        if (kind == "layer") return Layer::create();
        if (kind == "sprite") {
            Sprite* s = Sprite::create();
            std::string image = str(v, "image", path, "");
            std::string frame = str(v, "frame", path, "");
            // A frame wins over an image, and a missing frame does not fall back to the image.
            // collectImages leaves out the image by the same rule.
            if (!frame.empty()) {
                if (!s->setFrame(frame)) warn(path, "names a missing frame " + frame);
            } else if (!image.empty()) {
                if (!s->setImage(image)) warn(path, "names a missing image " + image);
            } else {
                warn(path, "has neither image nor frame");
            }
            return s;
        }
        if (kind == "image") {
            ImageView* iv = ImageView::create();
            bool hasSize = json::has(v, "size");
            // With a size in the file auto sizing defaults to off, without one to on; an explicit
            // autoSize overrides both.
            iv->setAutoSize(boolean(v, "autoSize", path, !hasSize));
            if (hasSize) {
                Vec2 s = vec(v, "size", path, Vec2());
                if (s.x >= 0 && s.y >= 0) iv->setSize(Size(s.x, s.y));
            }
            std::string image = str(v, "image", path, "");
            if (!image.empty() && !iv->loadImage(image)) warn(path, "names a missing image " + image);
            return iv;
        }
        if (kind == "button") {
            Button* b = Button::create("");
            for (const char* m : {"normal", "pressed", "disabled"}) {
                std::string file = str(v, m, path, "");
                if (file.empty()) continue;
                // The first letter is enough to pick the loader because the three names differ in
                // it. A state added to the list needs a first letter of its own.
                bool ok = m[0] == 'n'   ? b->loadNormalImage(file)
                          : m[0] == 'p' ? b->loadPressedImage(file)
                                        : b->loadDisabledImage(file);
                if (!ok) warn(path, std::string("names a missing ") + m + " image " + file);
            }
            std::string title = str(v, "title", path, "");
            if (!title.empty()) {
                // The button's final size is set after this; the title is re-centred below.
                b->setTitle(title, number(v, "titleSize", path, 0.f), color(v, "titleColor", path, Color3::white()));
            }
            return b;
        }
        if (kind == "atlas") {
            // Checked as read, before any conversion: a glyph cannot be smaller than a pixel
            // or larger than an image (and an absurd size would not even fit an int).
            int glyph[2] = {0, 0};
            const Value* g = json::member(v, "glyph");
            bool usable = g && g->IsArray() && g->Size() == 2;
            for (unsigned i = 0; usable && i < 2; ++i) {
                // Fractions are cut after the test: 12.9 becomes 12, while 0.5 is refused because
                // it is below 1. The first bad entry ends the loop.
                usable = (*g)[i].IsNumber() && (*g)[i].GetDouble() >= 1.0 && (*g)[i].GetDouble() <= image::kMaxSide;
                if (usable) glyph[i] = int((*g)[i].GetDouble());
            }
            if (!usable) {
                warn(path, "has no usable glyph size");
                // The width may have been stored before the height failed, so both are cleared.
                glyph[0] = glyph[1] = 0;  // the label keeps its text and draws nothing
            }
            // Just the first byte is used, and an empty string counts as '0'.
            std::string first = str(v, "first", path, "0");
            std::string atlas = str(v, "atlas", path, "");
            AtlasLabel* l =
                AtlasLabel::create(str(v, "text", path, ""), atlas, glyph[0], glyph[1], first.empty() ? '0' : first[0]);
            if (!l->texture()) warn(path, "has no usable atlas image " + atlas);
            return l;
        }
        if (kind == "text") {
            return TextLabel::create(str(v, "text", path, ""), str(v, "font", path, TextLabel::kDefaultFamily),
                                     number(v, "fontSize", path, TextLabel::kDefaultSize));
        }
        if (kind == "colorLayer") {
            Color3 c = color(v, "color", path, Color3::black());
            uint8_t a = json::clampByte(number(v, "opacity", path, 255.f));
            return ColorLayer::create(Color4{c.r, c.g, c.b, a});
        }
        warn(path, "has an unknown kind " + kind + ", loaded as a plain node");
        return Node::create();
    }

    void warn(const std::string& where, const std::string& what) {
        log::debugf("layout", "%s: %s %s", file_.c_str(), where.c_str(), what.c_str());
    }

    // Readers that log a member of the wrong type before falling back.
    const Value* typed(const Value& v, const char* m, const std::string& where, bool ok) {
        // A missing and a damaged member both give null, so the readers below use their default
        // for either, but only the damaged one is logged.
        const Value* x = json::member(v, m);
        if (x && !ok) warn(where, std::string("has a damaged '") + m + "'");
        return x && ok ? x : nullptr;
    }
    std::string str(const Value& v, const char* m, const std::string& where, const std::string& d) {
        const Value* x = json::member(v, m);
        if (!typed(v, m, where, x && x->IsString())) return d;
        // Built with the stored length, so a string holding a zero character is not cut short
        // there.
        return std::string(x->GetString(), x->GetStringLength());
    }
    float number(const Value& v, const char* m, const std::string& where, float d) {
        const Value* x = json::member(v, m);
        if (!typed(v, m, where, x && x->IsNumber() && std::isfinite(x->GetDouble()))) return d;
        return float(x->GetDouble());
    }
    int integer(const Value& v, const char* m, const std::string& where, int d) {
        const Value* x = json::member(v, m);
        // To rapidjson 2.0 is not an int, so it takes the default, as does a number beyond the
        // range of int.
        if (!typed(v, m, where, x && x->IsInt())) return d;
        return x->GetInt();
    }
    bool boolean(const Value& v, const char* m, const std::string& where, bool d) {
        const Value* x = json::member(v, m);
        if (!typed(v, m, where, x && x->IsBool())) return d;
        return x->GetBool();
    }
    Vec2 vec(const Value& v, const char* m, const std::string& where, Vec2 d) {
        float f[2];
        // The order matters: f is unset until numbers() succeeds, and && keeps the isfinite tests
        // from reading it before that.
        bool ok = json::numbers(v, m, f, 2) && std::isfinite(f[0]) && std::isfinite(f[1]);
        if (!typed(v, m, where, ok)) return d;
        return {f[0], f[1]};
    }
    Color3 color(const Value& v, const char* m, const std::string& where, Color3 d) {
        float f[3];
        if (!typed(v, m, where, json::numbers(v, m, f, 3))) return d;
        return {json::clampByte(f[0]), json::clampByte(f[1]), json::clampByte(f[2])};
    }

    // A reference, not a copy: the string given to the constructor must outlive the builder.
    const std::string& file_;
};

// Runs once the tree is complete, because build() applies a button's size after make() has created
// the title. A button of 200 by 80 gets its title at (100, 40). The depth of the recursion is
// bounded by the limit in build().
void recentreTitles(Node* n) {
    if (auto* b = dynamic_cast<Button*>(n)) {
        if (Node* t = b->titleLabel()) t->setPosition(b->size().width * 0.5f, b->size().height * 0.5f);
    }
    for (Node* c : n->children()) recentreTitles(c);
}

// Appends each file once, in the order first met, with a node's own pictures ahead of its
// children's. Names are collected as written, whether or not the files exist.
void collectImages(const Value& v, int depth, std::vector<std::string>& out) {
    if (!v.IsObject() || depth > kMaxDepth) return;
    // The members the builder reads pictures from, by kind (a sprite's frame wins over its image).
    const std::string kind = json::string(v, "kind", "node");
    std::vector<const char*> members;
    if (kind == "image" || (kind == "sprite" && json::string(v, "frame").empty())) members = {"image"};
    if (kind == "button") members = {"normal", "pressed", "disabled"};
    if (kind == "atlas") members = {"atlas"};
    for (const char* m : members) {
        std::string file = json::string(v, m);
        if (!file.empty() && std::find(out.begin(), out.end(), file) == out.end()) out.push_back(file);
    }
    if (const Value* kids = json::member(v, "children"); kids && kids->IsArray()) {
        for (const Value& c : kids->GetArray()) collectImages(c, depth + 1, out);
    }
}

}  // namespace

// A layout that is missing, damaged or without a root gives an empty list and no log line from
// here.
std::vector<std::string> layoutImages(const std::string& name) {
    std::vector<std::string> out;
    if (!FileSystem::get().exists(name)) return out;
    rapidjson::Document doc;
    std::string text = FileSystem::get().readText(name);
    // The iterative parser does not recurse, so deeply nested input cannot use up the call stack
    // here; the walk that follows has its own depth limit.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (doc.HasParseError()) return out;
    if (const Value* root = json::member(doc, "root")) collectImages(*root, 0, out);
    return out;
}

// The name serves only to label log lines; the content comes from text alone. An unexpected format
// is logged but does not stop the load.
Node* loadLayoutFromText(const std::string& text, const std::string& name) {
    rapidjson::Document doc;
    json::parse(doc, text);
    if (doc.HasParseError()) {
        log::debugf("layout", "%s is not a layout (offset %zu: %s)", name.c_str(), doc.GetErrorOffset(),
                    rapidjson::GetParseError_En(doc.GetParseError()));
        return nullptr;
    }
    const Value* root = json::member(doc, "root");
    if (!root || !root->IsObject()) {
        log::debugf("layout", "%s has no root node", name.c_str());
        return nullptr;
    }
    std::string format = json::string(doc, "format");
    if (format != "fruit-layout")
        log::debugf("layout", "%s: unexpected format '%s', reading it anyway", name.c_str(), format.c_str());
    Builder b(name);
    Node* n = b.build(*root, "root", 0);
    if (n) recentreTitles(n);
    return n;
}

Node* loadLayout(const std::string& name) {
    if (!FileSystem::get().exists(name)) {
        log::debugf("layout", "layout not found: %s", name.c_str());
        return nullptr;
    }
    return loadLayoutFromText(FileSystem::get().readText(name), name);
}

}  // namespace eng
