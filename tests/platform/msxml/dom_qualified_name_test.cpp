// Element and attribute names must be qualified names (a local name, or a prefix, one
// colon and a local name), and declarations may not bind the reserved prefixes and
// namespaces or undeclare a prefix: a document that breaks one of these rules fails to
// parse, on our DOM as on the system's.
#include "dom_client.h"
#include "wine_differences.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace knobset::msxml_test {
namespace {

using knobset::testing::WineDifference;

// Loads small XML documents into the DOM and checks that each one either loads or is refused with
// the exact reason, line and column its table row gives. A row without a reason must load; a row
// with one must be refused, unless the row names a Wine difference that applies to the DOM under
// test. The single test body decides this first, then reads the parse error and compares its text
// and place as one value. A new rule needs only a new row, because the test names, the printing
// and the expected outcome are all taken from the row.
struct NameCase {
    const char* name; // a test name: letters, digits and underscores
    const char* xml;
    const char* reason; // why the document is refused; null when it loads
    // Rows that load leave line and position at 0; the test returns before it compares them.
    LONG line = 0;
    LONG position = 0; // of the offending name, in UTF-16 code units from 1
    // What Wine's DOM does instead of refusing the document, if it differs.
    std::optional<WineDifference> wine_loads = std::nullopt;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NameCase. Without it, a failing case would be printed as the raw bytes of the struct.
void PrintTo(const NameCase& test, std::ostream* out) {
    *out << test.name;
}

// What the parse error of a document that failed to load says.
struct Refusal {
    std::string reason;
    LONG line = 0;
    LONG position = 0;
    // Memberwise equality lets one expectation cover text, line and column, so a mismatch in one
    // of them still shows all three.
    bool operator==(const Refusal&) const = default;
};

// Prints in the form 'reason' at 2:4, so the expected and actual refusals can be compared by eye
// in a failure message.
void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << "'" << refusal.reason << "' at " << refusal.line << ":" << refusal.position;
}

class QualifiedNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(QualifiedNameTest, LoadsOnlyWithQualifiedNamesAndAllowedDeclarations) {
    const NameCase& test = GetParam();
    auto document = new_document(CLSID_DOMDocument60);
    const bool refused = !load_xml(document.Get(), test.xml);
    // The optional is tested before it is dereferenced: rows that leave it empty expect the same
    // outcome on every DOM.
    const bool wine_loads = test.wine_loads && knobset::testing::wine_differs(*test.wine_loads);
    // The reason pointer counts as true when it is set, so a row without one expects a load
    // whatever the Wine difference says. Stopping here on a mismatch also guarantees that a
    // refused document has a non-null reason below, where a std::string is built from it.
    ASSERT_EQ(refused, test.reason && !wine_loads);
    if (!refused) {
        return;
    }
    ComPtr<IXMLDOMParseError> error;
    ASSERT_EQ(document->get_parseError(error.Put()), S_OK);
    LONG code = 0;
    EXPECT_EQ(error->get_errorCode(&code), S_OK);
    EXPECT_LT(code, 0);
    // With this difference in force, only the negative error code is checked; the reason, line and
    // column are left uncompared.
    if (knobset::testing::wine_differs(WineDifference::ParseErrorsCarryNoPosition)) {
        return;
    }
    Refusal refusal;
    BSTR reason = nullptr;
    error->get_reason(&reason);
    refusal.reason = take(reason);
    error->get_line(&refusal.line);
    error->get_linepos(&refusal.position);
    // The parentheses around the braced value are needed: braces do not shield commas from the
    // preprocessor, which would otherwise split this into extra macro arguments.
    EXPECT_EQ(refusal, (Refusal{test.reason, test.line, test.position}));
}

// Columns point at the first character of the name, not at the '<' before it: in the second line
// of "<p:r xmlns:p='urn:u'>\n  <p:b:c/>" two spaces and '<' take columns 1 to 3, so the name is at
// 4. A refused declaration is placed at the xmlns attribute, not at its value. Rows with a reason
// but no Wine difference must be refused everywhere. In the row with the character reference,
// &#x6E; stands for 'n', so the namespace has to be compared after references are replaced.
const NameCase name_cases[] = {
    // The form of element and attribute names.
    {"ElementColonAtTheEnd", "<a:/>", "A name cannot start or end with a colon: 'a:'.", 1, 2,
     WineDifference::MalformedQualifiedNamesAccepted},
    {"ElementColonAtTheStart", "<:a/>", "A name cannot start or end with a colon: ':a'.", 1, 2,
     WineDifference::MalformedQualifiedNamesAccepted},
    {"ElementTwoColons", "<p:b:c xmlns:p='urn:u'/>",
     "A name cannot contain more than one colon: 'p:b:c'.", 1, 2,
     WineDifference::MalformedQualifiedNamesAccepted},
    {"ElementTwoColonsAfterTheLastPrefixFoundBound", "<p:r xmlns:p='urn:u'>\n  <p:b:c/>\n</p:r>",
     "A name cannot contain more than one colon: 'p:b:c'.", 2, 4,
     WineDifference::MalformedQualifiedNamesAccepted},
    {"ElementColonAtTheEndAfterTheLastPrefixFoundBound", "<p:r xmlns:p='urn:u'><p:/></p:r>",
     "A name cannot start or end with a colon: 'p:'.", 1, 23,
     WineDifference::MalformedQualifiedNamesAccepted},
    {"ElementLocalNameStartsWithADigit", "<p:r xmlns:p='urn:u'><p:1b/></p:r>",
     "A local name was started with an invalid character: 'p:1b'.", 1, 23},
    {"AttributeColonAtTheEnd", "<r a:='1'/>", "A name cannot start or end with a colon: 'a:'.", 1,
     4, WineDifference::MalformedQualifiedNamesAccepted},
    {"AttributeColonAtTheStart", "<r :a='1'/>", "A name cannot start or end with a colon: ':a'.", 1,
     4, WineDifference::MalformedQualifiedNamesAccepted},
    {"AttributeTwoColons", "<r xmlns:p='urn:u' p:a:b='1'/>",
     "A name cannot contain more than one colon: 'p:a:b'.", 1, 20,
     WineDifference::MalformedQualifiedNamesAccepted},
    {"AttributeLocalNameStartsWithAHyphen", "<r xmlns:p='urn:u' p:-a='1'/>",
     "A local name was started with an invalid character: 'p:-a'.", 1, 20},
    {"AttributeAfterAMultibyteCharacter", "<r>\n\xC3\xA4<a b:c:d='1'/></r>",
     "A name cannot contain more than one colon: 'b:c:d'.", 2, 5,
     WineDifference::MalformedQualifiedNamesAccepted},
    {"QualifiedNamesWithHyphensDotsAndDigits",
     "<p:a-1.b xmlns:p='urn:u' p:c_2='1'><p:d.e p:f-g='2'/></p:a-1.b>", nullptr},
    {"NamesWithoutAColon", "<r><a-b c.d='1' e_1='2'/></r>", nullptr},
    {"MultibyteLocalName", "<p:\xC3\xA4 xmlns:p='urn:u' p:\xC3\xB6='1'/>", nullptr},

    // The prefix xmlns only declares.
    {"ElementWithThePrefixXmlns", "<xmlns:x/>",
     "The namespace prefix 'xmlns' is reserved for declarations: 'xmlns:x'.", 1, 2,
     WineDifference::ReservedNamespaceBindingsAccepted},
    {"ElementWithThePrefixXmlnsInsideADeclaration", "<r xmlns:x='urn:u'>\n<xmlns:x/></r>",
     "The namespace prefix 'xmlns' is reserved for declarations: 'xmlns:x'.", 2, 2,
     WineDifference::ReservedNamespaceBindingsAccepted},
    {"DeclaresXmlns", "<r xmlns:xmlns='urn:u'/>",
     "The namespace prefix 'xmlns' cannot be declared.", 1, 4,
     WineDifference::ReservedNamespaceBindingsAccepted},
    {"DeclaresXmlnsToItsOwnNamespace", "<r xmlns:xmlns='http://www.w3.org/2000/xmlns/'/>",
     "The namespace prefix 'xmlns' cannot be declared.", 1, 4,
     WineDifference::ReservedNamespaceBindingsAccepted},
    {"DeclarationWithoutAPrefix", "<r xmlns:='urn:u'/>",
     "A name cannot start or end with a colon: 'xmlns:'.", 1, 4,
     WineDifference::MalformedQualifiedNamesAccepted},
    {"DeclarationOfAPrefixWithAColon", "<r xmlns:p:q='urn:u'/>",
     "A name cannot contain more than one colon: 'xmlns:p:q'.", 1, 4,
     WineDifference::MalformedQualifiedNamesAccepted},

    // The namespaces a declaration may bind.
    {"UndeclaresAPrefix", "<r xmlns:p='urn:u'><a xmlns:p=''/></r>",
     "A namespace prefix cannot be undeclared: 'p'.", 1, 23,
     WineDifference::ReservedNamespaceBindingsAccepted},
    {"UndeclarationAfterOtherAttributes", "<r a='1' xmlns:p=''/>",
     "A namespace prefix cannot be undeclared: 'p'.", 1, 10,
     WineDifference::ReservedNamespaceBindingsAccepted},
    {"BindsXmlToAnotherNamespace", "<r xmlns:xml='urn:other'/>",
     "The namespace prefix 'xml' can only be bound to 'http://www.w3.org/XML/1998/namespace'.", 1,
     4, WineDifference::ReservedNamespaceBindingsAccepted},
    {"BindsAnotherPrefixToTheXmlNamespace", "<r xmlns:q='http://www.w3.org/XML/1998/namespace'/>",
     "The namespace 'http://www.w3.org/XML/1998/namespace' can only be bound to the prefix "
     "'xml'.",
     1, 4, WineDifference::ReservedNamespaceBindingsAccepted},
    {"BindsTheXmlNamespaceThroughAReference",
     "<r xmlns:q='http://www.w3.org/XML/1998/&#x6E;amespace'/>",
     "The namespace 'http://www.w3.org/XML/1998/namespace' can only be bound to the prefix "
     "'xml'.",
     1, 4, WineDifference::ReservedNamespaceBindingsAccepted},
    {"BindsAPrefixToTheXmlnsNamespace", "<r xmlns:p='http://www.w3.org/2000/xmlns/'/>",
     "The namespace 'http://www.w3.org/2000/xmlns/' cannot be declared.", 1, 4,
     WineDifference::ReservedNamespaceBindingsAccepted},
    {"BindsXmlToItsOwnNamespace",
     "<r xmlns:xml='http://www.w3.org/XML/1998/namespace' xml:lang='en'/>", nullptr},
    {"UndeclaresTheDefaultNamespace", "<r xmlns='urn:u'><a xmlns=''/></r>", nullptr},
};

// The lambda turns the row's name into the last part of the test name, so names must be unique
// within the table as well as valid identifiers.
INSTANTIATE_TEST_SUITE_P(Dom, QualifiedNameTest, ::testing::ValuesIn(name_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace knobset::msxml_test
