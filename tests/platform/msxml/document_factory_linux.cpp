// On Linux the DOM library hands out DOMDocument's class object itself.
#include "dom_client.h"

#include "platform/msxml_classes.h"

#include <gtest/gtest.h>

namespace knobset::msxml_test {

ComPtr<IXMLDOMDocument2> new_document(const CLSID& clsid) {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(MsxmlGetClassObject(clsid, uuidof<IClassFactory>(),
                                  reinterpret_cast<void**>(factory.Put())),
              S_OK);
    ComPtr<IXMLDOMDocument2> document;
    if (factory) {
        EXPECT_EQ(factory->CreateInstance(nullptr, uuidof<IXMLDOMDocument2>(),
                                          reinterpret_cast<void**>(document.Put())),
                  S_OK);
    }
    return document;
}

} // namespace knobset::msxml_test
