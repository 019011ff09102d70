// The configuration read from an XML file: "FACTORY" picks the output factory,
// "FILTERLIST"/"FILTER" fill the filter. Without a readable file the defaults stand.
#pragma once

#include "logging/common/reference.h"
#include "logging/interfaces.h"
#include "logging/log_sys_info.h"
#include "logging/log_sys_info_file.h"
#include "logging/text_builder.h"
#include "platform/msxml.h"

namespace Jotter {

class CLogSysInfoFromXML final : public Common::CReference<ILogSysInfo> {
public:
    // Reads the file at once if it exists; a null or empty name keeps the defaults.
    explicit CLogSysInfoFromXML(const WCHAR* fileName);

    IOutputLogSystemFactory* GetFactory() override { return settings_->GetFactory(); }
    ILogFilter* GetFilter() override { return settings_->GetFilter(); }

    virtual HRESULT ReadFactory(IXMLDOMNode* node);
    virtual HRESULT ReadFilter(IXMLDOMNode* node);
    virtual HRESULT ReadFilterList(IXMLDOMNode* node);
    virtual HRESULT ReadElement(IXMLDOMNode* node);
    virtual void Load();

    // The file could not be read for a reason that may pass (another process holds it, no
    // DOM document could be made): a later read may find the configuration.
    bool ReadFailedForNow() const { return readFailedForNow_; }

private:
    HRESULT LoadDocument(IXMLDOMDocument* document, const ConfigurationText& content,
                         VARIANT_BOOL& loaded);

    WideString fileName_;
    CReferencePtr<CLogSysInfo> settings_;
    bool readFailedForNow_ = false;
};

} // namespace Jotter
