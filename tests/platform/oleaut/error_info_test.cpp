#include "automation_fixtures.h"
#include "platform/com_ptr.h"

#include <gtest/gtest.h>

#include <thread>

namespace knobset::testing {
namespace {

constexpr GUID kInterface{
    0x2EDB06D3, 0xE980, 0x44F4, {0x91, 0x68, 0x74, 0xCE, 0x5D, 0x19, 0xF6, 0xB6}};

using ErrorInfoRef = platform::ComPtr<IErrorInfo>;
using CreatorRef = platform::ComPtr<ICreateErrorInfo>;

ErrorInfoRef make_error_info(const OLECHAR* source, const OLECHAR* description) {
    CreatorRef creator;
    EXPECT_EQ(CreateErrorInfo(creator.Put()), S_OK);
    if (!creator) {
        return ErrorInfoRef();
    }
    EXPECT_EQ(creator->SetGUID(kInterface), S_OK);
    EXPECT_EQ(creator->SetSource(const_cast<LPOLESTR>(source)), S_OK);
    EXPECT_EQ(creator->SetDescription(const_cast<LPOLESTR>(description)), S_OK);
    EXPECT_EQ(creator->SetHelpFile(const_cast<LPOLESTR>(OLESTR("knobset.chm"))), S_OK);
    EXPECT_EQ(creator->SetHelpContext(17), S_OK);
    ErrorInfoRef info;
    EXPECT_EQ(creator->QueryInterface(IID_IErrorInfo, info.PutVoid()), S_OK);
    return info;
}

Text source_of(IErrorInfo* info) {
    Bstr source;
    EXPECT_EQ(info->GetSource(source.Put()), S_OK);
    return text_of(source.Get());
}

TEST(ErrorInfoTest, CreatedObjectReportsWhatWasSet) {
    ErrorInfoRef info = make_error_info(OLESTR("Knobset.TrnKnobset"), OLESTR("no such section"));
    ASSERT_NE(info.Get(), nullptr);
    GUID guid{};
    EXPECT_EQ(info->GetGUID(&guid), S_OK);
    EXPECT_TRUE(IsEqualGUID(guid, kInterface));
    EXPECT_EQ(source_of(info.Get()), Text(OLESTR("Knobset.TrnKnobset")));
    Bstr text;
    EXPECT_EQ(info->GetDescription(text.Put()), S_OK);
    EXPECT_EQ(text_of(text.Get()), Text(OLESTR("no such section")));
    EXPECT_EQ(info->GetHelpFile(text.Put()), S_OK);
    EXPECT_EQ(text_of(text.Get()), Text(OLESTR("knobset.chm")));
    DWORD context = 0;
    EXPECT_EQ(info->GetHelpContext(&context), S_OK);
    EXPECT_EQ(context, 17u);

    CreatorRef creator;
    ASSERT_EQ(info->QueryInterface(IID_ICreateErrorInfo, creator.PutVoid()), S_OK);
    EXPECT_EQ(creator->SetSource(const_cast<LPOLESTR>(OLESTR("changed"))), S_OK);
    EXPECT_EQ(source_of(info.Get()), Text(OLESTR("changed")));
}

TEST(ErrorInfoTest, GetErrorInfoHandsTheObjectOverAndClears) {
    ErrorInfoRef info = make_error_info(OLESTR("first"), OLESTR("one"));
    ASSERT_EQ(SetErrorInfo(0, info.Get()), S_OK);

    ErrorInfoRef fetched;
    ASSERT_EQ(GetErrorInfo(0, fetched.Put()), S_OK);
    EXPECT_EQ(fetched.Get(), info.Get());

    ErrorInfoRef again;
    EXPECT_EQ(GetErrorInfo(0, again.Put()), S_FALSE);
    EXPECT_EQ(again.Get(), nullptr);
}

TEST(ErrorInfoTest, SettingReplacesAndNullClears) {
    ErrorInfoRef first = make_error_info(OLESTR("first"), OLESTR("one"));
    ErrorInfoRef second = make_error_info(OLESTR("second"), OLESTR("two"));
    ASSERT_EQ(SetErrorInfo(0, first.Get()), S_OK);
    ASSERT_EQ(SetErrorInfo(0, second.Get()), S_OK);
    ErrorInfoRef fetched;
    ASSERT_EQ(GetErrorInfo(0, fetched.Put()), S_OK);
    EXPECT_EQ(source_of(fetched.Get()), Text(OLESTR("second")));

    ASSERT_EQ(SetErrorInfo(0, first.Get()), S_OK);
    ASSERT_EQ(SetErrorInfo(0, nullptr), S_OK);
    EXPECT_EQ(GetErrorInfo(0, fetched.Put()), S_FALSE);
    EXPECT_EQ(fetched.Get(), nullptr);
}

TEST(ErrorInfoTest, EachThreadHasItsOwn) {
    ErrorInfoRef mine = make_error_info(OLESTR("main thread"), OLESTR("one"));
    ASSERT_EQ(SetErrorInfo(0, mine.Get()), S_OK);

    HRESULT seenByOther = E_FAIL;
    bool otherSawNothing = false;
    Text otherFetched;
    std::thread other([&] {
        ErrorInfoRef nothing;
        seenByOther = GetErrorInfo(0, nothing.Put());
        otherSawNothing = nothing.Get() == nullptr;
        ErrorInfoRef own = make_error_info(OLESTR("other thread"), OLESTR("two"));
        SetErrorInfo(0, own.Get());
        ErrorInfoRef back;
        GetErrorInfo(0, back.Put());
        otherFetched = back.Get() == nullptr ? Text() : source_of(back.Get());
        // Left set on purpose: a thread that ends with error information must not leak it.
        SetErrorInfo(0, own.Get());
    });
    other.join();
    EXPECT_EQ(seenByOther, S_FALSE);
    EXPECT_TRUE(otherSawNothing);
    EXPECT_EQ(otherFetched, Text(OLESTR("other thread")));

    ErrorInfoRef fetched;
    ASSERT_EQ(GetErrorInfo(0, fetched.Put()), S_OK);
    EXPECT_EQ(source_of(fetched.Get()), Text(OLESTR("main thread")));
}

} // namespace
} // namespace knobset::testing
