// What the reader accepts, the writer writes so that the reader reads the same tree back.
#include "FuzzInput.h"
#include "core/XmlTree.h"
#include "support/XmlTreeCompare.h"

#include <utility>
#include <vector>

namespace {

// The writer indents every level by one tab, so its output grows with the square of the depth:
// a 16 KB input nested 3000 deep writes megabytes and takes seconds under the sanitizers. Deep
// trees stay the reader target's job; here they would only turn into time-outs.
constexpr int kMaxRoundTripDepth = 200;

bool DeeperThan(const XmlTreeNode& root, int limit) {
    std::vector<std::pair<XmlTreeNode, int>> pending{{root, 0}};
    while (!pending.empty()) {
        auto [node, depth] = std::move(pending.back());
        pending.pop_back();
        if (depth > limit)
            return true;
        for (int i = 0; i < node.ChildCount(); ++i)
            pending.emplace_back(XmlTreeNode::ChildAt(node, i), depth + 1);
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const XmlReadResult result = ReadXmlBytes(FuzzText(data, size));
    if (result.code != kXmlNoError || DeeperThan(result.node, kMaxRoundTripDepth))
        return 0;
    const std::optional<std::string> difference = XmlRoundTripDifference(result.node);
    FuzzCheck(!difference, "written and read back: " + difference.value_or(""));
    return 0;
}
