#pragma once
// Layout files: one node tree per file, in the document format of docs/formats.md, built
// from the engine's widgets (node, sprite, image, button, atlas, text, layer, colorLayer).
//
// A damaged layout loads what it can: a node that is not an object, an unknown kind, a
// member of the wrong type or an image that cannot be found is logged and replaced by the
// default, and the rest of the tree still loads.
#include <string>
#include <vector>

namespace eng {

class Node;

// The root of a new tree (nobody owns it yet), or null, logged, only when nothing could be
// read: the file is missing, is not JSON, or has no root node object.
Node* loadLayout(const std::string& name);
// The same from text already in memory; `name` is used in log lines.
Node* loadLayoutFromText(const std::string& text, const std::string& name);

// The image files a layout's widgets name (sprites' and image views' pictures, the three
// button states, digit atlases), each once, in the order of the file; frames from sheets
// are not files and are left out. Empty when the layout cannot be read (logged by the
// loader when it is built). For loading the pictures ahead of building the tree.
std::vector<std::string> layoutImages(const std::string& name);

}  // namespace eng
