// SPDX-License-Identifier: GPL-3.0-or-later
// A command's options through getopt_long: --name=VALUE and --name VALUE, "--" to end the options,
// options anywhere among the other arguments, and --help for every command.
#include <getopt.h>

#include <cstring>

#include "cli.h"

namespace cli {

// Turns the arguments behind a command's name into a ParsedArgs: given keeps each option with its
// value in command-line order, repeats included, and positional keeps the other arguments.
// parseArgs builds its getopt_long table from the command's own entries plus kHelp, the same list
// that printCommandHelp prints. It returns kExitOk for a help request too, so helpShown is what
// tells a caller that the answer has already been given. The lookups by name scan given, and
// workbookPath builds on them to check --xlsx.
bool ParsedArgs::has(const char *name) const
{
    return count(name) > 0;
}

int ParsedArgs::count(const char *name) const
{
    int n = 0;
    for (const auto &g : given) {
        n += g.first == name ? 1 : 0;
    }
    return n;
}

// The last occurrence wins: --x=a --x=b gives b. An option that is absent and one given an empty
// value both yield an empty string; has() tells the two apart.
std::string ParsedArgs::value(const char *name) const
{
    std::string last;
    for (const auto &g : given) {
        if (g.first == name) {
            last = g.second;
        }
    }
    return last;
}

namespace {

// The null value marks an option that takes no argument. It must stay the last entry of the
// combined list, because parseArgs recognises help by that position.
const OptionEntry kHelp = {"help", nullptr, "show this help and exit (also -h)"};

} // namespace

void printCommandHelp(const Command &command, const std::vector<OptionEntry> &options)
{
    std::fprintf(out(), "usage: tarnwell-cli [GLOBAL OPTIONS] %s%s%s\n\n%s\n", command.name,
                 command.usage[0] != '\0' ? " " : "", command.usage, command.summary);
    std::vector<OptionEntry> all = options;
    all.push_back(kHelp);
    std::fprintf(out(), "\noptions:\n");
    for (const OptionEntry &o : all) {
        const std::string call = std::string("--") + o.name + (o.value != nullptr ? std::string("=") + o.value : "");
        std::fprintf(out(), "  %-18s  %s\n", call.c_str(), o.help);
    }
    std::fprintf(out(), "\nGLOBAL OPTIONS (--json, --verbose, --lab FILE) may also follow the command;\n"
                        "tarnwell-cli --help lists them and the exit status.\n");
}

int parseArgs(const char *command, const Args &args, const std::vector<OptionEntry> &options, ParsedArgs &parsed)
{
    parsed = ParsedArgs{};
    std::vector<OptionEntry> all = options;
    all.push_back(kHelp);
    std::vector<struct option> table;
    // Each long option returns 256 plus its index, above any character code, so it cannot be
    // mistaken for 'h', '?' or ':'. The third entry returns 258, and 258 - 256 leads back to
    // all[2].
    for (std::size_t i = 0; i < all.size(); ++i) {
        table.push_back({all[i].name, all[i].value != nullptr ? required_argument : no_argument, nullptr,
                         static_cast<int>(256 + i)});
    }
    table.push_back({nullptr, 0, nullptr, 0});

    // getopt_long permutes its argv: a copy of the arguments behind the command's name.
    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    storage.emplace_back(std::string("tarnwell-cli ") + command);
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &s : storage) {
        // getopt_long wants writable char pointers. They point into storage, which must therefore
        // be complete before this loop and must not grow afterwards.
        argv.push_back(&s[0]);
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());

    // optind 0 starts a fresh scan (glibc and mingw-w64); the messages are the command's own.
    optind = 0;
    opterr = 0;
    // A leading ':' makes a missing value ':' rather than '?'.
    int c = 0;
    int index = -1;
    while ((c = getopt_long(argc, argv.data(), ":h", table.data(), &index)) != -1) {
        if (c == '?' || c == ':') {
            // optind has moved past the word getopt_long stopped at.
            const std::string word = optind > 0 && optind <= argc ? argv[static_cast<std::size_t>(optind - 1)] : "";
            if (c == ':') {
                say("%s: %s needs a value", command, word.c_str());
            } else if (optopt != 0) {
                say("%s: unknown option -%c (see tarnwell-cli %s --help)", command, optopt, command);
            } else {
                say("%s: unknown or ambiguous option %s (see tarnwell-cli %s --help)", command, word.c_str(), command);
            }
            return kExitUsage;
        }
        // -h has no index of its own and is mapped to the last entry, so both spellings of help
        // meet in the address comparison below.
        const OptionEntry &entry = all[static_cast<std::size_t>(c == 'h' ? all.size() - 1 : c - 256)];
        // Help ends the scan at once: options after it are not checked, while a bad option before
        // it has already returned kExitUsage.
        if (&entry == &all.back()) {
            if (const Command *cmd = findCommand(command)) {
                printCommandHelp(*cmd, options);
            }
            answerIsText();
            parsed.helpShown = true;
            return kExitOk;
        }
        parsed.given.emplace_back(entry.name, optarg != nullptr ? optarg : "");
    }
    // The scan has moved the plain arguments behind the options without changing their order. For
    // "a --xlsx=f b" optind ends at 2 and positional receives a, then b.
    for (int i = optind; i < argc; ++i) {
        parsed.positional.push_back(argv[static_cast<std::size_t>(i)]);
    }
    return kExitOk;
}

// An empty path together with kExitOk means that no workbook was asked for. path is filled only
// after the last check, so a failing return leaves it empty.
int workbookPath(const char *command, const ParsedArgs &parsed, std::string &path)
{
    path.clear();
    if (!parsed.has("xlsx")) {
        return kExitOk;
    }
    const std::string file = parsed.value("xlsx");
    // value() would silently drop all but the last file name, so a repeated --xlsx is refused
    // instead.
    if (file.empty() || parsed.count("xlsx") > 1) {
        say("%s: --xlsx needs one file name", command);
        return kExitUsage;
    }
    if (file == "-") {
        say("%s: --xlsx -: a workbook is a binary file and is not written to standard output; name a file", command);
        return kExitUsage;
    }
    // Checked after the usage errors, so a wrong call gets the same message in a build without the
    // engines.
    if (!engineAvailable()) {
        return notInThisBuild((std::string(command) + " --xlsx").c_str());
    }
    path = file;
    return kExitOk;
}

} // namespace cli
