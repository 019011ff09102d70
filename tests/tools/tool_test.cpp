// The knobset tool driven as a plugin author drives it: a child process per command,
// its output and exit code checked. The same listings are expected on both targets.
#include "held_file.h"
#include "platform/kernel.h"
#include "tool_runner.h"

#include <gtest/gtest.h>

namespace knobset::tool_test {
namespace {

// The server is registered for the whole program and unregistered at its end.
class RegisteredServer : public testing::Environment {
public:
    void SetUp() override {
        const Outcome registered = run_tool({"register"});
        ASSERT_EQ(registered.exit_code, 0) << registered.err;
        ASSERT_EQ(registered.out.rfind("registered ", 0), 0u) << registered.out;
    }
    void TearDown() override {
        const Outcome unregistered = run_tool({"unregister"});
        EXPECT_EQ(unregistered.exit_code, 0) << unregistered.err;
    }
};

const auto* const registered_server = testing::AddGlobalTestEnvironment(new RegisteredServer);

std::string expected(const std::string& name) {
    return read_file(fixtures_folder() + "/../expected/" + name);
}

struct ShowCase {
    const char* example;
    const char* format;
    const char* listing;
};

class ShowTest : public testing::TestWithParam<ShowCase> {};

TEST_P(ShowTest, PrintsTheExpectedListing) {
    const ShowCase& test = GetParam();
    const std::string listing = expected(test.listing);
    ASSERT_FALSE(listing.empty()) << "no expected listing " << test.listing;
    const Outcome shown =
        run_tool({"show", test.example, "--format", test.format}, examples_folder());
    EXPECT_EQ(shown.exit_code, 0);
    EXPECT_EQ(shown.err, "");
    EXPECT_EQ(shown.out, listing);
}

INSTANTIATE_TEST_SUITE_P(Examples, ShowTest,
                         testing::Values(ShowCase{"reverb.xml", "text", "reverb.txt"},
                                         ShowCase{"reverb.xml", "json", "reverb.json"},
                                         ShowCase{"spellcheck.xml", "text", "spellcheck.txt"},
                                         ShowCase{"spellcheck.xml", "json", "spellcheck.json"},
                                         ShowCase{"exporter.xml", "text", "exporter.txt"},
                                         ShowCase{"exporter.xml", "json", "exporter.json"},
                                         ShowCase{"mistakes.xml", "text", "mistakes.txt"},
                                         ShowCase{"mistakes.xml", "json", "mistakes.json"}),
                         [](const auto& info) {
                             std::string name = info.param.listing;
                             name[name.find('.')] = '_';
                             return name;
                         });

TEST(Show, TextIsTheDefaultFormat) {
    const Outcome shown = run_tool({"show", "reverb.xml"}, examples_folder());
    EXPECT_EQ(shown.exit_code, 0);
    EXPECT_EQ(shown.out, expected("reverb.txt"));
}

struct GetCase {
    const char* name;
    std::vector<std::string> arguments;
    int exit_code;
    const char* out;
    const char* err;
};

class GetTest : public testing::TestWithParam<GetCase> {};

TEST_P(GetTest, AnswersAsTheServerLooksUp) {
    const GetCase& test = GetParam();
    std::vector<std::string> arguments{"get"};
    arguments.insert(arguments.end(), test.arguments.begin(), test.arguments.end());
    // The same answers when a child loads the file and the tool reads it through proxies.
    for (const bool out_of_process : {false, true}) {
        std::vector<std::string> words = arguments;
        if (out_of_process) {
            words.push_back("--out-of-process");
        }
        const Outcome got = run_tool(words, examples_folder());
        EXPECT_EQ(got.exit_code, test.exit_code) << out_of_process;
        EXPECT_EQ(got.out, test.out) << out_of_process;
        EXPECT_EQ(got.err, test.err) << out_of_process;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, GetTest,
    testing::Values(
        GetCase{"Value", {"reverb.xml", "General", "Title"}, 0, "Plate Reverb\n", ""},
        GetCase{"FirstOfRepeatedSections", {"reverb.xml", "Preset", "Name"}, 0, "Small Room\n", ""},
        GetCase{"FirstOfRepeatedKeys", {"spellcheck.xml", "Languages", "ja"}, 0, "日本語\n", ""},
        GetCase{"ValueWithLineBreakAsItIs",
                {"spellcheck.xml", "Messages", "Help"},
                0,
                "Right-click a word\nto see suggestions.\n",
                ""},
        GetCase{"EmptyValue", {"exporter.xml", "Destinations", "Archive"}, 0, "\n", ""},
        GetCase{"WholeSection",
                {"reverb.xml", "Preset"},
                0,
                "Name = Small Room\nDecay = 0.8\nMix = 25\n",
                ""},
        GetCase{"EmptySection", {"spellcheck.xml", "Ignored words"}, 0, "", ""},
        GetCase{"SectionNamesMatchCase",
                {"reverb.xml", "preset"},
                1,
                "",
                "knobset: reverb.xml: no section named \"preset\"\n"},
        GetCase{"KeysMatchCase",
                {"reverb.xml", "Preset", "mix"},
                1,
                "",
                "knobset: reverb.xml: no param keyed \"mix\" in section \"Preset\"\n"},
        GetCase{"MissingSectionBeforeKey",
                {"reverb.xml", "Delay", "Mix"},
                1,
                "",
                "knobset: reverb.xml: no section named \"Delay\"\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Check, ReportsEveryKindOfMistakeOnce) {
    const Outcome checked = run_tool({"check", "mistakes.xml"}, examples_folder());
    EXPECT_EQ(checked.exit_code, 1);
    EXPECT_EQ(checked.err, "");
    EXPECT_EQ(checked.out, expected("mistakes.check"));
}

// A command on a fixture, in the fixtures' folder: exit code, output and error output
// exactly, the same on both targets.
struct FixtureCase {
    const char* name;
    std::vector<std::string> arguments;
    int exit_code;
    const char* out;
    const char* err;
};

void PrintTo(const FixtureCase& test, std::ostream* out) {
    *out << test.name;
}

class FixtureTest : public testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureTest, AnswersExactly) {
    const FixtureCase& test = GetParam();
    const Outcome outcome = run_tool(test.arguments, fixtures_folder());
    EXPECT_EQ(outcome.exit_code, test.exit_code);
    EXPECT_EQ(outcome.out, test.out);
    EXPECT_EQ(outcome.err, test.err);
}

std::string fixture_case_name(const testing::TestParamInfo<FixtureCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Check, FixtureTest,
    testing::Values(
        FixtureCase{"Clean", {"check", "clean.xml"}, 0, "", ""},
        FixtureCase{"TwoConfigs",
                    {"check", "two_configs.xml"},
                    1,
                    "two_configs.xml: warning: /host: 2 plugin:config elements; the server "
                    "refuses to load any of them\n",
                    ""},
        // After the "several" finding, everything inside each of them, in order.
        FixtureCase{"SeveralConfigsEachChecked",
                    {"check", "several_configs.xml"},
                    1,
                    "several_configs.xml: warning: /host: 2 plugin:config elements; the server "
                    "refuses to load any of them\n"
                    "several_configs.xml: warning: "
                    "/host/plugin:config[1]/plugin:section[1]/plugin:param[1]: param without "
                    "key; the loader skips it\n"
                    "several_configs.xml: warning: /host/plugin:config[1]/plugin:section[2]: "
                    "section without name; the loader skips it\n"
                    "several_configs.xml: warning: "
                    "/host/plugin:config[2]/plugin:section[1]/plugin:param[2]: duplicate param "
                    "key \"Title\" in section \"General\" (first at plugin:param[1]); only the "
                    "first is found by key\n"
                    "several_configs.xml: warning: /host/plugin:config[2]/plugin:section[2]: "
                    "duplicate section name \"General\" (first at plugin:section[1]); only the "
                    "first is found by name\n"
                    "several_configs.xml: warning: /host/plugin:config[2]/plugin:sektion[1]: "
                    "element plugin:sektion is not a plugin:section; the loader ignores it\n",
                    ""},
        FixtureCase{"EmptyConfig",
                    {"check", "empty_config.xml"},
                    1,
                    "empty_config.xml: warning: /plugin:config: no section with a name; nothing "
                    "is loaded\n",
                    ""},
        FixtureCase{"OtherNamespaceAsWritten", {"check", "other_namespace.xml"}, 0, "", ""},
        // A URI the selection setting cannot quote is the file's trouble, named with it.
        FixtureCase{"NamespaceWithBothQuotes",
                    {"check", "quotes_namespace.xml"},
                    2,
                    "",
                    "knobset: quotes_namespace.xml: the namespace URI holds both kinds of "
                    "quote: urn:a'b\"c\n"},
        FixtureCase{"OtherNamespaceInsisted",
                    {"check", "other_namespace.xml", "--namespace", "urn:example:plugin"},
                    0,
                    "",
                    ""},
        FixtureCase{"NamesTheNamespaceFound",
                    {"check", "other_namespace.xml", "--namespace", "urn:knobset:plugin"},
                    1,
                    "other_namespace.xml: warning: /plugin:config: no plugin:config element in "
                    "namespace urn:knobset:plugin; nothing is loaded (found plugin:config in "
                    "namespace urn:example:plugin)\n",
                    ""},
        FixtureCase{"NamesTheNamespaceFoundInsideAHostFile",
                    {"check", "vendor_namespace.xml", "--namespace=urn:knobset:plugin"},
                    1,
                    "vendor_namespace.xml: warning: /settings: no plugin:config element in "
                    "namespace urn:knobset:plugin; nothing is loaded (found plugin:config in "
                    "namespace http://vendor.example/schemas/plugin-settings)\n",
                    ""}),
    fixture_case_name);

// The prefix plugin means what the document declares it to mean, unless --namespace
// insists on one namespace; nothing loaded is never an empty listing.
INSTANTIATE_TEST_SUITE_P(
    Namespaces, FixtureTest,
    testing::Values(
        FixtureCase{"ShowOtherNamespace",
                    {"show", "other_namespace.xml"},
                    0,
                    "[General]\nTitle = Meter\n",
                    ""},
        FixtureCase{"ShowVendorNamespaceInsideAHostFile",
                    {"show", "vendor_namespace.xml", "--format", "json"},
                    0,
                    "[\n  {\n    \"name\": \"General\",\n    \"params\": [\n      {\"key\": "
                    "\"Title\", \"value\": \"Meter\"}\n    ]\n  }\n]\n",
                    ""},
        FixtureCase{"ShowInsistedNamespace",
                    {"show", "other_namespace.xml", "--namespace", "urn:example:plugin"},
                    0,
                    "[General]\nTitle = Meter\n",
                    ""},
        FixtureCase{"ShowNothingLoadedInAnotherNamespace",
                    {"show", "other_namespace.xml", "--namespace", "urn:knobset:plugin"},
                    1,
                    "",
                    "knobset: other_namespace.xml: nothing is loaded: no plugin:config element "
                    "in namespace urn:knobset:plugin (found plugin:config in namespace "
                    "urn:example:plugin)\n"},
        FixtureCase{"GetOtherNamespace",
                    {"get", "vendor_namespace.xml", "General", "Title"},
                    0,
                    "Meter\n",
                    ""},
        FixtureCase{"GetNothingLoadedInAnotherNamespace",
                    {"get", "vendor_namespace.xml", "General", "--namespace", "urn:knobset:plugin"},
                    1,
                    "",
                    "knobset: vendor_namespace.xml: nothing is loaded: no plugin:config element "
                    "in namespace urn:knobset:plugin (found plugin:config in namespace "
                    "http://vendor.example/schemas/plugin-settings)\n"},
        FixtureCase{"ShowEmptyConfig",
                    {"show", "empty_config.xml", "--format", "json"},
                    1,
                    "",
                    "knobset: empty_config.xml: nothing is loaded: the plugin:config holds no "
                    "section with a name\n"},
        FixtureCase{"GetEmptyConfig",
                    {"get", "empty_config.xml", "General"},
                    1,
                    "",
                    "knobset: empty_config.xml: nothing is loaded: the plugin:config holds no "
                    "section with a name\n"}),
    fixture_case_name);

// A DTD is refused on every target, whatever the DOM would make of it.
INSTANTIATE_TEST_SUITE_P(
    DocumentTypes, FixtureTest,
    testing::Values(
        FixtureCase{"ShowEntity",
                    {"show", "dtd_entity.xml"},
                    2,
                    "",
                    "knobset: dtd_entity.xml:2:1: DTD prohibited: entities and attribute "
                    "defaults from a DTD differ between XML DOMs\n"},
        FixtureCase{"GetDefaultAttribute",
                    {"get", "dtd_default.xml", "General"},
                    2,
                    "",
                    "knobset: dtd_default.xml:3:1: DTD prohibited: entities and attribute "
                    "defaults from a DTD differ between XML DOMs\n"},
        FixtureCase{"CheckEntity",
                    {"check", "dtd_entity.xml"},
                    1,
                    "dtd_entity.xml:2:1: error: DTD prohibited, the host cannot load it: "
                    "entities and attribute defaults from a DTD differ between XML DOMs\n",
                    ""},
        FixtureCase{"CheckUtf16",
                    {"check", "dtd_utf16.xml"},
                    1,
                    "dtd_utf16.xml:2:1: error: DTD prohibited, the host cannot load it: "
                    "entities and attribute defaults from a DTD differ between XML DOMs\n",
                    ""},
        FixtureCase{"DeclarationInACommentIsNone",
                    {"show", "doctype_in_comment.xml"},
                    0,
                    "[General]\n",
                    ""},
        FixtureCase{"CheckDefaultAttribute",
                    {"check", "dtd_default.xml"},
                    1,
                    "dtd_default.xml:3:1: error: DTD prohibited, the host cannot load it: "
                    "entities and attribute defaults from a DTD differ between XML DOMs\n",
                    ""}),
    fixture_case_name);

// The parser's wording differs between the targets' DOMs, and not every DOM gives the
// position of the fault (Wine's does not); where one does, it is the line of the fault.
bool placed_at_line_4_if_at_all(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix + "not_well_formed.xml:4:", 0) == 0 ||
           text.rfind(prefix + "not_well_formed.xml: ", 0) == 0;
}

TEST(Check, PlacesXmlThatIsNotWellFormed) {
    const Outcome checked = run_tool({"check", "not_well_formed.xml"}, fixtures_folder());
    EXPECT_EQ(checked.exit_code, 1);
    EXPECT_TRUE(placed_at_line_4_if_at_all(checked.out, "")) << checked.out;
    EXPECT_NE(checked.out.find(": error: not well-formed XML"), std::string::npos) << checked.out;
}

TEST(Errors, MissingFile) {
    for (const char* command : {"show", "check"}) {
        const Outcome failed = run_tool({command, "missing.xml"}, examples_folder());
        EXPECT_EQ(failed.exit_code, 2) << command;
        EXPECT_EQ(failed.out, "") << command;
        EXPECT_EQ(failed.err, "knobset: missing.xml: no such file\n") << command;
    }
}

// A file that another process holds without sharing it is a file that cannot be read,
// never malformed XML, in every command.
TEST(Errors, FileHeldByAnotherProcess) {
    // Named for this process: test runs of other builds may share the folder.
    const std::string file = "in_use_" + std::to_string(GetCurrentProcessId()) + ".xml";
    const std::string folder = testing::TempDir();
    const HeldFile held(folder + file, read_file(fixtures_folder() + "/clean.xml"));
    ASSERT_TRUE(held.is_held());
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"show", file},
                                                      {"get", file, "General", "Title"},
                                                      {"check", file}}) {
        const Outcome failed = run_tool(arguments, folder);
        EXPECT_EQ(failed.exit_code, 2) << arguments[0];
        EXPECT_EQ(failed.out, "") << arguments[0];
        EXPECT_EQ(failed.err, "knobset: cannot read " + file + ": in use by another process\n")
            << arguments[0];
    }
}

TEST(Errors, ShowRefusesXmlThatIsNotWellFormed) {
    const Outcome failed = run_tool({"show", "not_well_formed.xml"}, fixtures_folder());
    EXPECT_EQ(failed.exit_code, 2);
    EXPECT_EQ(failed.out, "");
    EXPECT_TRUE(placed_at_line_4_if_at_all(failed.err, "knobset: ")) << failed.err;
}

TEST(Errors, ServerRefusesTwoConfigurations) {
    const Outcome failed = run_tool({"show", "two_configs.xml"}, fixtures_folder());
    EXPECT_EQ(failed.exit_code, 2);
    EXPECT_EQ(failed.err.rfind("knobset: the server refused the configuration: 0x", 0), 0u)
        << failed.err;
}

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* err;
};

class UsageTest : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, FailsWithOneLine) {
    const UsageCase& test = GetParam();
    const Outcome failed = run_tool(test.arguments, examples_folder());
    EXPECT_EQ(failed.exit_code, 2);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, test.err);
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, UsageTest,
    testing::Values(
        UsageCase{"NoCommand", {}, "knobset: no command given (see knobset --help)\n"},
        UsageCase{
            "UnknownCommand", {"list"}, "knobset: unknown command list (see knobset --help)\n"},
        UsageCase{"UnknownOption",
                  {"show", "reverb.xml", "--verbose"},
                  "knobset: unknown option --verbose (see knobset --help)\n"},
        UsageCase{
            "NoFile", {"show"}, "knobset: too few arguments for show (see knobset show --help)\n"},
        UsageCase{"TooManyForGet",
                  {"get", "reverb.xml", "General", "Title", "More"},
                  "knobset: too many arguments for get (see knobset get --help)\n"},
        UsageCase{"UnknownFormat",
                  {"show", "reverb.xml", "--format", "xml"},
                  "knobset: unknown format xml (text or json)\n"},
        UsageCase{"FormatWithoutValue",
                  {"show", "reverb.xml", "--format"},
                  "knobset: --format needs a value\n"},
        UsageCase{"FormatOutsideShowAndLog",
                  {"check", "reverb.xml", "--format=json"},
                  "knobset: --format applies to show and log\n"},
        UsageCase{"LogOptionOutsideLog",
                  {"show", "reverb.xml", "--follow"},
                  "knobset: --pid, --since, --until, --level, --grep and --follow "
                  "apply to log only\n"},
        UsageCase{"ProcessIdNotHexadecimal",
                  {"log", ".", "--pid", "12g"},
                  "knobset: --pid takes a process id in hexadecimal, as the log "
                  "shows it, not 12g\n"},
        UsageCase{"TimeThatDoesNotRead",
                  {"log", ".", "--since", "yesterday"},
                  "knobset: --since takes a local time as YYYY-MM-DD[ HH:MM[:SS[.mmm]]], "
                  "not yesterday\n"},
        UsageCase{"UnknownLevel",
                  {"log", ".", "--level", "loud"},
                  "knobset: --level takes FTL, ERR, WRN, INF, DBG or 0 to 4, not loud\n"},
        UsageCase{"NamespaceWithoutValue",
                  {"show", "reverb.xml", "--namespace="},
                  "knobset: --namespace needs a value\n"},
        UsageCase{"NamespaceOutsideDocuments",
                  {"version", "--namespace", "urn:knobset:plugin"},
                  "knobset: --namespace applies to show, get and check\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Help, ForTheToolAndEachCommand) {
    const Outcome tool = run_tool({"--help"});
    EXPECT_EQ(tool.exit_code, 0);
    EXPECT_EQ(tool.out.rfind("usage: knobset [--registry PATH] COMMAND", 0), 0u) << tool.out;
    for (const std::string command :
         {"show", "get", "check", "register", "unregister", "version", "log"}) {
        const Outcome help = run_tool({command, "--help"});
        EXPECT_EQ(help.exit_code, 0) << command;
        EXPECT_EQ(help.out.rfind("usage: knobset " + command, 0), 0u) << help.out;
        EXPECT_EQ(run_tool({"help", command}).out, help.out) << command;
    }
}

TEST(Version, ToolAndServerFileVersion) {
    const Outcome version = run_tool({"version"});
    EXPECT_EQ(version.exit_code, 0) << version.err;
    const auto line_end = version.out.find('\n');
    ASSERT_NE(line_end, std::string::npos) << version.out;
    EXPECT_EQ(version.out.substr(0, line_end), "knobset 1.0.0.1");
    EXPECT_EQ(version.out.rfind("server 1.0.0.1 ", line_end + 1), line_end + 1) << version.out;
}

// Ends registered again, as the environment left it.
TEST(Registration, UnregisteredServerThenRegisteredAgain) {
    const Outcome unregistered = run_tool({"unregister"});
    ASSERT_EQ(unregistered.exit_code, 0) << unregistered.err;
    EXPECT_EQ(unregistered.out.rfind("unregistered ", 0), 0u) << unregistered.out;

    const Outcome refused = run_tool({"show", "reverb.xml"}, examples_folder());
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err.rfind("knobset: the server is not registered (Knobset.TrnKnobset: ", 0),
              0u)
        << refused.err;
    EXPECT_NE(refused.err.find("run `knobset register`\n"), std::string::npos) << refused.err;

    const Outcome registered = run_tool({"register"});
    ASSERT_EQ(registered.exit_code, 0) << registered.err;
    EXPECT_EQ(unregistered.out.substr(2), registered.out) << "the same library both times";
    EXPECT_EQ(run_tool({"show", "reverb.xml"}, examples_folder()).exit_code, 0);
}

TEST(Registration, LibraryWithoutEntryPoints) {
    const Outcome failed = run_tool({"register", "reverb.xml"}, examples_folder());
    EXPECT_EQ(failed.exit_code, 2);
    EXPECT_EQ(failed.err.rfind("knobset: cannot load reverb.xml: 0x", 0), 0u) << failed.err;
}

} // namespace
} // namespace knobset::tool_test
