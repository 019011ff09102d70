// Raising _com_error from failed calls on objects that may keep error information.
#include "boundary_cases.h"

#include "comclass/com_raise.h"

#include <gtest/gtest.h>

namespace boundary_test {
namespace {

// A called object: offers ISupportErrorInfo or not, and answers it as told.
class CalledObject final : public ISupportErrorInfo {
public:
    CalledObject(bool offersSupport, HRESULT answer)
        : offersSupport_(offersSupport), answer_(answer) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, uuidof<IUnknown>()) ||
            (offersSupport_ && IsEqualIID(iid, uuidof<ISupportErrorInfo>()))) {
            *object = static_cast<ISupportErrorInfo*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override {
        asked_ = iid;
        ++questions_;
        return answer_;
    }

    ULONG references_ = 1;
    int questions_ = 0;
    IID asked_{};

private:
    bool offersSupport_;
    HRESULT answer_;
};

_com_error Raised(HRESULT result, CalledObject& object) {
    try {
        comclass::RaiseComErrorIfFailed(result, static_cast<ISupportErrorInfo*>(&object));
    } catch (const _com_error& error) {
        return error;
    }
    ADD_FAILURE() << "nothing thrown";
    return _com_error(S_OK);
}

class ComRaise : public testing::Test {
protected:
    void SetUp() override {
        info_ = MakeErrorInfo(OLESTR("Dom"), OLESTR("Broken"));
        ASSERT_TRUE(info_);
        SetErrorInfo(0, info_.Get());
    }
    void TearDown() override { SetErrorInfo(0, nullptr); }

    knobset::platform::ComPtr<IErrorInfo> info_;
};

TEST_F(ComRaise, TakesTheThreadsErrorInformationWhenTheObjectKeepsItForTheInterface) {
    CalledObject object(true, S_OK);
    const _com_error error = Raised(E_ACCESSDENIED, object);
    EXPECT_EQ(error.Error(), E_ACCESSDENIED);
    EXPECT_EQ(error.ErrorInfo().Get(), info_.Get());
    EXPECT_TRUE(IsEqualIID(object.asked_, uuidof<ISupportErrorInfo>()));
    EXPECT_EQ(object.references_, 1u);
}

TEST_F(ComRaise, NoErrorInformationWhenTheObjectDoesNotKeepAnyOrOffersNoSupport) {
    const struct {
        const char* name;
        bool offersSupport;
        HRESULT answer;
    } cases[] = {{"not for this interface", true, S_FALSE}, {"no ISupportErrorInfo", false, S_OK}};
    for (const auto& c : cases) {
        CalledObject object(c.offersSupport, c.answer);
        const _com_error error = Raised(E_FAIL, object);
        EXPECT_EQ(error.Error(), E_FAIL) << c.name;
        EXPECT_FALSE(error.ErrorInfo()) << c.name;
        EXPECT_EQ(object.references_, 1u) << c.name;
    }
    // Not fetched, so still the thread's.
    EXPECT_EQ(CurrentErrorInfo().Get(), info_.Get());
}

TEST_F(ComRaise, SuccessIsNotRaisedAndTheObjectIsNotAsked) {
    CalledObject object(true, S_OK);
    EXPECT_NO_THROW(
        comclass::RaiseComErrorIfFailed(S_OK, static_cast<ISupportErrorInfo*>(&object)));
    EXPECT_NO_THROW(
        comclass::RaiseComErrorIfFailed(S_FALSE, static_cast<ISupportErrorInfo*>(&object)));
    EXPECT_EQ(object.questions_, 0);
}

TEST_F(ComRaise, AFailedCallOnNoObjectCarriesNoInformation) {
    try {
        comclass::RaiseComError(E_FAIL, nullptr, uuidof<IUnknown>());
        FAIL() << "nothing thrown";
    } catch (const _com_error& error) {
        EXPECT_EQ(error.Error(), E_FAIL);
        EXPECT_FALSE(error.ErrorInfo());
    }
}

TEST(ComRaiseMissing, AMissingObjectIsEPointerAndAPresentOneIsHandedBack) {
    int present = 0;
    EXPECT_EQ(comclass::ThrowIfMissing(&present), &present);
    try {
        comclass::ThrowIfMissing(static_cast<IUnknown*>(nullptr));
        FAIL() << "nothing thrown";
    } catch (const _com_error& error) {
        EXPECT_EQ(error.Error(), E_POINTER);
        EXPECT_FALSE(error.ErrorInfo());
    }
}

} // namespace
} // namespace boundary_test
