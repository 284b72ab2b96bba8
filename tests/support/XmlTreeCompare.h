#pragma once
// Compares XML trees item by item, and checks that a tree written by the writer reads back as
// the same tree.
#include "core/XmlTree.h"

#include <optional>
#include <string>

// None when equal; else where and how the trees first differ.
std::optional<std::string> XmlTreeDifference(const XmlTreeNode& a, const XmlTreeNode& b);

// Writes the node and reads the bytes back. None when the tree read back equals the node; the
// declaration line that the writer puts before a tree without one is taken off first.
std::optional<std::string> XmlRoundTripDifference(const XmlTreeNode& node);
