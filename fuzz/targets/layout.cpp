// Layouts ("res/*.csb"): the tree is built as a screen builds it, put into the running scene
// and stepped once, so that its nodes are laid out and their quads drawn.
#include "engine/layout.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Stage& stage = fuzz::stage();
    eng::RefPtr<eng::Node> root = eng::loadLayoutFromText(fuzz::text(data, size), "fuzz.csb");
    if (root) {
        stage.scene->addChild(root.get());
        stage.step();
        root->removeFromParent();
    }
    return 0;
}
