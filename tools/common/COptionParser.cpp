/*
 * Declares a command's options and positional arguments, parses an argument vector against them,
 * and prints usage text. Declarations are appended in order, and that order drives both matching
 * and the synopsis. parse must run before has, value, values, givenValue or positional, because it
 * resets and refills the uses, givenValues and positionals lists. Each use records its
 * declaration's index and where its values start in givenValues, so lookups walk the uses instead
 * of argv. Usage text is the synopsis, then the table of helped declarations, the notes and the
 * list items.
 */
#include "COptionParser.h"
#include "ToolText.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace ember {

namespace {

// The usage's first line wraps before this column; its continuation lines start under the first option.
constexpr size_t kUsageColumns = 116;
// Terms ("--state PATH=NAMES") longer than this do not set the width of the column they stand in.
constexpr size_t kTermColumns = 24;

// Values an option takes: one per blank-separated word of its value name.
int32_t valueCount(const char *valueName) {
    // Example: "W H" gives 2 and "PATH=NAMES" gives 1; parse consumes that many following
    // arguments.
    int32_t count = 1;
    for (const char *c = valueName; *c != '\0'; ++c)
        if (*c == ' ')
            ++count;
    return count;
}

// An option, not a positional argument: "-" and more, except a negative number.
bool looksLikeOption(const char *argument) {
    // Example: "-", "-5" and "-.5" are positionals; "-x" and "--out" are options.
    if (argument[0] != '-' || argument[1] == '\0')
        return false;
    return !((argument[1] >= '0' && argument[1] <= '9') || argument[1] == '.');
}

// Appends text to out in lines of at most kUsageColumns, broken at blanks (a line end in text reads as one),
// the first line after line (its start), the others indented as far.
void appendWrapped(std::string &out, std::string line, const char *text) {
    const size_t indent = line.size();
    bool first = true;
    // The first word of each line is placed whatever its length, so a word wider than the space
    // left stands alone and runs past the limit. No blank is added after the starting text, which
    // is why callers pad it to the help column themselves.
    for (const char *c = text; *c != '\0';) {
        while (*c == ' ' || *c == '\n')
            ++c;
        const char *end = c;
        while (*end != '\0' && *end != ' ' && *end != '\n')
            ++end;
        if (end == c)
            break;
        const size_t length = static_cast<size_t>(end - c);
        if (!first && line.size() + 1 + length > kUsageColumns) {
            out += line + "\n";
            line.assign(indent, ' ');
            first = true;
        }
        if (!first)
            line += ' ';
        line.append(c, length);
        first = false;
        c = end;
    }
    out += line + "\n";
}

// The terms in a column of their own, as wide as the widest short one, each help after it; a longer term puts
// its help on the next line.
void appendTerms(std::string &out, const std::vector<std::pair<std::string, const char *>> &terms) {
    size_t width = 0;
    for (const auto &[term, help] : terms)
        if (term.size() <= kTermColumns)
            width = term.size() > width ? term.size() : width;
    // Example: terms of 10 and 18 characters give width 18 and help at column 22. A 30-character
    // term is left out of the width, gets a line of its own, and its help goes on the next line,
    // padded to column 22.
    const size_t helpColumn = 2 + width + 2;
    for (const auto &[term, help] : terms) {
        std::string line = "  " + term;
        if (line.size() + 2 > helpColumn) {
            out += line + "\n";
            line.clear();
        }
        // line is never longer than helpColumn here, so resize only pads with blanks.
        line.resize(helpColumn, ' ');
        appendWrapped(out, line, help);
    }
}

} // namespace

void COptionParser::declare(const char *name, const char *valueName, const char *help, Kind kind, bool required,
                            int32_t count) {
    declarations.append(Declaration{name, valueName, help, kind, required, count});
}

void COptionParser::flag(const char *name, const char *help) { declare(name, nullptr, help, Kind::Flag, false, 0); }

void COptionParser::option(const char *name, const char *valueName, const char *help) {
    declare(name, valueName, help, Kind::Option, false, valueCount(valueName));
}

void COptionParser::requiredOption(const char *name, const char *valueName, const char *help) {
    declare(name, valueName, help, Kind::Option, true, valueCount(valueName));
}

void COptionParser::repeated(const char *name, const char *valueName, const char *help) {
    declare(name, valueName, help, Kind::Repeated, false, valueCount(valueName));
}

void COptionParser::argument(const char *name, const char *help) {
    declare(name, nullptr, help, Kind::Positional, true, 1);
}

void COptionParser::optionalArgument(const char *name, const char *help) {
    declare(name, nullptr, help, Kind::OptionalPositional, false, 1);
}

void COptionParser::restArguments(const char *name, int32_t least, const char *help) {
    // least > 0 makes the rest required, and least becomes the count that parse's positional check
    // adds up.
    declare(name, nullptr, help, Kind::Rest, least > 0, least);
}

void COptionParser::note(const char *text) { notes.append(text); }

void COptionParser::listItem(const char *term, const char *help) { items.append(ListItem{term, help}); }

int32_t COptionParser::findOption(const char *name, size_t length) const {
    for (int32_t i = 0; i < declarations.count(); ++i) {
        const Declaration &d = declarations[i];
        const bool isOption = d.kind == Kind::Flag || d.kind == Kind::Option || d.kind == Kind::Repeated;
        // Lengths must match exactly, so --out never matches a declared --output. Positional
        // declarations are never found, so has and value give nothing for their names.
        if (isOption && std::strlen(d.name) == length && std::strncmp(d.name, name, length) == 0)
            return i;
    }
    return -1;
}

int32_t COptionParser::findDeclaration(const char *name) const { return findOption(name, std::strlen(name)); }

bool COptionParser::parse(int argc, char *const *argv) {
    std::string problem;
    if (parse(argc, argv, problem))
        return true;
    // Both outcomes return false so the caller stops. A help request prints the usage to stdout; a
    // problem goes to stderr together with the usage.
    if (helpAsked)
        std::fputs(usage().c_str(), stdout);
    else
        usageError(problem);
    return false;
}

bool COptionParser::parse(int argc, char *const *argv, std::string &problem) {
    uses.clear();
    givenValues.clear();
    positionals.clear();
    helpAsked = false;
    problem.clear();
    bool optionsEnded = false;
    // Every entry from index 0 is read, so argv must hold only the arguments. Only the first "--"
    // ends options; any later one is a positional.
    for (int i = 0; i < argc; ++i) {
        const char *argument = argv[i];
        if (!optionsEnded && std::strcmp(argument, "--") == 0) {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || !looksLikeOption(argument)) {
            positionals.append(argument);
            // With optionsEndAtPositional set, the first positional turns every later argument
            // into a positional too.
            optionsEnded = optionsEnded || optionsEndAtPositional;
            continue;
        }
        // Only a double-dash argument is split at '='; a single-dash one is looked up whole,
        // "-x=1" included.
        const char *equals = argument[1] == '-' ? std::strchr(argument, '=') : nullptr;
        const size_t nameLength = equals != nullptr ? static_cast<size_t>(equals - argument) : std::strlen(argument);
        const int32_t found = findOption(argument, nameLength);
        if (found < 0) {
            // --help and -h act only when no declaration uses them, since a declared name is found
            // first.
            if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
                helpAsked = true;
                return false;
            }
            problem = "unknown option '" + std::string(argument, nameLength) + "'";
            return false;
        }
        const Declaration &d = declarations[found];
        // firstValue is where this use's values will start in givenValues; value, values and
        // givenValue rely on it.
        uses.append(Use{found, givenValues.count()});
        if (d.kind == Kind::Flag) {
            if (equals != nullptr) {
                problem = refusal(d.name, equals + 1, "the option takes no value");
                return false;
            }
            continue;
        }
        // An attached value suits only single-value options. Example: with --size declared as "W
        // H", "--size 3 4" stores 3 and 4, while "--size=3" is refused.
        if (equals != nullptr) {
            if (d.count != 1) {
                problem = refusal(d.name, equals + 1,
                                  std::string("the option needs ") + d.valueName + " as separate arguments");
                return false;
            }
            givenValues.append(equals + 1);
            continue;
        }
        if (argc - 1 - i < d.count) {
            problem =
                std::string(d.name) + (d.count == 1 ? " needs a value (" : " needs its values (") + d.valueName + ")";
            return false;
        }
        // The following arguments are taken as they stand, even ones that look like options.
        for (int32_t v = 0; v < d.count; ++v)
            givenValues.append(argv[++i]);
    }
    int32_t required = 0;
    bool open = false;
    for (const Declaration &d : declarations) {
        if (d.kind == Kind::Option && d.required && !has(d.name)) {
            problem = "missing " + std::string(d.name) + " " + d.valueName;
            return false;
        }
        // required adds up in declaration order, so the message names the first declaration left
        // short. Example: argument in, then restArguments files with least 2, and two positionals
        // given: 1 is met, 3 is not, giving "missing files". Optional positionals add nothing
        // here.
        if (d.kind == Kind::Positional || d.kind == Kind::Rest) {
            required += d.count;
            if (positionals.count() < required) {
                problem = "missing " + std::string(d.name);
                return false;
            }
        }
        if (d.kind == Kind::Rest)
            open = true;
    }
    int32_t most = 0;
    for (const Declaration &d : declarations)
        if (d.kind == Kind::Positional || d.kind == Kind::OptionalPositional)
            ++most;
    // Without a rest declaration, the limit is the number of positional and optional positional
    // declarations, and the message names the first surplus argument.
    if (!open && positionals.count() > most) {
        problem = "unexpected argument '" + std::string(positionals[most]) + "'";
        return false;
    }
    return true;
}

bool COptionParser::has(const char *name) const {
    const int32_t found = findDeclaration(name);
    for (const Use &use : uses)
        if (use.declaration == found)
            return true;
    return false;
}

const char *COptionParser::value(const char *name, const char *fallback) const {
    const int32_t found = findDeclaration(name);
    // The last use wins. A flag, an undeclared name or an option never given returns fallback.
    for (int32_t i = uses.count() - 1; i >= 0; --i)
        if (uses[i].declaration == found && declarations[found].kind != Kind::Flag)
            return givenValues[uses[i].firstValue];
    return fallback;
}

tarn::CArray<const char *> COptionParser::values(const char *name) const {
    tarn::CArray<const char *> out;
    const int32_t found = findDeclaration(name);
    if (found < 0 || declarations[found].kind == Kind::Flag)
        return out;
    // Uses are read in command-line order, each adding its count of values; a "W H" option given
    // twice yields four entries.
    for (const Use &use : uses)
        if (use.declaration == found)
            for (int32_t v = 0; v < declarations[found].count; ++v)
                out.append(givenValues[use.firstValue + v]);
    return out;
}

const char *COptionParser::givenValue(int32_t index) const {
    // index counts uses in command-line order, flags included; a flag's use gives null.
    const Use &use = uses[index];
    return declarations[use.declaration].kind == Kind::Flag ? nullptr : givenValues[use.firstValue];
}

const char *COptionParser::positional(int32_t index) const {
    return index >= 0 && index < positionals.count() ? positionals[index] : nullptr;
}

std::string COptionParser::term(const Declaration &d) const {
    std::string text = d.name;
    switch (d.kind) {
    case Kind::Flag:
        return "[" + text + "]";
    case Kind::Option:
        text += ' ';
        text += d.valueName;
        return d.required ? text : "[" + text + "]";
    case Kind::Repeated:
        return "[" + text + " " + d.valueName + "]...";
    case Kind::Positional:
        return text;
    case Kind::OptionalPositional:
        return "[" + text + "]";
    case Kind::Rest:
        return d.count > 0 ? text + "..." : "[" + text + "]...";
    }
    return text;
}

std::string COptionParser::synopsis() const {
    std::string out = "usage: ";
    out += commandName;
    const size_t indent = out.size() + 1;
    size_t lineStart = 0;
    for (const Declaration &d : declarations) {
        const std::string word = term(d);
        // The second test means a line breaks only once it holds more than the indent, so the
        // first term on each line is placed however long it is. After a break, indent - 1 blanks
        // plus the separating blank put the next term under the first option.
        if (out.size() - lineStart + 1 + word.size() > kUsageColumns && out.size() - lineStart > indent) {
            out += '\n';
            lineStart = out.size();
            out.append(indent - 1, ' ');
        }
        out += ' ';
        out += word;
    }
    out += '\n';
    return out;
}

std::string COptionParser::usage() const {
    std::string out = synopsis();
    std::vector<std::pair<std::string, const char *>> terms;
    for (const Declaration &d : declarations) {
        // Declarations without help still appear in the synopsis but get no row in this table.
        if (d.help == nullptr)
            continue;
        std::string term = d.name;
        if (d.valueName != nullptr) {
            term += ' ';
            term += d.valueName;
        }
        terms.emplace_back(term, d.help);
    }
    appendTerms(out, terms);
    // A note keeps the blanks it starts with, its further lines too.
    for (const char *text : notes) {
        // Example: a note starting with four blanks is wrapped with every line indented by four.
        const size_t indent = std::strspn(text, " ");
        appendWrapped(out, std::string(indent, ' '), text + indent);
    }
    terms.clear();
    // List items form a second table, whose column width is measured on its own terms only.
    for (const ListItem &item : items)
        terms.emplace_back(item.term, item.help);
    appendTerms(out, terms);
    return out;
}

int COptionParser::usageError(const std::string &problem) const {
    // Prints the problem and the full usage, then returns kExitUsage for the caller to exit with.
    std::fprintf(stderr, "%s: %s\n%s", commandName.c_str(), problem.c_str(), usage().c_str());
    return kExitUsage;
}

std::string COptionParser::refusal(const char *name, const char *value, const std::string &why) {
    // A null value prints as an empty quoted value.
    return std::string(name) + " '" + (value != nullptr ? value : "") + "': " + why;
}

int COptionParser::fail(const std::string &message) const {
    std::fprintf(stderr, "%s: %s\n", commandName.c_str(), message.c_str());
    return kExitFailure;
}

int COptionParser::fail(tarn::CError *error, bool full) const { return fail(errorText(error, full)); }

// For a command made of several operations: prints the problem, then each operation's synopsis in
// the order given.
int COptionParser::operationError(const char *command, const std::string &problem,
                                  std::initializer_list<const COptionParser *> operations) {
    std::string out = std::string(command) + ": " + problem + "\n";
    for (const COptionParser *operation : operations)
        out += operation->synopsis();
    std::fputs(out.c_str(), stderr);
    return kExitUsage;
}

} // namespace ember
