// What registering the server writes under HKEY_CLASSES_ROOT, compared key by key with
// the contract; registering again; unregistering.
#include "child_process.h"
#include "comclass/proxy_path_limit.h"
#include "comclass/registry_key.h"
#include "server_classes.h"
#include "server_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using comclass::RegistryKey;
using Text = std::basic_string<WCHAR>;
namespace fs = std::filesystem;

namespace {

const Text kAppId = OLESTR("{1EC9C4CD-6439-4100-80C2-51BB6E2CA7E6}");
const Text kTypeLib = OLESTR("{41B65485-A7BA-48AA-8587-64B9CC71A538}");
const Text kProxyStub = OLESTR("{00F82708-82EE-4457-A7C4-53CDF521F962}");

Text guidText(REFGUID guid) {
    WCHAR buffer[40];
    return Text(buffer, static_cast<size_t>(StringFromGUID2(guid, buffer, 40) - 1));
}

std::string narrow(const Text& text) {
    return std::string(text.begin(), text.end());
}

bool keyExists(const Text& path) {
    RegistryKey key;
    return RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.Put()) == ERROR_SUCCESS;
}

// A text value; nullopt when the key or the value is missing.
std::optional<Text> textValue(const Text& path, const WCHAR* name) {
    RegistryKey key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.Get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return std::nullopt;
    }
    Text value(size / sizeof(WCHAR), WCHAR{});
    RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
    while (!value.empty() && value.back() == 0) {
        value.pop_back();
    }
    return value;
}

struct ExpectedValue {
    Text key;
    const WCHAR* name; // null: the default value
    Text data;
};

std::vector<ExpectedValue> expectedValues() {
    std::vector<ExpectedValue> expected{
        {OLESTR("AppID\\") + kAppId, nullptr, OLESTR("Knobset")},
        {OLESTR("AppID\\Knobset.DLL"), OLESTR("AppID"), kAppId},
    };
    const Text module = Server().path();
    for (const ServerClass& server : ServerClasses()) {
        const Text name = server.name;
        const Text description = name + OLESTR(" Class");
        const Text progId = OLESTR("Knobset.") + name;
        const Text clsid = guidText(*server.clsid);
        const Text classKey = OLESTR("CLSID\\") + clsid;
        const std::vector<ExpectedValue> values{
            {progId + OLESTR(".1"), nullptr, description},
            {progId + OLESTR(".1\\CLSID"), nullptr, clsid},
            {progId, nullptr, description},
            {progId + OLESTR("\\CLSID"), nullptr, clsid},
            {progId + OLESTR("\\CurVer"), nullptr, progId + OLESTR(".1")},
            {classKey, nullptr, description},
            {classKey, OLESTR("AppID"), kAppId},
            {classKey + OLESTR("\\ProgID"), nullptr, progId + OLESTR(".1")},
            {classKey + OLESTR("\\VersionIndependentProgID"), nullptr, progId},
            {classKey + OLESTR("\\InprocServer32"), nullptr, module},
            {classKey + OLESTR("\\InprocServer32"), OLESTR("ThreadingModel"), OLESTR("Both")},
            {classKey + OLESTR("\\TypeLib"), nullptr, kTypeLib},
        };
        expected.insert(expected.end(), values.begin(), values.end());
    }
    return expected;
}

// The interfaces of the interface definition file: IID text, name and method count
// (IUnknown's three included).
struct DefinedInterface {
    Text iid;
    Text name;
    int methods;
};

std::vector<DefinedInterface> interfacesOfTheDefinition() {
    std::ifstream file(KNOBSET_IDL_FILE);
    std::stringstream content;
    content << file.rdbuf();
    const std::string text = content.str();
    const std::regex header(
        R"(uuid\(([0-9A-Fa-f-]+)\)[^\]]*\]\s*interface\s+(\w+)\s*:\s*IUnknown)");
    std::vector<DefinedInterface> interfaces;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), header);
         match != std::sregex_iterator(); ++match) {
        const size_t bodyStart = text.find('{', static_cast<size_t>(match->position()));
        const size_t bodyEnd = text.find('}', bodyStart);
        const std::string body = text.substr(bodyStart, bodyEnd - bodyStart);
        int methods = 3;
        for (size_t at = body.find("HRESULT"); at != std::string::npos;
             at = body.find("HRESULT", at + 1)) {
            ++methods;
        }
        std::string iid = (*match)[1];
        for (char& c : iid) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        const std::string name = (*match)[2];
        interfaces.push_back({Text(OLESTR("{")) + Text(iid.begin(), iid.end()) + OLESTR("}"),
                              Text(name.begin(), name.end()), methods});
    }
    return interfaces;
}

// Every key and value below the given keys, as text, for comparing whole subtrees.
void dumpKey(HKEY parent, const Text& path, std::map<Text, Text>& dump) {
    RegistryKey key;
    if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, key.Put()) != ERROR_SUCCESS) {
        return;
    }
    dump[path] = OLESTR("<key>");
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        DWORD nameLength = 256;
        BYTE data[2048];
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        if (RegEnumValueW(key.Get(), i, name, &nameLength, nullptr, &type, data, &dataSize) !=
            ERROR_SUCCESS) {
            break;
        }
        dump[path + OLESTR(" @") + Text(name, nameLength)] =
            Text(reinterpret_cast<const WCHAR*>(data), dataSize / sizeof(WCHAR));
    }
    std::vector<Text> subkeys;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        DWORD nameLength = 256;
        if (RegEnumKeyExW(key.Get(), i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        subkeys.emplace_back(name, nameLength);
    }
    for (const Text& subkey : subkeys) {
        dumpKey(parent, path + OLESTR("\\") + subkey, dump);
    }
}

std::vector<Text> serverKeys() {
    std::vector<Text> keys{OLESTR("AppID\\") + kAppId, OLESTR("AppID\\Knobset.DLL"),
                           OLESTR("CLSID\\") + kProxyStub};
    for (const ServerClass& server : ServerClasses()) {
        keys.push_back(OLESTR("Knobset.") + Text(server.name));
        keys.push_back(OLESTR("Knobset.") + Text(server.name) + OLESTR(".1"));
        keys.push_back(OLESTR("CLSID\\") + guidText(*server.clsid));
    }
    for (const DefinedInterface& defined : interfacesOfTheDefinition()) {
        keys.push_back(OLESTR("Interface\\") + defined.iid);
    }
    return keys;
}

std::map<Text, Text> dumpServerKeys() {
    std::map<Text, Text> dump;
    for (const Text& key : serverKeys()) {
        dumpKey(HKEY_CLASSES_ROOT, key, dump);
    }
    return dump;
}

TEST(Registration, WritesTheKeysOfTheContract) {
    for (const ExpectedValue& e : expectedValues()) {
        SCOPED_TRACE(narrow(e.key) + " @" + (e.name ? narrow(e.name) : std::string("default")));
        EXPECT_EQ(textValue(e.key, e.name), std::optional<Text>(e.data));
    }
    for (const ServerClass& server : ServerClasses()) {
        EXPECT_TRUE(
            keyExists(OLESTR("CLSID\\") + guidText(*server.clsid) + OLESTR("\\Programmable")));
    }
}

TEST(Registration, RegistersTheInterfacesOfTheDefinitionForTheProxyStub) {
    const std::vector<DefinedInterface> interfaces = interfacesOfTheDefinition();
    ASSERT_EQ(interfaces.size(), 6u);
    for (const DefinedInterface& defined : interfaces) {
        SCOPED_TRACE(narrow(defined.name));
        const Text key = OLESTR("Interface\\") + defined.iid;
        EXPECT_EQ(textValue(key, nullptr), std::optional<Text>(defined.name));
        EXPECT_EQ(
            textValue(key + OLESTR("\\NumMethods"), nullptr),
            std::optional<Text>(
                Text(OLESTR("0")).replace(0, 1, 1, static_cast<WCHAR>('0' + defined.methods))));
        EXPECT_EQ(textValue(key + OLESTR("\\ProxyStubClsid32"), nullptr),
                  std::optional<Text>(kProxyStub));
    }
    EXPECT_TRUE(keyExists(OLESTR("CLSID\\") + kProxyStub + OLESTR("\\InProcServer32")));
}

TEST(Registration, RegisteringAgainChangesNothing) {
    const std::map<Text, Text> once = dumpServerKeys();
    ASSERT_FALSE(once.empty());
    ASSERT_EQ(Server().registerServer(), S_OK);
    EXPECT_EQ(dumpServerKeys(), once);
}

TEST(Registration, UnregisteringRemovesTheServersKeysOnly) {
    ASSERT_EQ(Server().unregisterServer(), S_OK);
    EXPECT_TRUE(dumpServerKeys().empty());
    EXPECT_TRUE(keyExists(OLESTR("CLSID")));
    EXPECT_TRUE(keyExists(OLESTR("AppID")));
    // Registered again for the tests that follow.
    ASSERT_EQ(Server().registerServer(), S_OK);
}

Text modulePath(HMODULE module) {
    Text buffer(32768, WCHAR{});
    buffer.resize(GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size())));
    return buffer;
}

fs::path workerProgram() {
    const fs::path self(modulePath(nullptr));
    return self.parent_path() / ("registration_worker" + self.extension().string());
}

TEST(Registration, InstallersRunningAtOnceAllSucceedAndLeaveTheRegistrationWhole) {
    const std::map<Text, Text> once = dumpServerKeys();
    ASSERT_FALSE(once.empty());
    std::vector<std::unique_ptr<JotterTest::ChildProcess>> workers;
    for (int i = 0; i < 8; ++i) {
        workers.push_back(std::make_unique<JotterTest::ChildProcess>(
            workerProgram(), std::vector<std::string>{narrow(Server().path()), "10"}));
        ASSERT_TRUE(workers.back()->Started()) << workerProgram();
    }
    for (auto& worker : workers) {
        EXPECT_EQ(worker->Wait(), 0) << "a registration or unregistration failed";
    }
    // Each ended by registering: the registry holds one whole registration.
    EXPECT_EQ(dumpServerKeys(), once);
}

// A copy of the server whose full path is length characters long, loaded.
class DeepCopy {
public:
    explicit DeepCopy(size_t length)
        : m_root(fs::absolute(fs::temp_directory_path()) /
                 ("knobset-deep-" + std::to_string(length))) {
        const fs::path name = "Knobset-copy" + fs::path(Server().path()).extension().string();
        fs::path folder = m_root;
        const auto lengthWith = [&](const fs::path& below) {
            return (folder / below / name).native().size();
        };
        while (lengthWith("d") < length) {
            const size_t missing = length - lengthWith("d") + 1;
            folder /= std::string(std::min<size_t>(missing, 100), 'd');
        }
        fs::create_directories(folder);
        m_file = folder / name;
        fs::copy_file(fs::path(Server().path()), m_file, fs::copy_options::overwrite_existing);
        m_module = LoadLibraryW(m_file.string<WCHAR>().c_str());
    }
    DeepCopy(const DeepCopy&) = delete;
    DeepCopy& operator=(const DeepCopy&) = delete;
    ~DeepCopy() {
        if (m_module) {
            FreeLibrary(m_module);
        }
        // One by one from the bottom: a listing of a folder this deep fails on Windows.
        std::error_code ignored;
        for (fs::path gone = m_file; gone != m_root.parent_path(); gone = gone.parent_path()) {
            fs::remove(gone, ignored);
        }
    }

    HMODULE module() const { return m_module; }
    Text path() const { return modulePath(m_module); }
    HRESULT registerServer() const {
        const auto entry = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
            reinterpret_cast<void*>(GetProcAddress(m_module, "DllRegisterServer")));
        return entry ? entry() : E_UNEXPECTED;
    }

private:
    fs::path m_root;
    fs::path m_file;
    HMODULE m_module = nullptr;
};

TEST(Registration, AModulePathTheProxyStubRegistrationWouldCutIsRefusedBeforeAnythingIsWritten) {
    const Text trnKnobset = OLESTR("CLSID\\") + guidText(*ServerClasses()[0].clsid);
    for (const size_t length : {259, 260, 261, 300}) {
        SCOPED_TRACE(testing::Message() << length << " characters");
        const DeepCopy copy(length);
        ASSERT_NE(copy.module(), nullptr);
        ASSERT_EQ(copy.path().size(), length);
        const std::map<Text, Text> before = dumpServerKeys();
        const HRESULT result = copy.registerServer();
        if (length > comclass::kLongestProxyStubModulePath) {
            EXPECT_EQ(result, HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
            EXPECT_EQ(dumpServerKeys(), before);
            continue;
        }
        EXPECT_EQ(result, S_OK);
        for (const Text& key : {OLESTR("CLSID\\") + kProxyStub, trnKnobset}) {
            EXPECT_EQ(textValue(key + OLESTR("\\InprocServer32"), nullptr),
                      std::optional<Text>(copy.path()));
        }
    }
    ASSERT_EQ(Server().registerServer(), S_OK); // back to the tests' own server
}

} // namespace
