#include "help.h"

namespace knobset::tool {
namespace {

struct Help {
    std::string_view command;
    std::string_view text;
};

constexpr Help helps[] = {
    {"", "usage: knobset [--registry PATH] COMMAND [ARGUMENTS]\n"
         "\n"
         "Reads plugin configurations through the Knobset server, as a plugin host does.\n"
         "\n"
         "commands:\n"
         "  show FILE [--format text|json]   every section and param, in order\n"
         "  get FILE SECTION [KEY]           one section's params, or one value\n"
         "  check FILE                       what the loader would skip or get wrong\n"
         "  register [LIBRARY]               run the server's DllRegisterServer\n"
         "  unregister [LIBRARY]             run the server's DllUnregisterServer\n"
         "  version [LIBRARY]                the tool's and the server's versions\n"
         "  log [FOLDER|FILE]                read an error log (tarn.log.bak, tarn.log)\n"
         "\n"
         "options:\n"
         "  --namespace URI   show, get, check: the prefix plugin must stand for URI\n"
         "                    (default: what the document declares it to be)\n"
         "  --out-of-process  show, get: a child process loads FILE and hands the\n"
         "                    configuration over; it is read through the proxies\n"
         "  --registry PATH   the registry file to use (Linux; as KNOBSET_REGISTRY)\n"
         "  --help            help for the tool or a command\n"
         "\n"
         "exit codes: 0 success, 1 findings, nothing loaded or nothing found, 2 usage or\n"
         "environment error (a file that cannot be read, XML that cannot be loaded)\n"},
    {"show", "usage: knobset show FILE [--format text|json] [--namespace URI]\n"
             "                         [--out-of-process]\n"
             "\n"
             "Loads FILE into an XML DOM document, hands it to a new Knobset.TrnKnobset and\n"
             "prints every section and param in the server's order. The prefix plugin stands for\n"
             "the namespace the document declares for it (that of the element written\n"
             "plugin:config), or URI with --namespace; without a declaration, for\n"
             "urn:knobset:plugin. If the root element is not the plugin:config, the root element\n"
             "is handed over (a host file holding the configuration inside). A document with a\n"
             "DTD is refused. When nothing is loaded, says why and exits with 1.\n"
             "\n"
             "text (the default): \"[name]\" lines, then \"key = value\" lines. Texts that would\n"
             "read ambiguously (empty, blanks at either end, line breaks) are shown in double\n"
             "quotes with backslash escapes.\n"
             "json: an array of {\"name\", \"params\": [{\"key\", \"value\"}]}, in UTF-8.\n"
             "--out-of-process: a child process loads FILE and hands the configuration over\n"
             "marshalled; the listing is read through the proxies and is the same.\n"},
    {"get", "usage: knobset get FILE SECTION [KEY] [--namespace URI] [--out-of-process]\n"
            "\n"
            "Loads FILE as show does, then looks SECTION (and KEY) up by name through the server,\n"
            "so its rules apply: the first of several equal names wins and names match exactly.\n"
            "Prints the value as it is, or all the section's params as \"key = value\" lines.\n"
            "Exit code 1 when nothing is loaded or nothing matches. --out-of-process: as show.\n"},
    {"check", "usage: knobset check FILE [--namespace URI]\n"
              "\n"
              "Reports what the loader would silently skip or get wrong: XML that is not well\n"
              "formed or has a DTD, no plugin:config (naming the namespace found instead) or more\n"
              "than one (and then what is inside each), nothing to load, sections without a name,\n"
              "params without a key, empty names and keys, duplicate names and keys (only the\n"
              "first is found by name), and elements the loader ignores. The prefix plugin is\n"
              "read as show reads it. One line per finding:\n"
              "  FILE:LINE:COLUMN: error: ...            (where the parser gives a position)\n"
              "  FILE: warning: /ELEMENT/PATH[N]: ...\n"
              "Exit code 1 when there is any finding, 2 when FILE cannot be read.\n"},
    {"register", "usage: knobset register [LIBRARY]\n"
                 "\n"
                 "Loads LIBRARY (default: the server installed beside the tool) and runs its\n"
                 "DllRegisterServer. On Linux the registry is the file that --registry or\n"
                 "KNOBSET_REGISTRY names, else $XDG_DATA_HOME/knobset/registry.reg.\n"},
    {"unregister", "usage: knobset unregister [LIBRARY]\n"
                   "\n"
                   "Loads LIBRARY (default: the server installed beside the tool) and runs its\n"
                   "DllUnregisterServer.\n"},
    {"log",
     "usage: knobset log [FOLDER|FILE] [--format text|json] [--follow] [--pid PID]\n"
     "                   [--since TIME] [--until TIME] [--level LEVEL] [--grep TEXT]\n"
     "\n"
     "Reads the error log that the server writes beside the host executable: in FOLDER\n"
     "(default: the current folder) tarn.log.bak and then tarn.log, or FILE alone. Each\n"
     "record is shown with its time, process and thread, level, message and source; the\n"
     "banner a process writes before its first record as the process's start; a line that\n"
     "is no record as it is.\n"
     "\n"
     "  --format json   one JSON object per line: type (record, process_start, unparsed),\n"
     "                  time, pid, tid, level, message, source_file, source_line, hresult,\n"
     "                  hresult_text, host, text, log_file, log_line\n"
     "  --follow        keep reading as records are added, also after tarn.log is moved\n"
     "                  to tarn.log.bak and a new one begun (until interrupted)\n"
     "  --pid PID       one process, in hexadecimal as the log shows it\n"
     "  --since TIME, --until TIME\n"
     "                  local times, both included: YYYY-MM-DD[ HH:MM[:SS[.mmm]]]\n"
     "  --level LEVEL   that level and the more severe: FTL, ERR, WRN, INF, DBG or 0 to 4\n"
     "  --grep TEXT     entries whose text contains TEXT\n"
     "A filter decides only what it can see: a line that is no record passes --pid, --since,\n"
     "--until and --level, and a process start passes --level.\n"
     "Exit code 1 when nothing is shown, 2 when there is no log to read.\n"},
    {"version", "usage: knobset version [LIBRARY]\n"
                "\n"
                "Prints the tool's version and the file version from the version block of LIBRARY\n"
                "(default: the server installed beside the tool).\n"},
};

} // namespace

std::string help_text(std::string_view command) {
    for (const Help& help : helps) {
        if (help.command == command) {
            return std::string(help.text);
        }
    }
    return {};
}

} // namespace knobset::tool
