/*
 * Checks what XmlTreeNode::OpenFile does when a file cannot be turned into a tree. The fatal
 * handler is swapped for one that throws, so a failure leaves OpenFile as an exception, and
 * FailureOf catches it and returns its record for comparison. The swap outlasts the call that
 * makes it, so a guard object puts the previous handler back. One test keeps the default handler
 * and watches a child process show the error box and exit with code 1.
 */
#include "XmlTreeTestFiles.h"
#include "core/UserPrompts.h"
#include "core/XmlTree.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

// A type of its own, so that FailureOf catches only what this handler throws; any other exception
// still fails the test.
struct CapturedFailure {
    XmlParseFailure failure;
};

// Captures the fatal path instead of ending the test program.
class CapturingHandler {
public:
    CapturingHandler()
        : m_previous(SetXmlFatalHandler(
              [](const XmlParseFailure& failure) { throw CapturedFailure{failure}; })) {}
    // Runs on early returns and during unwinding too, so a failed test does not pass its handler
    // on to the next one.
    ~CapturingHandler() { SetXmlFatalHandler(m_previous); }

private:
    XmlFatalHandler m_previous;
};

XmlParseFailure FailureOf(const std::string& path, const std::string& firstTag = {}) {
    try {
        XmlTreeNode::OpenFile(path, firstTag);
    } catch (const CapturedFailure& captured) {
        return captured.failure;
    }
    // Records the failure without stopping; the empty record then lets the caller's comparisons
    // run and fail on their own.
    ADD_FAILURE() << "OpenFile returned for " << path;
    return {};
}

class ErrorBoxToStandardError : public IUserPrompts {
public:
    BoxAnswer ShowMessage(const std::string& text, const std::string& caption, BoxKind kind,
                          BoxButtons buttons) override {
        // Prints for this one pairing only, so a box of another kind or with other buttons leaves
        // the expected text out and the test fails.
        if (kind == BoxKind::Error && buttons == BoxButtons::Ok)
            std::fprintf(stderr, "error box '%s': %s", caption.c_str(), text.c_str());
        return BoxAnswer::Ok;
    }
};

} // namespace

TEST(XmlTreeOpenFile, EveryFailureGoesToTheHandlerWithTheBoxText) {
    CapturingHandler handler;
    XmlScratchFolder folder;

    XmlParseFailure entity = FailureOf(folder.Write("e.xml", "<a>\n x & y</a>"));
    EXPECT_EQ(entity.code, 12);
    EXPECT_EQ(entity.message, "XML Parsing error inside file '" + folder.Path("e.xml") +
                                  "'.\nError: Unknown character entity\nAt line 2, column 9.\n");

    XmlParseFailure firstTag = FailureOf(folder.Write("c.xml", "<Client/>"), "Server");
    EXPECT_EQ(firstTag.message, "XML Parsing error inside file '" + folder.Path("c.xml") +
                                    "'.\nError: First Tag not found\nAt line 0, column 0.\n"
                                    "First Tag should be 'Server'.\n");

    // Warnings end the program like errors.
    EXPECT_EQ(FailureOf(folder.Write("w.xml", "<a><b></a>")).code, 1);
    EXPECT_EQ(FailureOf(folder.Path("missing.xml")).message,
              "XML Parsing error inside file '" + folder.Path("missing.xml") +
                  "'.\nError: File not found\nAt line 0, column 0.\n");
}

TEST(XmlTreeOpenFile, SuccessReturnsTheTree) {
    CapturingHandler handler;
    XmlScratchFolder folder;
    // "server" finds "Server" whatever the case, and the result is that element, not the
    // declaration above it.
    XmlTreeNode server =
        XmlTreeNode::OpenFile(folder.Write("s.xml", "<?xml version=\"1.0\"?><Server/>"), "server");
    EXPECT_EQ(server.Name(), "Server");
}

TEST(XmlTreeOpenFile, DefaultShowsTheErrorBoxAndExitsWithFailure) {
    // This style runs the test again from its start in a new process, so the child makes its own
    // scratch folder. The path it prints differs from the one here, which is why the pattern has
    // ".*" before the file name.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    XmlScratchFolder folder;
    std::string path = folder.Path("missing.xml");
    EXPECT_EXIT(
        {
            ErrorBoxToStandardError prompts;
            SetPrompts(&prompts);
            XmlTreeNode::OpenFile(path);
        },
        ::testing::ExitedWithCode(1),
        "error box 'Error': XML Parsing error inside file '.*missing.xml'.\nError: File not "
        "found\nAt line 0, column 0.\n");
}

TEST(XmlTreeErrorText, KnownCodesAndUnknown) {
    EXPECT_EQ(XmlErrorText(0), "No error");
    EXPECT_EQ(XmlErrorText(16), "Error: cannot write into file");
    // 9 is a gap between codes in use, since the reader gives both 8 and 10.
    EXPECT_EQ(XmlErrorText(9), "Unknown");
}
