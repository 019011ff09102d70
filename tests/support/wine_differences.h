// The one list of places where Wine answers differently from Windows. Tests of system
// behaviour run on Linux (against our platform layer) and on Windows; under Wine they
// consult this list and expect Wine's known answer instead, so that a Wine that changes
// shows up too. A Linux expectation never changes for Wine.
#pragma once

namespace knobset::testing {

enum class WineDifference {
    // VariantChangeType between the signed and unsigned integers of one width (VT_I4 and
    // VT_UI4 or VT_UINT, VT_I8 and VT_UI8) keeps the bits when the value does not fit:
    // VT_I4 -1 to VT_UI4 answers S_OK with 4294967295, where Windows answers
    // DISP_E_OVERFLOW. VarUI4FromI4 itself answers DISP_E_OVERFLOW.
    VariantSignChangeWithinOneWidthSucceeds,
    // FormatMessageW's English texts differ, e.g. "Invalid parameter." for 0x80070057,
    // "Out of memory." for 0x8007000E, "Call failed." for 0x80004005.
    SystemMessageTextsDiffer,
    // FormatMessageW has no text for E_POINTER, E_NOINTERFACE, E_UNEXPECTED, CLASS_E_*
    // and DISP_E_*: it returns 0 with last error 317.
    SystemMessageTextsMissing,
    // The DOM's parse error for a document that is not well formed gives the reason
    // "error" and no line or column.
    ParseErrorsCarryNoPosition,
    // The DOM loads a UTF-16 file with a byte-order mark and an odd number of bytes,
    // dropping the last byte, where Windows fails the load (without a byte-order mark
    // Wine fails it too).
    Utf16OddTrailingByteDropped,
    // The DOM loads a document whose element or attribute names use a prefix that no
    // xmlns:prefix declaration in scope binds, where Windows refuses it as not
    // namespace well-formed.
    UndeclaredPrefixesAccepted,
    // The DOM loads a document with an element or attribute name that starts or ends
    // with a colon or holds two (a:, :a, a:b:c, xmlns:p:q), where Windows refuses it as
    // not namespace well-formed. A local name that starts with a digit or a hyphen
    // (p:1b) Wine refuses too.
    MalformedQualifiedNamesAccepted,
    // The DOM loads a document with an element whose prefix is xmlns, or a declaration
    // that declares xmlns, binds xml to another namespace or another prefix to the xml
    // namespace, binds the xmlns namespace or undeclares a prefix (xmlns:p=''), where
    // Windows refuses it as not namespace well-formed.
    ReservedNamespaceBindingsAccepted,
    // A call that fails through a proxy brings no error information back: GetErrorInfo
    // in the calling process finds none, whatever the object set.
    ErrorInfoStaysWithTheObject,
};

// True in a Windows program running under Wine; false on Windows and on Linux.
bool running_under_wine();

// Whether this run shows `difference` (every entry is a Wine behaviour).
bool wine_differs(WineDifference difference);

} // namespace knobset::testing
