// The manual page says what --help says: every option and every step of --help is on the
// page, it has the sections a manual page needs, and its examples on the virtual Writer run
// from an empty folder.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

const std::string kPage = std::string(TAV_SOURCE_DIR) + "/packaging/man/tavwriter-cli.1";

// The page's text without font changes, with "\-" and "\e" as the characters they stand for.
std::string PlainPage() {
    std::string text = test::ReadFile(kPage);
    text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    text = std::regex_replace(text, std::regex(R"(\\e)"), "\\");
    return text;
}

// The text of section NAME (from ".SH NAME" to the next ".SH"); empty when it is missing.
std::string Section(const std::string& page, const std::string& name) {
    const std::string head = "\n.SH " + name + "\n";
    const auto start = page.find(head);
    if (start == std::string::npos) return {};
    const auto end = page.find("\n.SH ", start + head.size());
    return page.substr(start + head.size(), end - start - head.size());
}

// The lines of --help between two headings.
std::vector<std::string> HelpLines(const std::string& help, const std::string& from,
                                   const std::string& to) {
    const auto start = help.find(from);
    const auto end = help.find(to, start);
    std::vector<std::string> lines;
    std::istringstream in(help.substr(start + from.size(), end - start - from.size()));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct HelpNames {
    std::set<std::string> options, steps;
};

HelpNames NamesOfHelp() {
    const test::CliRun help = test::RunTool({"--help"});
    EXPECT_EQ(help.status, 0);
    HelpNames names;
    const std::regex option(R"((^|[ ,])(--?[A-Za-z][-A-Za-z]*|--)(?=[ ,=]|$))");
    for (const std::string& line : HelpLines(help.out, "\nOptions:\n", "\nSteps:\n")) {
        if (line.rfind("  -", 0) != 0) continue;
        // The option column ends where two blanks begin the description.
        const std::string head = line.substr(2, line.find("  ", 2) - 2);
        for (std::sregex_iterator it(head.begin(), head.end(), option), end; it != end; ++it)
            names.options.insert((*it)[2]);
    }
    for (const std::string& line : HelpLines(help.out, "\nSteps:\n", "\n\n")) {
        if (line.size() < 3 || line[0] != ' ' || line[1] != ' ' || line[2] == ' ') continue;
        names.steps.insert(line.substr(2, line.find_first_of(" =,", 2) - 2));
    }
    return names;
}

// Whether word stands in text with no letter or dash on either side.
bool HasWord(const std::string& text, const std::string& word) {
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const auto part = [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
        };
        const bool before = at > 0 && part(text[at - 1]);
        const bool after = at + word.size() < text.size() && part(text[at + word.size()]);
        if (!before && !after) return true;
    }
    return false;
}

// Guards against the page falling behind --help: an option or a step that --help lists and
// the page leaves out.
TEST(CliManualPage, NamesEveryOptionAndStepOfHelp) {
    const HelpNames help = NamesOfHelp();
    // The reading of --help itself: a few that must be among what it found.
    for (const char* known : {"--workdir", "--writer-key", "--lock-dir", "-h", "--version", "--",
                              "--sim-open-fail", "--quiet"})
        EXPECT_TRUE(help.options.count(known)) << known;
    for (const char* known : {"type", "chips", "auto", "service", "txinfo", "verify"})
        EXPECT_TRUE(help.steps.count(known)) << known;

    const std::string page = PlainPage();
    const std::string options = Section(page, "OPTIONS");
    const std::string steps = Section(page, "STEPS");
    for (const std::string& option : help.options) {
        if (option == "--")
            EXPECT_NE(options.find("\n.B --\n"), std::string::npos) << "--";
        else
            EXPECT_TRUE(HasWord(options, option)) << option;
    }
    for (const std::string& step : help.steps) EXPECT_TRUE(HasWord(steps, step)) << step;
}

TEST(CliManualPage, HasTheSectionsAndFilesAManualPageNeeds) {
    const std::string page = PlainPage();
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "STEPS", "OUTPUT",
                                "EXIT STATUS", "FILES", "EXAMPLES", "SEE ALSO"})
        EXPECT_FALSE(Section(page, section).empty()) << section;
    const std::string files = Section(page, "FILES");
    for (const char* file : {"working folder", "tavwriter.ini", "writer.cfg", "Log/", "User/",
                             "tavwriter.lock", ".lock"})
        EXPECT_NE(files.find(file), std::string::npos) << file;
    const std::string status = Section(page, "EXIT STATUS");
    for (const char* code : {"\n.B 0\n", "\n.B 1\n", "\n.B 2\n", "\n.B 3\n"})
        EXPECT_NE(status.find(code), std::string::npos) << code;
}

// Guards against an example that fails when a new user types it in an empty folder.
TEST(CliManualPage, ExamplesOnTheVirtualWriterRunFromAnEmptyFolder) {
    const std::string examples = Section(PlainPage(), "EXAMPLES");
    std::vector<std::string> commands;
    std::istringstream in(examples);
    std::string command;
    for (std::string line; std::getline(in, line);) {
        if (command.empty() && line.rfind("tavwriter-cli", 0) != 0) continue;
        const bool goesOn = !line.empty() && line.back() == '\\';
        command += goesOn ? line.substr(0, line.size() - 1) : line;
        if (!goesOn) {
            commands.push_back(command);
            command.clear();
        }
    }
    int run = 0;
    for (const std::string& text : commands) {
        std::istringstream words(text);
        std::vector<std::string> args;
        for (std::string word; words >> word;) {
            const std::string shipped = "/usr/share/tavwriter/examples/";
            if (word.find(shipped) != std::string::npos)
                word.replace(word.find(shipped), shipped.size(),
                             std::string(TAV_SOURCE_DIR) + "/examples/");
            args.push_back(word);
        }
        args.erase(args.begin());
        // Examples that need a real Writer are only read.
        const bool sim = text.find("--writer sim") != std::string::npos;
        if (!sim && args != std::vector<std::string>{"chips"}) continue;
        SCOPED_TRACE(text);
        test::TempDir empty;
        args.insert(args.begin(), {"--workdir", empty.Path().string()});
        const test::CliRun result = test::RunTool(args);
        EXPECT_EQ(result.status, 0) << result.err;
        ++run;
    }
    EXPECT_GE(run, 2);
}

}  // namespace
}  // namespace tav
