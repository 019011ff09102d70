// Classes the platform serves itself need no registration.
#include "registry_sandbox.h"

#include "platform/com.h"
#include "platform/com_ptr.h"
#include "platform/msxml.h"

#include <gtest/gtest.h>

namespace {

using knobset::platform::ComPtr;

TEST(BuiltInClasses, DomDocumentIsServedWithoutRegistration) {
    const knobset::test::RegistrySandbox emptyRegistry;
    for (const CLSID& clsid : {CLSID_DOMDocument, CLSID_DOMDocument60}) {
        ComPtr<IXMLDOMDocument> document;
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                   document.PutVoid()),
                  S_OK);
        ASSERT_NE(document.Get(), nullptr);
    }
}

TEST(BuiltInClasses, AreServedEvenWhenTheRegistryCannotBeRead) {
    const knobset::test::RegistrySandbox sandbox;
    sandbox.spoil();
    ComPtr<IUnknown> document;
    EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               document.PutVoid()),
              S_OK);
}

} // namespace
