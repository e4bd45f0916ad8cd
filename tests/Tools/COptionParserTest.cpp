// The tools' option parser: what it reads from a command line, the problems it names for one that does not read,
// and the usage text it makes from the declarations.
#include "COptionParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ember::COptionParser;

// A command with every kind of declaration: "ember ui desc-render"'s shape.
COptionParser renderLike() {
    // Declares one valued option, one flag, two repeated options (one of them taking two values),
    // two required positionals and one optional positional, in that order; the usage test depends
    // on this order.
    COptionParser options("tool draw");
    options.option("--scale", "S", "the UI scale");
    options.flag("--report", "lists the redrawn sectors");
    options.repeated("--state", "PATH=NAMES", "the states of a view");
    options.repeated("--make", "TEMPLATE NAME", "makes an object");
    options.argument("DESC");
    options.argument("VIEW");
    options.optionalArgument("OUT.png");
    return options;
}

// Words as a command line: the parser keeps pointers into them, so they live as long as the test reads it.
struct CommandLine {
    // argv holds pointers into the strings of words. A copied CommandLine would still point at the
    // original's strings, so each line is built in place and parsed where it was built.
    explicit CommandLine(std::vector<std::string> given) : words(std::move(given)) {
        for (std::string &word : words)
            argv.push_back(word.data());
    }
    std::vector<std::string> words;
    std::vector<char *> argv;
};

// Runs the parser over the words; true when they read, the problem left in problem.
bool parseWords(COptionParser &options, CommandLine &line, std::string &problem) {
    // argv has no program-name entry; the parser reads the first word as the first argument, which
    // is why "d" fills DESC in the cases below.
    return options.parse(static_cast<int>(line.argv.size()), line.argv.data(), problem);
}

struct ProblemCase {
    std::vector<std::string> words;
    const char *problem;
};

TEST(COptionParser, NamesTheProblemOfACommandLineThatDoesNotRead) {
    // Worked cases: "--make t" supplies one of the two values "--make" needs, and "--make=t" is
    // rejected because "=" cannot carry two values. An empty line reports DESC, the first
    // positional missing. "--scale 2 d" fills DESC but leaves VIEW missing, and four positionals
    // are one more than the three declared.
    const ProblemCase cases[] = {
        {{"d", "v", "--frobnicate"}, "unknown option '--frobnicate'"},
        {{"d", "v", "--frobnicate=1"}, "unknown option '--frobnicate'"},
        {{"d", "v", "-x"}, "unknown option '-x'"},
        {{"d", "v", "--scale"}, "--scale needs a value (S)"},
        {{"d", "v", "--make", "t"}, "--make needs its values (TEMPLATE NAME)"},
        {{"d", "v", "--make=t"}, "--make 't': the option needs TEMPLATE NAME as separate arguments"},
        {{"d", "v", "--report=yes"}, "--report 'yes': the option takes no value"},
        {{}, "missing DESC"},
        {{"--scale", "2", "d"}, "missing VIEW"},
        {{"d", "v", "o.png", "extra"}, "unexpected argument 'extra'"},
    };
    for (const ProblemCase &c : cases) {
        // Each case gets a new parser, so values from an earlier case cannot carry over.
        COptionParser options = renderLike();
        std::string problem;
        CommandLine line(c.words);
        EXPECT_FALSE(parseWords(options, line, problem)) << c.problem;
        EXPECT_EQ(problem, c.problem);
        // Every failing case also sets the usage exit code, which is how a caller tells a failure
        // apart from a request for help.
        EXPECT_EQ(options.exitCode(), ember::kExitUsage) << c.problem;
    }
}

TEST(COptionParser, ReadsFlagsValuesRepeatedOptionsAndPositionalsInAnyOrder) {
    COptionParser options = renderLike();
    std::string problem;
    // Traced: "-1.5" is taken as the value of "--scale", and "--make" takes both "t" and "n".
    // "--scale=2" comes later and wins. The positionals come out as "d.desc", "v" and "--out.png",
    // the last one because it follows "--".
    CommandLine line({"--state", "a=hover", "d.desc", "--scale", "-1.5", "--make", "t", "n", "v", "--report",
                      "--state=b=shown", "--scale=2", "--", "--out.png"});
    ASSERT_TRUE(parseWords(options, line, problem)) << problem;
    EXPECT_TRUE(options.has("--report"));
    EXPECT_TRUE(options.has("--scale"));
    EXPECT_FALSE(options.has("--frobnicate"));
    // The last value of an option counts; a valued option takes the next word even when it starts with "-".
    EXPECT_STREQ(options.value("--scale"), "2");
    EXPECT_STREQ(options.value("--nothing", "fallback"), "fallback");
    EXPECT_EQ(options.value("--report"), nullptr);
    const tarn::CArray<const char *> states = options.values("--state");
    ASSERT_EQ(states.count(), 2);
    EXPECT_STREQ(states[0], "a=hover");
    EXPECT_STREQ(states[1], "b=shown");
    const tarn::CArray<const char *> made = options.values("--make");
    ASSERT_EQ(made.count(), 2);
    EXPECT_STREQ(made[0], "t");
    EXPECT_STREQ(made[1], "n");
    // After "--" a word is positional whatever it looks like.
    ASSERT_EQ(options.positionalCount(), 3);
    EXPECT_STREQ(options.positional(0), "d.desc");
    EXPECT_STREQ(options.positional(1), "v");
    EXPECT_STREQ(options.positional(2), "--out.png");
    EXPECT_EQ(options.positional(3), nullptr);
    // The options as given, in order.
    const char *const names[] = {"--state", "--scale", "--make", "--report", "--state", "--scale"};
    ASSERT_EQ(options.givenCount(), 6);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_STREQ(options.givenName(i), names[i]);
    // Index 2 in the given list is "--make", whose given value is its first word. Index 3 is the
    // flag, which has no value.
    EXPECT_STREQ(options.givenValue(2), "t");
    EXPECT_EQ(options.givenValue(3), nullptr);
}

TEST(COptionParser, ANegativeNumberIsAPositionalArgument) {
    COptionParser options("tool");
    options.restArguments("NUMBER", 1);
    std::string problem;
    CommandLine numbers({"-5", "-.5", "3"}), none({});
    // "-5" and "-.5" read as positionals rather than options, so the parse succeeds with three
    // NUMBER values.
    ASSERT_TRUE(parseWords(options, numbers, problem)) << problem;
    EXPECT_EQ(options.positionalCount(), 3);
    EXPECT_FALSE(parseWords(options, none, problem));
    EXPECT_EQ(problem, "missing NUMBER");
}

TEST(COptionParser, ARequiredOptionMustBeGiven) {
    COptionParser options("tool pack");
    options.requiredOption("--id", "XXXX");
    options.argument("IN");
    std::string problem;
    CommandLine without({"in"}), with({"--id", "abcd", "in"});
    EXPECT_FALSE(parseWords(options, without, problem));
    // The message gives both the option's name and its value's name, as the option was declared.
    EXPECT_EQ(problem, "missing --id XXXX");
    EXPECT_TRUE(parseWords(options, with, problem)) << problem;
    EXPECT_STREQ(options.value("--id"), "abcd");
}

TEST(COptionParser, OptionsCanEndAtTheFirstPositional) {
    // As the tool's own command line: what follows the command's name is the command's.
    COptionParser options("tool");
    options.flag("--verbose");
    options.argument("COMMAND");
    options.restArguments("ARGUMENTS", 0);
    // After "ui", every word is positional, including the second "--verbose". The positionals are
    // therefore "ui", "--scale", "2" and "--verbose", while the first "--verbose" still sets the
    // flag.
    options.endOptionsAtPositional();
    std::string problem;
    CommandLine line({"--verbose", "ui", "--scale", "2", "--verbose"});
    ASSERT_TRUE(parseWords(options, line, problem)) << problem;
    EXPECT_TRUE(options.has("--verbose"));
    ASSERT_EQ(options.positionalCount(), 4);
    EXPECT_STREQ(options.positional(1), "--scale");
    EXPECT_STREQ(options.positional(3), "--verbose");
}

TEST(COptionParser, HelpAsksForTheUsageAndEndsWithSuccess) {
    for (const char *help : {"--help", "-h"}) {
        COptionParser options = renderLike();
        std::string problem = "before";
        CommandLine line({"d", help});
        // Help stops parsing with false, like a failure. The empty problem and exit code 0 are
        // what mark it as a success.
        EXPECT_FALSE(parseWords(options, line, problem));
        EXPECT_EQ(problem, "");
        EXPECT_EQ(options.exitCode(), 0);
    }
}

TEST(COptionParser, TheUsageIsMadeFromTheDeclarations) {
    COptionParser options = renderLike();
    options.note("A note.");
    options.note("  an indented one");
    // Repeated options get "..." and the optional positional is bracketed. The help column is set
    // by the widest term, "--make TEMPLATE NAME" (20 characters): 2 + 20 + 2 puts the help at
    // column 24. Positionals have no table rows, and notes are printed as given.
    EXPECT_EQ(options.usage(), "usage: tool draw [--scale S] [--report] [--state PATH=NAMES]... "
                               "[--make TEMPLATE NAME]... DESC VIEW [OUT.png]\n"
                               "  --scale S             the UI scale\n"
                               "  --report              lists the redrawn sectors\n"
                               "  --state PATH=NAMES    the states of a view\n"
                               "  --make TEMPLATE NAME  makes an object\n"
                               "A note.\n"
                               "  an indented one\n");
}

TEST(COptionParser, TheUsageWrapsLongLinesAndLongTerms) {
    COptionParser options("tool wrap");
    for (const char *name : {"--alpha", "--bravo", "--charlie", "--delta", "--echo", "--foxtrot", "--golf"})
        options.option(name, "SOME-LONG-VALUE");
    options.option("--a-very-long-option-name", "AND-ITS-VALUE", "help on the next line");
    options.flag("--x", "one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen "
                        "sixteen seventeen eighteen nineteen twenty");
    const std::string usage = options.usage();
    size_t start = 0;
    int lines = 0;
    // Each segment runs from start up to the next newline, so a line's length excludes its
    // newline. Any text after the last newline is not counted, which the back() check guards
    // against.
    for (size_t end = usage.find('\n'); end != std::string::npos; start = end + 1, end = usage.find('\n', start)) {
        EXPECT_LE(end - start, 116u) << usage.substr(start, end - start);
        ++lines;
    }
    // The synopsis continues under the first option; the long term stands alone above its help.
    EXPECT_NE(usage.find("\n                 [--delta"), std::string::npos) << usage;
    // The help column is set by the short terms ("--x"): 2 + 3 + 2.
    EXPECT_NE(usage.find("  --a-very-long-option-name AND-ITS-VALUE\n       help on the next line\n"),
              std::string::npos)
        << usage;
    const size_t x = usage.find("  --x  one two");
    ASSERT_NE(x, std::string::npos) << usage;
    // The 17 characters from the end of the "--x" line are the newline, the 7-column indent and
    // "eighteen ", so the wrap happens after "seventeen".
    EXPECT_EQ(usage.substr(usage.find('\n', x), 17), "\n       eighteen ") << usage;
    EXPECT_EQ(usage.back(), '\n');
    EXPECT_EQ(lines, 7) << usage;
}

} // namespace
