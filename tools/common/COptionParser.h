#pragma once
// The command line of a tool or of one ember command: its options and positional arguments declared once, read
// in one pass, and one usage text made from the declarations. Every tool answers the same way: "--help" (or
// "-h") prints the usage on standard output and ends with 0; an unknown option, a missing value, a missing or
// an extra argument prints "<command>: <problem>" and the usage on standard error and ends with 2.
//
//     COptionParser options("ember ui list");
//     options.option("--list-id", "ID", "the list's id (else the one the list names)");
//     options.argument("LIST");
//     if (!options.parse(argc - 2, argv + 2))
//         return options.exitCode();
//
// Options start with "--" and may come anywhere among the positional arguments; a valued option takes the
// next argument whatever it looks like ("--min -12") or its value after "=" ("--min=-12"). An argument after
// "--", and one starting with "-" and a digit, is positional. The values are the caller's argv strings. The help
// texts are wrapped at word boundaries to the usage's width.
#include "Core/CArray.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace tarn {
class CError;
}

namespace ember {

// The exit codes of the tools: the operation failed; the command line does not read.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

class COptionParser {
public:
    // command: the words a user types to run it ("descc", "ember ui render"); it starts every message.
    explicit COptionParser(std::string command) : commandName(std::move(command)) {}

    // The declarations, listed by the usage in this order. A name is "--word"; valueName names the value in the
    // usage ("S", "PATH=NAMES"), its blank-separated words the values of an option that takes several
    // ("TEMPLATE NAME"). help is wrapped at blanks (a line end in it reads as one). The texts are kept, not
    // copied: they live as long as the parser (literals).
    // An option without a value.
    void flag(const char *name, const char *help = nullptr);
    // An option with a value; given more than once, the last counts.
    void option(const char *name, const char *valueName, const char *help = nullptr);
    // An option with a value that the command cannot do without.
    void requiredOption(const char *name, const char *valueName, const char *help = nullptr);
    // An option that may be given any number of times; every value is kept, in order.
    void repeated(const char *name, const char *valueName, const char *help = nullptr);
    // The positional arguments, in order: the required ones first, then the optional ones or one rest.
    void argument(const char *name, const char *help = nullptr);
    void optionalArgument(const char *name, const char *help = nullptr);
    // Any number of arguments, least of them at least.
    void restArguments(const char *name, int32_t least, const char *help = nullptr);
    // A paragraph after the list of options, wrapped as the help is and indented as far as it starts.
    void note(const char *text);
    // A term of a list after the notes (the verbs of a script the command reads), shown as the options are: the
    // terms in a column, each help beside its term.
    void listItem(const char *term, const char *help);
    // Options only before the first positional argument, which starts the arguments of another command
    // ("ember --verbose ui render --scale 2 ...").
    void endOptionsAtPositional() { optionsEndAtPositional = true; }

    // Reads the arguments that follow the command's own words. False when the command is not to run: for a
    // usage error (printed, exitCode() 2) or for "--help" (usage printed on standard output, exitCode() 0).
    bool parse(int argc, char *const *argv);
    // The same for arguments given as a list, with the messages kept rather than printed (for tests): the
    // problem ("" after "--help") is left in problem.
    bool parse(int argc, char *const *argv, std::string &problem);
    int exitCode() const { return helpAsked ? 0 : kExitUsage; }

    // True when the flag or option was given (at least once).
    bool has(const char *name) const;
    // The value of an option (the last one given), or fallback.
    const char *value(const char *name, const char *fallback = nullptr) const;
    // Every value of a repeated option, or of an option of several values, in the order given.
    tarn::CArray<const char *> values(const char *name) const;
    // The options as they were given, in order: each one's name and (first) value, null for a flag.
    int32_t givenCount() const { return uses.count(); }
    const char *givenName(int32_t index) const { return declarations[uses[index].declaration].name; }
    const char *givenValue(int32_t index) const;
    int32_t positionalCount() const { return positionals.count(); }
    // The positional argument at index, or null past the last.
    const char *positional(int32_t index) const;

    const char *command() const { return commandName.c_str(); }
    // "usage: <command> [--option VALUE]... ARGUMENTS", then a line per declaration with help, then the notes and
    // the list items.
    std::string usage() const;
    // The first line (or lines, when it is wrapped) of the usage.
    std::string synopsis() const;

    // Prints "<command>: <problem>" and the usage on standard error; kExitUsage.
    int usageError(const std::string &problem) const;
    // The problem of a value the command refuses, naming the option and the value as given:
    // "--scale '0': the UI scale is a positive number".
    static std::string refusal(const char *name, const char *value, const std::string &why);
    // usageError of the refusal.
    int refuse(const char *name, const char *value, const std::string &why) const {
        return usageError(refusal(name, value, why));
    }
    // Prints "<command>: <message>" on standard error; kExitFailure.
    int fail(const std::string &message) const;
    // Prints "<command>: " and the error's messages (consumed; all of them, or with full false the first) on
    // standard error; kExitFailure.
    int fail(tarn::CError *error, bool full = true) const;

    // A command of several operations ("ember block pack|unpack"), none of which was named: prints
    // "<command>: <problem>" and the synopsis of each operation's parser on standard error; kExitUsage.
    static int operationError(const char *command, const std::string &problem,
                              std::initializer_list<const COptionParser *> operations);

private:
    enum class Kind : uint8_t { Flag, Option, Repeated, Positional, OptionalPositional, Rest };
    struct Declaration {
        const char *name;
        const char *valueName;
        const char *help;
        Kind kind;
        bool required;
        // Values per use (options), or the least count (a rest).
        int32_t count;
    };
    struct ListItem {
        const char *term;
        const char *help;
    };
    // A use of an option: its declaration and the index of its first value in givenValues.
    struct Use {
        int32_t declaration;
        int32_t firstValue;
    };

    void declare(const char *name, const char *valueName, const char *help, Kind kind, bool required, int32_t count);
    int32_t findOption(const char *name, size_t length) const;
    int32_t findDeclaration(const char *name) const;
    std::string term(const Declaration &declaration) const;

    std::string commandName;
    tarn::CArray<Declaration, 0> declarations;
    tarn::CArray<const char *, 0> notes;
    tarn::CArray<ListItem, 0> items;
    tarn::CArray<Use, 0> uses;
    tarn::CArray<const char *, 0> givenValues;
    tarn::CArray<const char *, 0> positionals;
    bool helpAsked = false;
    bool optionsEndAtPositional = false;
};

} // namespace ember
