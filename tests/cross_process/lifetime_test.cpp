// Lifetimes across the process boundary (Linux): the exporter's objects go with the last
// remote reference or the client's death, and calls fail promptly once the exporter dies
// or disconnects the object.
#include "child_process.h"
#include "marshalled_bytes.h"

#include "knobset/host.h"
#include "server_library.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using knobset::Ref;
using knobset::test::child_program;
using knobset::test::ChildProcess;

const std::string fixture = std::string(KNOBSET_TEST_DATA) + "/xml/basic.xml";

// The server's objects are all gone once nothing holds the module.
bool server_objects_freed_within(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Server().canUnloadNow() != S_OK) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A configuration whose only references are the child's.
class HeldByChild : public ::testing::Test {
protected:
    void SetUp() override {
        {
            const knobset::Configuration configuration = knobset::Configuration::load(fixture);
            child.write_line(knobset::test::marshal_to_text(configuration.get(), IID_ITrnKnobset));
        }
        ASSERT_EQ(child.read_line(), "ready");
        EXPECT_EQ(Server().canUnloadNow(), S_FALSE);
    }

    ChildProcess child{{child_program(), "hold"}};
};

TEST_F(HeldByChild, ObjectsGoWhenTheLastRemoteReferenceGoes) {
    child.write_line("release");
    ASSERT_EQ(child.read_line(), "released");
    EXPECT_TRUE(server_objects_freed_within(std::chrono::seconds(10)));
    child.close_input();
    EXPECT_EQ(child.wait(), 0);
}

TEST_F(HeldByChild, ObjectsGoWhenTheClientIsKilled) {
    child.kill();
    child.wait();
    EXPECT_TRUE(server_objects_freed_within(std::chrono::seconds(10)));
}

TEST(CrossProcess, CallsFailPromptlyOnceTheExporterIsKilled) {
    ChildProcess child({child_program(), "serve", fixture});
    Ref<ITrnKnobset> remote;
    ASSERT_EQ(
        knobset::test::unmarshal_from_text(child.read_line(), IID_ITrnKnobset, remote.put_void()),
        S_OK);
    Ref<ITrnKnobsetSections> sections;
    ASSERT_EQ(remote->get_Sections(sections.put()), S_OK);
    LONG count = 0;
    ASSERT_EQ(sections->get_Count(&count), S_OK);
    child.kill();
    child.wait();
    for (int call = 0; call < 3; ++call) {
        const auto start = std::chrono::steady_clock::now();
        count = 7;
        EXPECT_EQ(sections->get_Count(&count), RPC_E_DISCONNECTED);
        EXPECT_EQ(count, 0);
        Ref<ITrnKnobsetSections> again;
        EXPECT_EQ(remote->get_Sections(again.put()), RPC_E_DISCONNECTED);
        EXPECT_EQ(again.get(), nullptr);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
}

TEST(CrossProcess, DisconnectedObjectsRefuseLaterCalls) {
    ChildProcess child({child_program(), "hold"});
    const knobset::Configuration configuration = knobset::Configuration::load(fixture);
    child.write_line(knobset::test::marshal_to_text(configuration.get(), IID_ITrnKnobset));
    ASSERT_EQ(child.read_line(), "ready");
    child.write_line("call");
    EXPECT_EQ(child.read_line(), "0x0");
    EXPECT_EQ(CoDisconnectObject(configuration.get(), 0), S_OK);
    child.write_line("call");
    EXPECT_EQ(child.read_line(), "0x80010108"); // RPC_E_DISCONNECTED
    child.write_line("release");
    ASSERT_EQ(child.read_line(), "released");
    child.close_input();
    EXPECT_EQ(child.wait(), 0);
}

} // namespace

namespace {

// Data for another process read back in this one: the object itself, once; data never
// unmarshalled gives its reference back through CoReleaseMarshalData.
TEST(CrossProcess, MarshalledDataIsUnmarshalledOnceOrReleased) {
    {
        const knobset::Configuration configuration = knobset::Configuration::load(fixture);
        const std::string once =
            knobset::test::marshal_to_text(configuration.get(), IID_ITrnKnobset);
        Ref<ITrnKnobset> same;
        ASSERT_EQ(knobset::test::unmarshal_from_text(once, IID_ITrnKnobset, same.put_void()), S_OK);
        EXPECT_EQ(same.get(), configuration.get());
        Ref<ITrnKnobset> again;
        EXPECT_EQ(knobset::test::unmarshal_from_text(once, IID_ITrnKnobset, again.put_void()),
                  CO_E_OBJNOTCONNECTED);
        EXPECT_EQ(again.get(), nullptr);

        const std::string unused =
            knobset::test::marshal_to_text(configuration.get(), IID_ITrnKnobset);
        EXPECT_EQ(knobset::test::release_from_text(unused), S_OK);
    }
    EXPECT_TRUE(server_objects_freed_within(std::chrono::seconds(10)));
}

} // namespace
